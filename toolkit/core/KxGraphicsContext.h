#pragma once
#include <cstdint>

#include "toolkit/core/KxGraphics.h"

class KxFont;
class KxHostSurface;
class KxImage;

// The only drawing interface paint code sees, made per paint by the host
// component (or by a drawable bitmap for drawing into it). It translates
// every coordinate by origin + base offset, drops invisible colours and
// forwards to the drawing primitives of its surface. The clip calls add only
// the base offset: callers add the origin (KxWidget::ClipToRect does).
// JUCE message thread (or the thread that owns the bitmap); not reference-counted.
class KxGraphicsContext
{
public:
    // Clip depth 0, base offset and origin 0, 0.
    KxGraphicsContext(void* target, KxHostSurface* surface, int32_t width, int32_t height);
    virtual ~KxGraphicsContext() = default;
    KxGraphicsContext(const KxGraphicsContext&) = delete;
    KxGraphicsContext& operator=(const KxGraphicsContext&) = delete;

    // alpha: 1.0 opaque. Nothing for a null image.
    virtual void DrawImage(KxImage* image, int32_t x, int32_t y, int32_t w, int32_t h, float alpha);
    // The font draws; answers the drawn width. 0 for no font, a count below 1,
    // an empty text or an invisible colour.
    virtual int32_t DrawTextN(KxFont* font, int32_t x, int32_t y, const char* text, int32_t count, uint32_t colour);
    virtual int32_t DrawText(KxFont* font, int32_t x, int32_t y, const char* text, uint32_t colour);
    // No drawing is defined for these two; surfaces may ignore them.
    virtual void Reserved1(int32_t x, int32_t y, uint32_t colour, int32_t a, int32_t b, int32_t c, int32_t d);
    virtual void Reserved2(int32_t x, int32_t y, uint32_t colour, int32_t a, int32_t b, int32_t c, int32_t d);
    virtual void FillTriangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, uint32_t colour);
    // Vertical lines of n, n−2, ... pixels, each step further in x and one
    // lower: a head pointing right for step +1, left for −1.
    virtual void DrawArrowheadH(int32_t x, int32_t y, int32_t n, int32_t step, uint32_t colour);
    // The same with x and y exchanged.
    virtual void DrawArrowheadV(int32_t x, int32_t y, int32_t n, int32_t step, uint32_t colour);

    // Clips: push and pop must balance. Base offset added, origin not.
    void PushClipRect(int32_t x, int32_t y, int32_t w, int32_t h);
    void PopClipRect();

    void DrawImagePart(KxImage* image, int32_t dx, int32_t dy, int32_t dw, int32_t dh, int32_t sx, int32_t sy,
                       int32_t sw, int32_t sh, float alpha);
    // transparency 0-127: alpha (127 − t) / 127, 1.0 for 0.
    void DrawImageFaded(KxImage* image, int32_t x, int32_t y, int32_t w, int32_t h, int32_t transparency);
    void DrawImageIfAny(KxImage* image, int32_t x, int32_t y, int32_t w, int32_t h, float alpha);
    // Keeps the aspect: fills the width and centres vertically when the image
    // fits that way (unless byHeight), else fills the height centred across.
    void DrawImageFitted(KxImage* image, int32_t x, int32_t y, int32_t w, int32_t h, float alpha, bool byHeight);

    void DrawRect(int32_t x, int32_t y, uint32_t colour, int32_t w, int32_t h, int32_t thickness);
    void FillRect(int32_t x, int32_t y, uint32_t colour, int32_t w, int32_t h);
    // Always opaque: the transparency byte is dropped (unless invisible).
    void FillRoundedRect(int32_t x, int32_t y, uint32_t colour, int32_t w, int32_t h, int32_t r);
    void DrawEllipse(int32_t x, int32_t y, uint32_t colour, int32_t w, int32_t h, int32_t thickness);
    void FillEllipse(int32_t x, int32_t y, uint32_t colour, int32_t w, int32_t h);
    void FillEllipseCentred(int32_t cx, int32_t cy, uint32_t colour, int32_t w, int32_t h);
    void DrawLine(int32_t x1, int32_t y1, uint32_t colour, int32_t x2, int32_t y2, int32_t thickness);
    void DrawCurve(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, uint32_t colour,
                   int32_t thickness);
    void DrawPixel(int32_t x, int32_t y, uint32_t colour);
    void FillPath(int32_t x, int32_t y, const KxPathSegment* segments, int32_t count, uint32_t colour);
    void StrokePath(int32_t x, int32_t y, const KxPathSegment* segments, int32_t count, uint32_t colour);
    // Clipped to the box; flags 8 right, else 1 centre across; 4 centre down.
    void DrawTextInBox(KxFont* font, int32_t x, int32_t y, int32_t w, int32_t h, const char* text, int32_t count,
                       uint32_t flags, uint32_t colour);

    void DrawThinLine(int32_t x1, int32_t y1, uint32_t colour, int32_t x2, int32_t y2)
    {
        DrawLine(x1, y1, colour, x2, y2, 1);
    }
    void FillBox(int32_t x, int32_t y, uint32_t colour, int32_t w, int32_t h) { FillRect(x, y, colour, w, h); }
    int32_t DrawTextAt(KxFont* font, int32_t x, int32_t y, const char* text, uint32_t colour);
    int32_t DrawTextAtN(KxFont* font, const char* text, int32_t count, int32_t x, int32_t y, uint32_t colour);

    KxPoint GetOrigin() const { return m_origin; }
    void SetOrigin(const KxPoint& origin) { m_origin = origin; }
    KxPoint GetBaseOffset() const { return m_base; }
    void SetBaseOffset(const KxPoint& base) { m_base = base; }
    int32_t GetClipDepth() const { return m_clipDepth; }
    void* GetTarget() const { return m_target; }
    KxHostSurface* GetSurface() const { return m_surface; }
    KxPoint GetTargetSize() const { return m_targetSize; }

protected:
    int32_t TX(int32_t x) const { return x + m_origin.x + m_base.x; }
    int32_t TY(int32_t y) const { return y + m_origin.y + m_base.y; }

    void* m_target;
    KxHostSurface* m_surface;
    int32_t m_clipDepth = 0;
    KxPoint m_base = {0, 0};
    KxPoint m_targetSize;
    KxPoint m_origin = {0, 0};
};
