// The bitmap-font metrics parser on arbitrary bytes (not NUL-terminated):
// it must read only inside them, and dropping glyphs against a strip size
// must leave only glyphs inside that strip.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "toolkit/adaptor/KxRomFontMetrics.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An exact-size copy, so reading past the end is caught by the sanitizer.
    std::vector<char> text(data, data + size);
    KxRomFontMetrics m;
    KxParseRomFontMetrics(text.data(), text.size(), m);
    for (int c = 0; c < KxRomFontMetrics::kTableSize; ++c)
    {
        const bool inRange = c >= KxRomFontMetrics::kFirstCode && c <= KxRomFontMetrics::kLastCode;
        if (m.width[c] < 0 || m.x[c] < 0 || m.y[c] < 0) abort();
        if (!inRange && (m.width[c] != 0 || m.x[c] != 0 || m.y[c] != 0)) abort();
    }
    if (m.spaceWidth > 1000 || m.spaceWidth < 0) abort();

    // A strip size taken from the first bytes.
    int32_t w = size > 0 ? data[0] * 16 : 0, h = size > 1 ? data[1] : 0;
    KxDropGlyphsOutside(m, w, h);
    for (int c = KxRomFontMetrics::kFirstCode; c <= KxRomFontMetrics::kLastCode; ++c)
    {
        if (m.width[c] == 0) continue;
        if (int64_t(m.x[c]) + m.width[c] > w || int64_t(m.y[c]) + m.lineHeight > h || m.lineHeight <= 0) abort();
    }
    return 0;
}
