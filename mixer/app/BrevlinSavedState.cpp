/*
 * Writes attributes of the mixer's state text and reads attributes back from that text and from
 * mix references. Both readers locate a value through FindValueStart but differ after it: state
 * text takes the last match and undoes escapes, while a reference takes the first match and copies
 * the raw bytes. An output string is assigned only on success, so the caller's old value survives
 * a false return.
 */
#include "mixer/app/BrevlinSavedState.h"

#include <cstring>
#include <strings.h>

#include "base/KxString.h"
#include "mixer/mix/BrevlinMixPaths.h"

namespace brevlin_saved_state
{
const char kReferenceHeader[] = "<?xml version=\"1.0\"?>\n<Brevlin>";
constexpr size_t kReferenceHeaderLength = sizeof kReferenceHeader - 1;

// Where ` name="` starts its value in text[0, length), searching from the
// end (last) or the start; -1 when absent.
int32_t FindValueStart(const char* text, int32_t length, const char* name, bool last)
{
    if (!text || length <= 0 || !name)
        return -1;
    // The leading space makes the name match whole: "path" is not found inside "bvpath". The index
    // returned lies just past the opening quote and can equal length.
    const std::string key = std::string(" ") + name + "=\"";
    const std::string haystack(text, static_cast<size_t>(length));
    const size_t at = last ? haystack.rfind(key) : haystack.find(key);
    return at == std::string::npos ? -1 : static_cast<int32_t>(at + key.size());
}

struct StateEntity
{
    const char* text;
    char byte;
};
const StateEntity kStateEntities[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
}  // namespace brevlin_saved_state

void BrevlinAppendStateAttribute(KxString& out, const char* name, const char* value)
{
    out.Append(" ");
    out.Append(name);
    out.Append("=\"");
    for (const char* p = value ? value : ""; *p; ++p)
    {
        const char* escaped = nullptr;
        // The apostrophe is written as it is because values stand between double quotes; the
        // reader accepts "&apos;" all the same.
        for (const auto& entity : brevlin_saved_state::kStateEntities)
            if (*p == entity.byte && entity.byte != '\'')
                escaped = entity.text;
        if (escaped)
            out.Append(escaped);
        else
            out.AppendByte(*p);
    }
    out.Append("\"");
}

bool BrevlinFindStateAttribute(const char* text, int32_t length, const char* name, int32_t maxBytes,
                               std::string& value)
{
    using namespace brevlin_saved_state;
    const int32_t start = FindValueStart(text, length, name, true);
    if (start < 0)
        return false;
    std::string out;
    for (int32_t i = start; i < length; ++i)
    {
        const char c = text[i];
        if (c == '"')
        {
            value = out;
            return true;
        }
        // The closing quote is tested before this, so a value of exactly maxBytes passes. The
        // limit counts decoded bytes: with maxBytes 3, "a&amp;b" fits as "a&b".
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F || static_cast<int32_t>(out.size()) >= maxBytes)
            return false;
        if (c == '&')
        {
            bool known = false;
            for (const auto& entity : kStateEntities)
            {
                const int32_t n = static_cast<int32_t>(std::strlen(entity.text));
                if (length - i >= n && std::strncmp(text + i, entity.text, static_cast<size_t>(n)) == 0)
                {
                    out += entity.byte;
                    // The loop itself adds the last step: for "&amp;" n is 5, so i moves by 4
                    // here. Decoded bytes are not examined again, so "&amp;lt;" gives "&lt;" and
                    // not "<".
                    i += n - 1;
                    known = true;
                    break;
                }
            }
            if (!known)
                out += c;
            continue;
        }
        out += c;
    }
    return false;
}

bool BrevlinIsMixReferenceHeader(const char* text, int32_t length)
{
    using namespace brevlin_saved_state;
    return text && length >= static_cast<int32_t>(kReferenceHeaderLength) &&
           strncasecmp(text, kReferenceHeader, kReferenceHeaderLength) == 0;
}

bool BrevlinFindReferenceAttribute(const char* text, int32_t length, const char* name, int32_t maxBytes,
                                   std::string& value)
{
    using namespace brevlin_saved_state;
    const int32_t start = FindValueStart(text, length, name, false);
    if (start < 0)
        return false;
    // When start equals length the search covers no bytes and finds no quote, so the result is
    // false.
    const void* end = std::memchr(text + start, '"', static_cast<size_t>(length - start));
    if (!end)
        return false;
    const int32_t n = static_cast<int32_t>(static_cast<const char*>(end) - (text + start));
    if (n > maxBytes)
        return false;
    value.assign(text + start, static_cast<size_t>(n));
    return true;
}

bool BrevlinFileNameComponent(const char* text, std::string& out)
{
    if (!text)
        return false;
    const char* name = text;
    // Both separators count, whichever comes last: "a/b\c" leaves "c", and a trailing one leaves
    // the empty text to be judged below.
    for (const char* p = text; *p; ++p)
        if (*p == '/' || *p == '\\')
            name = p + 1;
    if (!BrevlinIsPlainName(name))
        return false;
    out = name;
    return true;
}
