/*
 * Stands between widgets and the host surface: a drawing call drops work that cannot show, passes
 * positions through TX and TY, and hands the rest to m_surface. Shapes such as arrowheads and
 * rounded rectangles are built from the simpler calls, so the conversion happens once, in the
 * innermost call. Text goes through the font, which gets this context and the surface and draws by
 * itself. Clip rectangles follow another path with m_base alone, and each push needs its pop.
 */
#include "toolkit/core/KxGraphicsContext.h"

#include "toolkit/adaptor/KxFont.h"
#include "toolkit/adaptor/KxImage.h"
#include "toolkit/core/KxHostSurface.h"

uint32_t ColourMultiply(uint32_t a, uint32_t b)
{
    // Division truncates: 200 times 128 over 255 gives 100. A channel of 255 in b leaves a's
    // unchanged, so white is the neutral tint. The top byte passes through, so this works on
    // colour words and on image pixels alike.
    uint32_t r = ColourRed(a) * ColourRed(b) / 255;
    uint32_t g = ColourGreen(a) * ColourGreen(b) / 255;
    uint32_t bl = ColourBlue(a) * ColourBlue(b) / 255;
    return (a & 0xFF000000u) | (r << 16) | (g << 8) | bl;
}

// For example, a transparency byte of 51 gives an opacity of 0.8.
float ColourOpacity(uint32_t c) { return 1.0f - static_cast<float>(ColourTransparency(c)) / 255.0f; }

KxGraphicsContext::KxGraphicsContext(void* target, KxHostSurface* surface, int32_t width, int32_t height)
    : m_target(target), m_surface(surface), m_targetSize{width, height}
{
}

void KxGraphicsContext::DrawImage(KxImage* image, int32_t x, int32_t y, int32_t w, int32_t h, float alpha)
{
    // Only the position goes through TX and TY; w and h are passed as given.
    if (!image || !m_surface) return;
    m_surface->DrawImage(this, image, TX(x), TY(y), w, h, alpha);
}

int32_t KxGraphicsContext::DrawTextN(KxFont* font, int32_t x, int32_t y, const char* text, int32_t count,
                                     uint32_t colour)
{
    // Invisible text reports 0 rather than its width, so callers that need the width must measure
    // it. The surface is not tested here: a font has to cope with null, as KxRomFont does by
    // advancing without drawing.
    if (!font || !text || !text[0] || count < 1 || ColourIsInvisible(colour)) return 0;
    return font->DrawTextN(this, m_surface, TX(x), TY(y), text, count, colour);
}

int32_t KxGraphicsContext::DrawText(KxFont* font, int32_t x, int32_t y, const char* text, uint32_t colour)
{
    // The count is only an upper bound; the font is expected to stop at the terminator.
    return DrawTextN(font, x, y, text, 0x7FFFFFFF, colour);
}

void KxGraphicsContext::Reserved1(int32_t x, int32_t y, uint32_t colour, int32_t a, int32_t b, int32_t c, int32_t d)
{
    if (ColourIsInvisible(colour) || !m_surface) return;
    m_surface->Reserved1(this, TX(x), TY(y), colour, a, b, c, d);
}

void KxGraphicsContext::Reserved2(int32_t x, int32_t y, uint32_t colour, int32_t a, int32_t b, int32_t c, int32_t d)
{
    if (ColourIsInvisible(colour) || !m_surface) return;
    m_surface->Reserved2(this, TX(x), TY(y), colour, a, b, c, d);
}

void KxGraphicsContext::FillTriangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3,
                                     uint32_t colour)
{
    if (ColourIsInvisible(colour) || !m_surface) return;
    m_surface->FillTriangle(this, TX(x1), TY(y1), TX(x2), TY(y2), TX(x3), TY(y3), colour);
}

void KxGraphicsContext::DrawArrowheadH(int32_t x, int32_t y, int32_t n, int32_t step, uint32_t colour)
{
    // Each column is two shorter and starts one lower, so all share one centre line: n 5 gives
    // lengths 5, 3 and 1. The sign of step sets which way the tip points.
    for (; n > 0; n -= 2, x += step, y += 1) DrawLine(x, y, colour, x, y + n - 1, 1);
}

void KxGraphicsContext::DrawArrowheadV(int32_t x, int32_t y, int32_t n, int32_t step, uint32_t colour)
{
    // The same with rows. An even n ends in a blunt tip: n 4 gives lengths 4 and 2.
    for (; n > 0; n -= 2, x += 1, y += step) DrawLine(x, y, colour, x + n - 1, y, 1);
}

