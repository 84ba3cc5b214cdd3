/*
 * Turns the metrics text into tables indexed by character code, then checks them against the real
 * strip. Parsing is bounded by pointers, not by a terminator, so the text needs none.
 * KxDropGlyphsOutside must run after the parse, because it tests each glyph with the line height
 * found there.
 */
#include "toolkit/adaptor/KxRomFontMetrics.h"

#include <cstring>

namespace
{
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\r'; }

// Decimal with optional white space and sign, read up to end; saturates at
// the int32 limits. 0 when there are no digits.
int32_t ReadInt(const char* p, const char* end)
{
    while (p < end && IsSpace(*p)) ++p;
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+')) negative = *p++ == '-';
    int64_t v = 0;
    // Growth stops once v passes INT32_MAX, so it stays far inside 64 bits however many digits
    // follow; the rest are still consumed. A long negative number ends at -2147483648.
    for (; p < end && *p >= '0' && *p <= '9'; ++p)
        if (v <= INT32_MAX) v = v * 10 + (*p - '0');
    if (v > INT32_MAX) v = negative ? int64_t(INT32_MAX) + 1 : INT32_MAX;
    return static_cast<int32_t>(negative ? -v : v);
}

const char* Find(const char* p, const char* end, char c)
{
    const void* at = std::memchr(p, c, static_cast<size_t>(end - p));
    return static_cast<const char*>(at);
}
} // namespace

void KxParseRomFontMetrics(const char* text, size_t length, KxRomFontMetrics& m)
{
    std::memset(m.width, 0, sizeof m.width);
    std::memset(m.x, 0, sizeof m.x);
    std::memset(m.y, 0, sizeof m.y);
    m.lineHeight = 0;
    // The starting value for the minimum search below.
    m.spaceWidth = 1000;
    if (!text) return;
    const char* p = text;
    const char* const end = text + length;
    while (p < end)
    {
        const char* lf = Find(p, end, '\n');
        // Fields are looked for up to the line feed (or the end of the text).
        const char* lineEnd = lf ? lf : end;
        // Reading stops at the first comma: "65,10,0,7,12" gives code 65, then x 10, y 0, width 7
        // and height 12.
        const int32_t code = ReadInt(p, lineEnd);
        if (code == 0) break;
        const char* field[4];
        const char* q = p;
        bool complete = true;
        for (const char*& f : field)
        {
            const char* comma = Find(q, lineEnd, ',');
            if (!comma)
            {
                complete = false;
                break;
            }
            f = q = comma + 1;
        }
        // Without its line feed the last number may be cut short, so the whole line is dropped.
        if (!complete || !lf) break;
        // Moved on before the skips below, so that a skipped line is not read again.
        p = lf + 1;
        if (code < KxRomFontMetrics::kFirstCode || code > KxRomFontMetrics::kLastCode) continue;
        const int32_t gx = ReadInt(field[0], lineEnd), gy = ReadInt(field[1], lineEnd);
        const int32_t w = ReadInt(field[2], lineEnd), h = ReadInt(field[3], lineEnd);
        // Taken before the corner and width are checked, so a glyph rejected below can still set
        // the line height.
        if (m.lineHeight == 0 && h != 0) m.lineHeight = h;
        if (gx < 0 || gy < 0 || w < 0) continue;
        m.width[code] = w;
        m.x[code] = gx;
        m.y[code] = gy;
        if (w < m.spaceWidth) m.spaceWidth = w;
    }
}

void KxDropGlyphsOutside(KxRomFontMetrics& m, int32_t stripWidth, int32_t stripHeight)
{
    for (int c = KxRomFontMetrics::kFirstCode; c <= KxRomFontMetrics::kLastCode; ++c)
    {
        if (m.width[c] == 0) continue;
        // 64 bits, because a corner and a width may each be near the int32 limit.
        const int64_t right = int64_t(m.x[c]) + m.width[c];
        const int64_t bottom = int64_t(m.y[c]) + m.lineHeight;
        // Touching the edge is allowed: x 90 with width 10 fits a strip 100 wide.
        if (m.x[c] < 0 || m.y[c] < 0 || m.lineHeight <= 0 || right > stripWidth || bottom > stripHeight)
        {
            m.width[c] = 0;
            m.x[c] = 0;
            m.y[c] = 0;
        }
    }
}
