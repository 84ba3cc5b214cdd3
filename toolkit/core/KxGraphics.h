#pragma once
#include <cstdint>

// Points, rectangles and colour words of paint code. A colour word is
// 0xTTRRGGBB where TT is transparency: 0 opaque, 255 invisible. Image pixel
// words (KxImage) are ARGB with opacity on top instead. Any thread.

struct KxPoint
{
    int32_t x;
    int32_t y;
};

struct KxRect
{
    int32_t x;
    int32_t y;
    int32_t w;
    int32_t h;
};

// One segment of a path: kind 0 moves to (x, y), 1 draws a line to it, 2 a
// quadratic curve to it through (cx, cy); other kinds are skipped.
struct KxPathSegment
{
    int32_t kind;
    int32_t x, y;
    int32_t cx, cy;
};

inline uint32_t MakeColourTrgb(uint32_t t, uint32_t r, uint32_t g, uint32_t b)
{
    return ((t & 0xFF) << 24) | ((r & 0xFF) << 16) | ((g & 0xFF) << 8) | (b & 0xFF);
}
inline uint32_t PackRgb(uint32_t r, uint32_t g, uint32_t b) { return MakeColourTrgb(0, r, g, b); }
inline uint32_t ColourTransparency(uint32_t c) { return c >> 24; }
inline uint32_t ColourRed(uint32_t c) { return (c >> 16) & 0xFF; }
inline uint32_t ColourGreen(uint32_t c) { return (c >> 8) & 0xFF; }
inline uint32_t ColourBlue(uint32_t c) { return c & 0xFF; }
inline uint32_t ColourRgb(uint32_t c) { return c & 0xFFFFFF; }
inline bool ColourIsInvisible(uint32_t c) { return c > 0xFEFFFFFFu; }
inline uint32_t ColourSetTransparency(uint32_t c, uint32_t t) { return (c & 0xFFFFFF) | ((t > 255 ? 255 : t) << 24); }
// Per channel a × b / 255 for red, green and blue; a's transparency kept.
uint32_t ColourMultiply(uint32_t a, uint32_t b);
// The opacity a surface draws a colour word with: 1 − TT / 255.
float ColourOpacity(uint32_t c);

inline void ZeroPoint(KxPoint& p) { p.x = 0; p.y = 0; }
inline void CopyPoint(KxPoint& to, const KxPoint& from) { to = from; }
inline KxPoint AddPoints(const KxPoint& a, const KxPoint& b) { return {a.x + b.x, a.y + b.y}; }
inline void SetRect(KxRect& r, int32_t x, int32_t y, int32_t w, int32_t h) { r = {x, y, w, h}; }
// Edges in 64 bits so that rectangles near the integer limits do not wrap.
inline bool RectContainsPoint(const KxRect& r, const KxPoint& p)
{
    return p.x >= r.x && p.y >= r.y && int64_t(p.x) < int64_t(r.x) + r.w && int64_t(p.y) < int64_t(r.y) + r.h;
}
inline bool RectContainsRect(const KxRect& outer, const KxRect& inner)
{
    return inner.x >= outer.x && inner.y >= outer.y
           && int64_t(inner.x) + inner.w <= int64_t(outer.x) + outer.w
           && int64_t(inner.y) + inner.h <= int64_t(outer.y) + outer.h;
}