void KxGraphicsContext::PushClipRect(int32_t x, int32_t y, int32_t w, int32_t h)
{
    // m_origin is not added here, so a caller working relative to it adds it first, as
    // DrawTextInBox does.
    if (m_surface) m_surface->PushClip(this, x + m_base.x, y + m_base.y, w, h);
    // Counted even without a surface, so that pushes and pops still balance.
    ++m_clipDepth;
}

void KxGraphicsContext::PopClipRect()
{
    if (m_surface) m_surface->PopClip(this);
    --m_clipDepth;
}

void KxGraphicsContext::DrawImagePart(KxImage* image, int32_t dx, int32_t dy, int32_t dw, int32_t dh, int32_t sx,
                                      int32_t sy, int32_t sw, int32_t sh, float alpha)
{
    if (!image || !m_surface) return;
    m_surface->DrawImagePart(this, image, TX(dx), TY(dy), dw, dh, sx, sy, sw, sh, alpha);
}

void KxGraphicsContext::DrawImageFaded(KxImage* image, int32_t x, int32_t y, int32_t w, int32_t h,
                                       int32_t transparency)
{
    // The scale here ends at 127, not 255: 0 is opaque and 127 gives alpha 0. Larger values would
    // make alpha negative, so callers must stay within it.
    float alpha = transparency == 0 ? 1.0f : static_cast<float>(127 - transparency) / 127.0f;
    DrawImage(image, x, y, w, h, alpha);
}

void KxGraphicsContext::DrawImageIfAny(KxImage* image, int32_t x, int32_t y, int32_t w, int32_t h, float alpha)
{
    if (image) DrawImage(image, x, y, w, h, alpha);
}

namespace
{
// Truncation of a float that may lie outside the int32 range.
int32_t TruncClamped(float v)
{
    // Converting a float outside the int32 range is undefined in C++, so it is clamped first. NaN
    // fails the comparison and becomes 0. The limit 2147483520 is the largest float below 2 to the
    // power 31.
    if (!(v > -2147483520.0f)) return v != v ? 0 : -2147483520;
    if (v > 2147483520.0f) return 2147483520;
    return static_cast<int32_t>(v);
}
} // namespace

void KxGraphicsContext::DrawImageFitted(KxImage* image, int32_t x, int32_t y, int32_t w, int32_t h, float alpha,
                                        bool byHeight)
{
    if (!image) return;
    const int32_t iw = image->GetWidth(), ih = image->GetHeight();
    // An empty image has no aspect to keep.
    if (iw <= 0 || ih <= 0) return;
    // m is the height the image needs at full box width. A 200 by 100 image in a 100 by 100 box
    // gives m 50, so it is drawn 50 high and moved down 25.
    int32_t m = TruncClamped(static_cast<float>(w) / static_cast<float>(iw) * static_cast<float>(ih));
    if (!byHeight && m <= h)
    {
        y += (h - m) / 2;
        h = m;
    }
    else
    {
        // Here the height is kept and the width follows. A 100 by 200 image in a 100 by 100 box
        // gives g 50 and moves right 25. With byHeight the result may be wider than the box: a 200
        // by 100 image gives g 200 and x moves left 50, so it sticks out equally on both sides.
        int32_t g = TruncClamped(static_cast<float>(h) / static_cast<float>(ih) * static_cast<float>(iw));
        x += (w - g) / 2;
        w = g;
    }
    DrawImage(image, x, y, w, h, alpha);
}

void KxGraphicsContext::DrawRect(int32_t x, int32_t y, uint32_t colour, int32_t w, int32_t h, int32_t thickness)
{
    if (ColourIsInvisible(colour) || !m_surface) return;
    m_surface->DrawRectOutline(this, TX(x), TY(y), colour, w, h, thickness);
}

void KxGraphicsContext::FillRect(int32_t x, int32_t y, uint32_t colour, int32_t w, int32_t h)
{
    if (ColourIsInvisible(colour) || !m_surface) return;
    m_surface->FillRect(this, TX(x), TY(y), colour, w, h);
}

void KxGraphicsContext::FillRoundedRect(int32_t x, int32_t y, uint32_t colour, int32_t w, int32_t h, int32_t r)
{
    if (ColourIsInvisible(colour)) return;
    // The pieces below overlap, and a translucent colour would show darker where they do, so the
    // shape is painted opaque.
    colour = ColourRgb(colour);
    const int32_t d = 2 * r;
    // With w 100, h 40 and r 8 this band is 100 by 24, the top and bottom bands are 84 by 8, and
    // the corner circles are 16 across. 2 * r must not exceed w or h, or the band sizes turn
    // negative.
    FillRect(x, y + r, colour, w, h - d);
    FillRect(x + r, y, colour, w - d, r);
    FillRect(x, y + r, colour, r, h - d);
    FillRect(x + w - r, y + r, colour, r, h - d);
    FillRect(x + r, y + h - r, colour, w - d, r);
    FillEllipse(x, y, colour, d, d);
    FillEllipse(x + w - d, y, colour, d, d);
    FillEllipse(x, y + h - d, colour, d, d);
    FillEllipse(x + w - d, y + h - d, colour, d, d);
}

