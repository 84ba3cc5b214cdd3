/*
 * Looks up single attribute values in XML-like text by plain searching. The typed getters go
 * through the attribute lookup, which first narrows the text to one element's span and then
 * searches that span for the name. The find functions answer pointers into the caller's text, not
 * terminated strings, so the length that comes with them marks the end and the text must outlive
 * them.
 */
#include "mixer/content/BrevlinTagScan.h"

#include <cstring>
#include <string>

#include "base/KxStr.h"
#include "base/KxString.h"
#include "base/KxUtf8.h"
#include "base/KxXml.h"
#include "mixer/content/BrevlinPak.h"

namespace brevlin_tag_scan
{
// A hit preceded by one of these characters is only the tail of a longer name.
bool IsNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '.' || c == ':';
}

const char* FindNoCase(const char* from, const char* end, const std::string& what)
{
    if (from >= end)
        return nullptr;
    return KxUtf8FindNoCase(from, static_cast<int32_t>(end - from), what.data(), static_cast<int32_t>(what.size()));
}
}  // namespace brevlin_tag_scan

const char* BrevlinFindElement(const char* text, int32_t length, const char* tag, int32_t* outLength)
{
    using brevlin_tag_scan::FindNoCase;
    using brevlin_tag_scan::IsNameChar;
    if (outLength)
        *outLength = 0;
    if (!text || length <= 0 || !tag)
        return nullptr;
    const char* end = text + length;
    const std::string open = std::string("<") + tag;
    const std::string close = std::string("</") + tag;
    const char* o = FindNoCase(text, end, open);
    if (!o)
        return nullptr;
    // Nested elements stay within the span, so their attributes are found too.
    const char* c = FindNoCase(o + open.size(), end, close);
    if (!c)
        return nullptr;
    if (outLength)
        *outLength = static_cast<int32_t>(c - o);
    return o;
}

const char* BrevlinFindAttributeIn(const char* span, int32_t spanLength, const char* attribute, int32_t* outLength)
{
    using brevlin_tag_scan::FindNoCase;
    using brevlin_tag_scan::IsNameChar;
    if (outLength)
        *outLength = 0;
    if (!span || spanLength <= 0 || !attribute || !*attribute)
        return nullptr;
    const char* end = span + spanLength;
    const std::string pattern = std::string(attribute) + "=\"";
    for (const char* from = span; from < end;)
    {
        const char* m = FindNoCase(from, end, pattern);
        if (!m)
            return nullptr;
        // Looking for red in defred="1" red="2", the first hit follows an f and is passed over;
        // the second gives 2. The test against span keeps m[-1] from reading before the start.
        if (m > span && IsNameChar(m[-1]))
        {
            from = m + 1;
            continue;
        }
        const char* value = m + pattern.size();
        const char* quote = static_cast<const char*>(std::memchr(value, '"', static_cast<size_t>(end - value)));
        // The first whole-name match decides: if its value is empty or unclosed, no later
        // attribute of that name is tried.
        if (!quote || quote == value)
            return nullptr;
        if (outLength)
            *outLength = static_cast<int32_t>(quote - value);
        return value;
    }
    return nullptr;
}

const char* BrevlinFindAttribute(const char* text, int32_t length, const char* tag, const char* attribute,
                                 int32_t* outLength)
{
    int32_t n = 0;
    const char* element = BrevlinFindElement(text, length, tag, &n);
    if (!element)
    {
        if (outLength)
            *outLength = 0;
        return nullptr;
    }
    return BrevlinFindAttributeIn(element, n, attribute, outLength);
}

bool BrevlinGetIntAttribute(const char* text, int32_t length, const char* tag, const char* attribute, int32_t* out)
{
    int32_t n = 0;
    const char* v = BrevlinFindAttribute(text, length, tag, attribute, &n);
    if (!v)
        return false;
    // The value ends at its closing quote, which stops the digits.
    *out = KxAtoL(v);
    return true;
}

bool BrevlinGetTextAttribute(const char* text, int32_t length, const char* tag, const char* attribute,
                             int32_t maxBytes, KxString* out)
{
    int32_t n = 0;
    const char* v = BrevlinFindAttribute(text, length, tag, attribute, &n);
    if (!v)
        return false;
    // Decoding comes before the cut, so maxBytes counts decoded bytes and no entity is split:
    // &amp; takes five bytes in the text but one in the field.
    KxString decoded = KxXmlDecodeEntities(v, n);
    BrevlinCutText(decoded, maxBytes);
    if (out)
        *out = decoded;
    return true;
}
