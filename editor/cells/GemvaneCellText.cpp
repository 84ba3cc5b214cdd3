/*
 * Copies outside text character by character into one bounded line. SequenceLength decides what
 * counts as a character, and GemvaneCellOneLine then drops, blanks or copies it.
 */
#include "editor/cells/GemvaneCellText.h"

namespace gemvane_cell_text
{
// Bytes of the well-formed UTF-8 sequence at p (at most `left` bytes), or 0.
size_t SequenceLength(const unsigned char* p, size_t left)
{
    const unsigned char c = p[0];
    size_t n = 0;
    uint32_t minimum = 0;
    uint32_t value = 0;
    if (c < 0x80) return 1;
    // 0xc0 and 0xc1 are left out because they could only begin overlong forms of ASCII.
    if (c >= 0xc2 && c <= 0xdf)
    {
        n = 2;
        minimum = 0x80;
        value = c & 0x1fu;
    }
    else if (c >= 0xe0 && c <= 0xef)
    {
        n = 3;
        minimum = 0x800;
        value = c & 0x0fu;
    }
    else if (c >= 0xf0 && c <= 0xf4)
    {
        n = 4;
        minimum = 0x10000;
        value = c & 0x07u;
    }
    else
        return 0;
    if (n > left) return 0;
    for (size_t k = 1; k < n; ++k)
    {
        if ((p[k] & 0xc0u) != 0x80u) return 0;
        // Each continuation byte adds six bits: 0xc3 0xa9 starts with 3 and gives 3 * 64 + 41 =
        // 233, which is U+00E9.
        value = (value << 6) | (p[k] & 0x3fu);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not characters.
    if (value < minimum || value > 0x10ffffu || (value >= 0xd800u && value <= 0xdfffu)) return 0;
    return n;
}
}  // namespace gemvane_cell_text

std::string GemvaneCellOneLine(const char* text, size_t length, int32_t maxChars, size_t maxBytes)
{
    std::string out;
    if (text == nullptr) return out;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    size_t at = 0;
    int32_t chars = 0;
    while (at < length && chars < maxChars)
    {
        const size_t n = gemvane_cell_text::SequenceLength(p + at, length - at);
        if (n == 0)
        {
            // Only one byte is skipped, so 0xe2 followed by "A" still keeps the "A"; dropped bytes
            // do not count towards maxChars.
            ++at;  // a stray byte is no character: dropped
            continue;
        }
        // Stops instead of trying shorter characters, so the result has no gap: with maxBytes 4,
        // "abc" plus a two-byte character gives "abc".
        if (out.size() + n > maxBytes) break;
        if (n == 1 && (p[at] < 0x20 || p[at] == 0x7f))
            out.push_back(' ');
        else
            out.append(text + at, n);
        at += n;
        ++chars;
    }
    return out;
}
