#pragma once
#include "toolkit/core/KxHostSurface.h"

namespace juce
{
class AsyncUpdater;
class Component;
class Graphics;
}

// The host surface of a JUCE component: the drawing primitives on the
// juce::Graphics a context targets. A colour word c is drawn as the RGB of c
// with the opacity 1 − TT/255. JUCE message thread.
class KxHostSurface_Juce : public KxHostSurface
{
public:
    KxHostSurface_Juce() = default;
    ~KxHostSurface_Juce() override = default;

    using KxHostSurface::Init;
    // KxHostSurface::Init, then the host component.
    bool Init(KxGuiAdaptor* adaptor, juce::Component* component);
    juce::Component* GetComponent() const { return m_component; }
    // The pump to wake when an event is queued (from any thread) or a
    // repaint is requested; null for none. Takes the event lock.
    void SetWaker(juce::AsyncUpdater* waker);
    void RequestRepaint() override;

    void PushClip(KxGraphicsContext* ctx, int32_t x, int32_t y, int32_t w, int32_t h) override;
    void PopClip(KxGraphicsContext* ctx) override;
    void DrawImagePart(KxGraphicsContext* ctx, KxImage* image, int32_t dx, int32_t dy, int32_t dw, int32_t dh,
                       int32_t sx, int32_t sy, int32_t sw, int32_t sh, float alpha) override;
    void DrawImage(KxGraphicsContext* ctx, KxImage* image, int32_t x, int32_t y, int32_t w, int32_t h,
                   float alpha) override;
    void DrawRectOutline(KxGraphicsContext* ctx, int32_t x, int32_t y, uint32_t colour, int32_t w, int32_t h,
                         int32_t thickness) override;
    void FillRect(KxGraphicsContext* ctx, int32_t x, int32_t y, uint32_t colour, int32_t w, int32_t h) override;
    void DrawEllipseOutline(KxGraphicsContext* ctx, int32_t x, int32_t y, uint32_t colour, int32_t w, int32_t h,
                            int32_t thickness) override;
    void FillEllipse(KxGraphicsContext* ctx, int32_t x, int32_t y, uint32_t colour, int32_t w, int32_t h) override;
    void DrawLine(KxGraphicsContext* ctx, int32_t x1, int32_t y1, uint32_t colour, int32_t x2, int32_t y2,
                  int32_t thickness) override;
    void DrawCurve(KxGraphicsContext* ctx, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3,
                   uint32_t colour, int32_t thickness) override;
    void FillPath(KxGraphicsContext* ctx, int32_t x, int32_t y, const KxPathSegment* segments, int32_t count,
                  uint32_t colour) override;
    void StrokePath(KxGraphicsContext* ctx, int32_t x, int32_t y, const KxPathSegment* segments, int32_t count,
                    uint32_t colour) override;
    void DrawPixel(KxGraphicsContext* ctx, int32_t x, int32_t y, uint32_t colour) override;
    void Reserved1(KxGraphicsContext* ctx, int32_t x, int32_t y, uint32_t colour, int32_t a, int32_t b, int32_t c,
                   int32_t d) override;
    void FillTriangle(KxGraphicsContext* ctx, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3,
                      uint32_t colour) override;
    // The host component's size; 0, 0 without one.
    void GetSize(KxPoint& size) const override;
    bool HostHasKeyboardFocus() const override;

    // The context's juce::Graphics (null for a context without a target).
    static juce::Graphics* GraphicsOf(KxGraphicsContext* ctx);
    // Sets the colour word's RGB and opacity on g.
    static void ApplyColour(juce::Graphics& g, uint32_t colour);

protected:
    void OnEventQueued() override;

private:
    juce::Component* m_component = nullptr;
    juce::AsyncUpdater* m_waker = nullptr;  // guarded by the event lock
};
