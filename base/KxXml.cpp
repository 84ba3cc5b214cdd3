/*
 * Searches and converts XML as plain bytes, without building a tree or checking that the markup is
 * well formed. The find functions return positions inside the caller's buffer, which need not be
 * NUL-terminated, and the entity functions build new strings. Two of the searches are passed
 * straight on to the KxText functions.
 */
#include "base/KxXml.h"

#include "base/KxString.h"
#include "base/KxText.h"
#include "base/KxUtf8.h"

#include <cstring>
#include <string>

KxXml::~KxXml() = default;

const char* KxXmlFindQuotedValue(const char* buffer, int32_t length, const char* marker, int32_t markerLength,
                                 int32_t* outLength)
{
    return KxTextFindQuotedValue(buffer, length, marker, markerLength, outLength);
}

const char* KxXmlFindSpan(const char* buffer, int32_t length, const char* startText, const char* endText,
                          int32_t* outLength)
{
    return KxTextFindSpan(buffer, length, startText, endText, outLength);
}

int32_t KxXmlFindElementText(const char* buffer, int32_t length, const char* tag, KxString* out)
{
    if (out)
        out->Clear();
    if (!buffer || !tag || length <= 0)
        return -1;
    // Without a ">" the opening text also matches a tag with attributes. For tag "b", <a><B
    // x="1">t</b></a> gives offset 3 and the text <B x="1">t</b>.
    std::string open = std::string("<") + tag;
    std::string close = std::string("</") + tag + ">";
    const char* end = buffer + length;
    const char* o = KxUtf8FindNoCase(buffer, length, open.data(), static_cast<int32_t>(open.size()));
    if (!o)
        return -1;
    const char* from = o + open.size();
    const char* c = KxUtf8FindNoCase(from, static_cast<int32_t>(end - from), close.data(),
                                     static_cast<int32_t>(close.size()));
    if (!c)
        return -1;
    if (out)
        out->Assign(o, static_cast<int32_t>(c + close.size() - o));
    return static_cast<int32_t>(o - buffer);
}

const char* KxXmlFindTagAttribute(const char* buffer, int32_t length, const char* pattern, int32_t patternLength,
                                  int32_t* outLength)
{
    if (outLength)
        *outLength = 0;
    if (!buffer || !pattern || length <= 0 || patternLength <= 0)
        return nullptr;
    const char* end = buffer + length;
    // The search starts at the second byte, so a buffer of one byte has nothing to search and is
    // taken whole as the tag.
    const char* tagEnd = length > 1 ? static_cast<const char*>(std::memchr(buffer + 1, '>', static_cast<size_t>(length - 1))) : nullptr;
    int32_t tagLength = tagEnd ? static_cast<int32_t>(tagEnd - buffer) : length;
    const char* p = KxUtf8FindNoCase(buffer, tagLength, pattern, patternLength);
    if (!p)
        return nullptr;
    const char* value = p + patternLength;
    // Searched up to the end of the buffer, not of the tag, so a value may hold a ">". In <a
    // t="x>y"> the tag is cut at offset 7, the pattern t=" still matches at 3, and the value is
    // the 3 bytes x>y.
    const char* quote = static_cast<const char*>(std::memchr(value, '"', static_cast<size_t>(end - value)));
    if (!quote)
        return nullptr;
    if (outLength)
        *outLength = static_cast<int32_t>(quote - value);
    return value;
}

KxString KxXmlEncodeEntities(const char* text)
{
    std::string out;
    // Going byte by byte is enough for UTF-8, because the bytes of a multi-byte character are all
    // 0x80 or above and match none of the five cases.
    for (const char* p = text ? text : ""; *p; ++p) {
        switch (*p) {
        case '"': out += "&quot;"; break;
        case '&': out += "&amp;"; break;
        case '\'': out += "&apos;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += *p; break;
        }
    }
    KxString s;
    s.Assign(out.data(), static_cast<int32_t>(out.size()));
    return s;
}

KxString KxXmlDecodeEntities(const char* buffer, int32_t length)
{
    static const struct
    {
        const char* name;
        int32_t length;
        char ch;
    } kEntities[] = {{"&amp;", 5, '&'}, {"&lt;", 4, '<'}, {"&gt;", 4, '>'}, {"&quot;", 6, '"'}, {"&apos;", 6, '\''}};
    std::string out;
    if (buffer && length > 0) {
        out.reserve(static_cast<size_t>(length));
        for (int32_t i = 0; i < length;) {
            bool replaced = false;
            if (buffer[i] == '&') {
                for (const auto& e : kEntities) {
                    // The length test keeps the comparison inside the buffer, and a search window
                    // as long as the name can match only at its start. Output is not scanned
                    // again, so "&amp;lt;" becomes "&lt;" and not "<".
                    if (length - i >= e.length && KxUtf8FindNoCase(buffer + i, e.length, e.name, e.length) == buffer + i) {
                        out += e.ch;
                        i += e.length;
                        replaced = true;
                        break;
                    }
                }
            }
            if (!replaced)
                out += buffer[i++];
        }
    }
    KxString s;
    s.Assign(out.data(), static_cast<int32_t>(out.size()));
    return s;
}
