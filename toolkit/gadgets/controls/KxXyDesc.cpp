/*
 * Splits one description text into a path and option fields. The text is measured against the
 * limit and copied, the path is cut off, and then a loop walks the segments between separators and
 * tests each against the known prefixes. Unknown segments are passed over, and a repeated
 * "transc=" overwrites the earlier colour.
 */
#include "toolkit/gadgets/controls/KxXyDesc.h"

#include <cstring>

#include "toolkit/skin/KxTextScan.h"

namespace
{
bool StartsWithNoCase(const std::string& s, size_t at, const char* prefix)
{
    const size_t n = std::strlen(prefix);
    // Needs at <= s.size(), or the unsigned subtraction wraps. The caller steps one past a found
    // ';', so "a;" gives at 2, size 2 and a remainder of 0.
    if (s.size() - at < n) return false;
    for (size_t i = 0; i < n; ++i)
    {
        char c = s[at + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}
}  // namespace

bool KxParseXyDesc(const char* text, size_t maxBytes, KxXyDesc& out)
{
    out = KxXyDesc();
    if (!text || !text[0]) return false;
    // Looking one byte past the limit tells a text of exactly maxBytes from a longer one without
    // reading the rest.
    const size_t length = strnlen(text, maxBytes + 1);
    if (length > maxBytes) return false;
    const std::string desc(text, length);
    const size_t end = desc.find(';', 1);
    out.path = desc.substr(0, end);
    size_t at = end;
    while (at != std::string::npos)
    {
        ++at;  // past the ';'
        const size_t next = desc.find(';', at);
        const size_t stop = next == std::string::npos ? desc.size() : next;
        if (StartsWithNoCase(desc, at, "stretch=1"))
        {
            out.stretch = true;
        }
        else if (StartsWithNoCase(desc, at, "transc="))
        {
            const char* value = desc.data() + at + 7;
            out.transparentColour = static_cast<uint32_t>(KxScanNumber(value, desc.data() + stop));
            out.hasTransparentColour = true;
        }
        else if (StartsWithNoCase(desc, at, "ap="))
        {
            out.plainPath = true;
        }
        at = next;
    }
    return true;
}