void KxGraphicsContext::DrawEllipse(int32_t x, int32_t y, uint32_t colour, int32_t w, int32_t h, int32_t thickness)
{
    if (ColourIsInvisible(colour) || !m_surface) return;
    m_surface->DrawEllipseOutline(this, TX(x), TY(y), colour, w, h, thickness);
}

void KxGraphicsContext::FillEllipse(int32_t x, int32_t y, uint32_t colour, int32_t w, int32_t h)
{
    if (ColourIsInvisible(colour) || !m_surface) return;
    m_surface->FillEllipse(this, TX(x), TY(y), colour, w, h);
}

void KxGraphicsContext::FillEllipseCentred(int32_t cx, int32_t cy, uint32_t colour, int32_t w, int32_t h)
{
    if (ColourIsInvisible(colour) || !m_surface) return;
    m_surface->FillEllipseCentred(this, TX(cx), TY(cy), colour, w, h);
}

void KxGraphicsContext::DrawLine(int32_t x1, int32_t y1, uint32_t colour, int32_t x2, int32_t y2, int32_t thickness)
{
    if (ColourIsInvisible(colour) || !m_surface) return;
    m_surface->DrawLine(this, TX(x1), TY(y1), colour, TX(x2), TY(y2), thickness);
}

void KxGraphicsContext::DrawCurve(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3,
                                  uint32_t colour, int32_t thickness)
{
    if (ColourIsInvisible(colour) || !m_surface) return;
    m_surface->DrawCurve(this, TX(x1), TY(y1), TX(x2), TY(y2), TX(x3), TY(y3), colour, thickness);
}

void KxGraphicsContext::DrawPixel(int32_t x, int32_t y, uint32_t colour)
{
    if (ColourIsInvisible(colour) || !m_surface) return;
    m_surface->DrawPixel(this, TX(x), TY(y), colour);
}

void KxGraphicsContext::FillPath(int32_t x, int32_t y, const KxPathSegment* segments, int32_t count, uint32_t colour)
{
    // An empty path is dropped here. Only the start position goes through TX and TY; the segments
    // reach the surface unchanged.
    if (ColourIsInvisible(colour) || !m_surface || !segments || count < 1) return;
    m_surface->FillPath(this, TX(x), TY(y), segments, count, colour);
}

void KxGraphicsContext::StrokePath(int32_t x, int32_t y, const KxPathSegment* segments, int32_t count,
                                   uint32_t colour)
{
    if (ColourIsInvisible(colour) || !m_surface || !segments || count < 1) return;
    m_surface->StrokePath(this, TX(x), TY(y), segments, count, colour);
}

void KxGraphicsContext::DrawTextInBox(KxFont* font, int32_t x, int32_t y, int32_t w, int32_t h, const char* text,
                                      int32_t count, uint32_t flags, uint32_t colour)
{
    if (ColourIsInvisible(colour) || !font) return;
    // The clip is pushed before alignment changes x and y, so it covers the box and not the moved
    // text. No return may come between this and the pop.
    PushClipRect(x + m_origin.x, y + m_origin.y, w, h);
    // Flag 8 aligns right and wins over flag 1, which centres. Text 60 wide in a box of 100 moves
    // by 40 or by 20. Centred text 140 wide moves by -20, and the clip cuts both ends.
    if (flags & 8) x += w - font->TextWidthN(text, count);
    else if (flags & 1) x += (w - font->TextWidthN(text, count)) / 2;
    // Flag 4 centres by the font's height; without it the text starts at the top of the box.
    if (flags & 4) y += (h - font->GetHeight()) / 2;
    DrawTextN(font, x, y, text, count, colour);
    PopClipRect();
}

int32_t KxGraphicsContext::DrawTextAt(KxFont* font, int32_t x, int32_t y, const char* text, uint32_t colour)
{
    // CharCount takes the text before DrawTextN can test it, so null is turned away here.
    if (ColourIsInvisible(colour) || !text) return 0;
    return DrawTextN(font, x, y, text, KxFont::CharCount(text), colour);
}

int32_t KxGraphicsContext::DrawTextAtN(KxFont* font, const char* text, int32_t count, int32_t x, int32_t y,
                                       uint32_t colour)
{
    if (ColourIsInvisible(colour)) return 0;
    return DrawTextN(font, x, y, text, count, colour);
}
