/*
 * Turns the toolkit's integer drawing calls into calls on the juce::Graphics behind a context, and
 * wakes an async updater when events or repaints are pending. The drawing primitives do nothing
 * without a graphics; otherwise they set their own colour or opacity first, so none carries over
 * from the call before. PushClip and PopClip must come in pairs. The waker is shared between
 * threads under the event lock, which drawing does not take.
 */
#include "toolkit/juce/KxHostSurface_Juce.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include "toolkit/core/KxGraphicsContext.h"
#include "toolkit/juce/KxImage_Juce.h"

namespace
{
// Kind 0 starts a sub-path, 1 adds a line and 2 a quadratic curve with control point cx, cy;
// others are skipped. A path beginning with 1 or 2 only moves to that segment's end point. Offset
// (10, 20) with points (0, 0), (5, 0), (5, 5) gives a triangle (10, 20), (15, 20), (15, 25). Null
// segments give an empty path.
juce::Path MakePath(int32_t x, int32_t y, const KxPathSegment* segments, int32_t count)
{
    juce::Path path;
    bool started = false;
    for (int32_t i = 0; segments && i < count; ++i)
    {
        const KxPathSegment& s = segments[i];
        const float px = static_cast<float>(s.x + x), py = static_cast<float>(s.y + y);
        if (s.kind == 0 || !started)
        {
            if (s.kind != 0 && s.kind != 1 && s.kind != 2) continue;
            path.startNewSubPath(px, py);
            started = true;
        }
        else if (s.kind == 1)
        {
            path.lineTo(px, py);
        }
        else if (s.kind == 2)
        {
            path.quadraticTo(static_cast<float>(s.cx + x), static_cast<float>(s.cy + y), px, py);
        }
    }
    // Closes just the last sub-path; an earlier one ended by a kind 0 stays open, which shows when
    // the path is stroked.
    path.closeSubPath();
    return path;
}

// Null for a null image, another KxImage class or an image without pixels, so callers need one
// test. The pointer refers into the KxImage_Juce and lasts no longer than it.
const juce::Image* JuceImageOf(KxImage* image)
{
    KxImage_Juce* j = dynamic_cast<KxImage_Juce*>(image);
    return j && j->GetJuceImage().isValid() ? &j->GetJuceImage() : nullptr;
}
} // namespace

bool KxHostSurface_Juce::Init(KxGuiAdaptor* adaptor, juce::Component* component)
{
    if (!KxHostSurface::Init(adaptor)) return false;
    m_component = component;
    return true;
}

void KxHostSurface_Juce::SetWaker(juce::AsyncUpdater* waker)
{
    // Once this returns, no RequestRepaint can still be using the previous waker, since it
    // triggers under the same lock.
    m_eventLock.Lock();
    m_waker = waker;
    m_eventLock.Unlock();
}

void KxHostSurface_Juce::OnEventQueued()
{
    // Takes no lock itself, so the event lock that guards m_waker must already be held by the
    // caller.
    if (m_waker) m_waker->triggerAsyncUpdate();
}

void KxHostSurface_Juce::RequestRepaint()
{
    KxHostSurface::RequestRepaint();
    m_eventLock.Lock();
    if (m_waker) m_waker->triggerAsyncUpdate();
    m_eventLock.Unlock();
}

juce::Graphics* KxHostSurface_Juce::GraphicsOf(KxGraphicsContext* ctx)
{
    return ctx ? static_cast<juce::Graphics*>(ctx->GetTarget()) : nullptr;
}

void KxHostSurface_Juce::ApplyColour(juce::Graphics& g, uint32_t colour)
{
    g.setColour(juce::Colour(0xFF000000u | (colour & 0xFFFFFFu)));
    // Has to come second, because setColour replaces the alpha as well. TT = 51 gives 1 - 51/255 =
    // 0.8.
    g.setOpacity(ColourOpacity(colour));
}

void KxHostSurface_Juce::PushClip(KxGraphicsContext* ctx, int32_t x, int32_t y, int32_t w, int32_t h)
{
    juce::Graphics* g = GraphicsOf(ctx);
    if (!g) return;
    g->saveState();
    // Resets colour and font but not the clip, so the next line narrows the enclosing clip and
    // nested clips can only shrink.
    g->resetToDefaultState();
    g->reduceClipRegion(x, y, w, h);
}

void KxHostSurface_Juce::PopClip(KxGraphicsContext* ctx)
{
    if (juce::Graphics* g = GraphicsOf(ctx)) g->restoreState();
}

void KxHostSurface_Juce::DrawImagePart(KxGraphicsContext* ctx, KxImage* image, int32_t dx, int32_t dy, int32_t dw,
                                       int32_t dh, int32_t sx, int32_t sy, int32_t sw, int32_t sh, float alpha)
{
    juce::Graphics* g = GraphicsOf(ctx);
    const juce::Image* j = JuceImageOf(image);
    if (!g || !j) return;
    g->setOpacity(alpha);
    // The final false draws the image's own colours; true would use its alpha as a mask for the
    // current brush.
    g->drawImage(*j, dx, dy, dw, dh, sx, sy, sw, sh, false);
}

void KxHostSurface_Juce::DrawImage(KxGraphicsContext* ctx, KxImage* image, int32_t x, int32_t y, int32_t w, int32_t h,
                                   float alpha)
{
    juce::Graphics* g = GraphicsOf(ctx);
    const juce::Image* j = JuceImageOf(image);
    if (!g || !j) return;
    g->setOpacity(alpha);
    g->drawImage(*j, x, y, w, h, 0, 0, j->getWidth(), j->getHeight(), false);
}

void KxHostSurface_Juce::DrawRectOutline(KxGraphicsContext* ctx, int32_t x, int32_t y, uint32_t colour, int32_t w,
                                         int32_t h, int32_t thickness)
{
    juce::Graphics* g = GraphicsOf(ctx);
    if (!g) return;
    ApplyColour(*g, colour);
    g->drawRect(x, y, w, h, thickness);
}

void KxHostSurface_Juce::FillRect(KxGraphicsContext* ctx, int32_t x, int32_t y, uint32_t colour, int32_t w, int32_t h)
{
    juce::Graphics* g = GraphicsOf(ctx);
    if (!g) return;
    ApplyColour(*g, colour);
    g->fillRect(x, y, w, h);
}

void KxHostSurface_Juce::DrawEllipseOutline(KxGraphicsContext* ctx, int32_t x, int32_t y, uint32_t colour, int32_t w,
                                            int32_t h, int32_t thickness)
{
    juce::Graphics* g = GraphicsOf(ctx);
    if (!g) return;
    ApplyColour(*g, colour);
    // The stroke is centred on the outline, so half the thickness lies outside w × h, whereas
    // drawRect grows its border inwards.
    g->drawEllipse(static_cast<float>(x), static_cast<float>(y), static_cast<float>(w), static_cast<float>(h),
                   static_cast<float>(thickness));
}

void KxHostSurface_Juce::FillEllipse(KxGraphicsContext* ctx, int32_t x, int32_t y, uint32_t colour, int32_t w,
                                     int32_t h)
{
    juce::Graphics* g = GraphicsOf(ctx);
    if (!g) return;
    ApplyColour(*g, colour);
    g->fillEllipse(static_cast<float>(x), static_cast<float>(y), static_cast<float>(w), static_cast<float>(h));
}

void KxHostSurface_Juce::DrawLine(KxGraphicsContext* ctx, int32_t x1, int32_t y1, uint32_t colour, int32_t x2,
                                  int32_t y2, int32_t thickness)
{
    juce::Graphics* g = GraphicsOf(ctx);
    if (!g) return;
    ApplyColour(*g, colour);
    // The half pixel moves the ends to pixel centres: a horizontal line of thickness 1 at y = 5
    // covers 5.0 to 6.0, one full row, instead of blurring over two.
    g->drawLine(x1 + 0.5f, y1 + 0.5f, x2 + 0.5f, y2 + 0.5f, static_cast<float>(thickness));
}

void KxHostSurface_Juce::DrawCurve(KxGraphicsContext* ctx, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3,
                                   int32_t y3, uint32_t colour, int32_t thickness)
{
    juce::Graphics* g = GraphicsOf(ctx);
    if (!g) return;
    ApplyColour(*g, colour);
    juce::Path path;
    path.startNewSubPath(x1 + 0.5f, y1 + 0.5f);
    // The second point is the control point: the curve bends towards it without generally touching
    // it.
    path.quadraticTo(x2 + 0.5f, y2 + 0.5f, x3 + 0.5f, y3 + 0.5f);
    g->strokePath(path, juce::PathStrokeType(static_cast<float>(thickness)), juce::AffineTransform());
}

void KxHostSurface_Juce::FillPath(KxGraphicsContext* ctx, int32_t x, int32_t y, const KxPathSegment* segments,
                                  int32_t count, uint32_t colour)
{
    juce::Graphics* g = GraphicsOf(ctx);
    if (!g) return;
    ApplyColour(*g, colour);
    g->fillPath(MakePath(x, y, segments, count));
}

void KxHostSurface_Juce::StrokePath(KxGraphicsContext* ctx, int32_t x, int32_t y, const KxPathSegment* segments,
                                    int32_t count, uint32_t colour)
{
    juce::Graphics* g = GraphicsOf(ctx);
    if (!g) return;
    ApplyColour(*g, colour);
    g->strokePath(MakePath(x, y, segments, count), juce::PathStrokeType(1.0f));
}

void KxHostSurface_Juce::DrawPixel(KxGraphicsContext* ctx, int32_t x, int32_t y, uint32_t colour)
{
    juce::Graphics* g = GraphicsOf(ctx);
    if (!g) return;
    ApplyColour(*g, colour);
    // This JUCE has no single-pixel call: a 1 × 1 rectangle.
    g->fillRect(x, y, 1, 1);
}

void KxHostSurface_Juce::Reserved1(KxGraphicsContext* ctx, int32_t, int32_t, uint32_t colour, int32_t, int32_t,
                                   int32_t, int32_t)
{
    // Draws nothing; only the context's current colour changes.
    if (juce::Graphics* g = GraphicsOf(ctx)) ApplyColour(*g, colour);
}

void KxHostSurface_Juce::FillTriangle(KxGraphicsContext* ctx, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                                      int32_t x3, int32_t y3, uint32_t colour)
{
    juce::Graphics* g = GraphicsOf(ctx);
    if (!g) return;
    ApplyColour(*g, colour);
    juce::Path path;
    path.addTriangle(static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2), static_cast<float>(y2),
                     static_cast<float>(x3), static_cast<float>(y3));
    g->fillPath(path);
}

void KxHostSurface_Juce::GetSize(KxPoint& size) const
{
    size = m_component ? KxPoint{m_component->getWidth(), m_component->getHeight()} : KxPoint{0, 0};
}

// The true argument also counts focus held by a child of the component.
bool KxHostSurface_Juce::HostHasKeyboardFocus() const { return m_component && m_component->hasKeyboardFocus(true); }
