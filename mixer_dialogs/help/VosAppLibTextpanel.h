#pragma once
// VosAppLibTextpanel: a plain widget whose painting and mouse presses are
// supplied as callbacks (the mixer draws a free-form panel with it). Message
// thread.
#include <cstdint>

#include "base/KxString.h"
#include "toolkit/core/KxWidget.h"

class KxContext;
class KxGraphicsContext;
class KxMouseEvent;
class VosAppLibTextpanel;

// (context, graphics, the panel's text, argument).
using VosTextpanelPaintFn = void (*)(KxContext* context, KxGraphicsContext* ctx, const KxString& text, void* argument);
// (context, panel, event with coordinates offset by the panel's position): handled.
using VosTextpanelMouseFn = bool (*)(KxContext* context, VosAppLibTextpanel* panel, KxMouseEvent* event);

class VosAppLibTextpanel : public KxWidget
{
public:
    explicit VosAppLibTextpanel(KxHostSurface* surface) : KxWidget(surface) {}

    // Makes the panel at (x, y, width, height) on the parent at the layer;
    // null when any step fails.
    static VosAppLibTextpanel* Create(KxWidget* parent, int32_t x, int32_t y, int32_t width, int32_t height,
                                      VosTextpanelPaintFn paint, VosTextpanelMouseFn mouse, int32_t layer,
                                      void* argument = nullptr);

    const char* GetName() const override { return "VosAppLibTextpanel"; }
    void Paint(KxGraphicsContext* ctx) override;
    bool OnMouseDown(KxMouseEvent* event) override;
    KxString& GetPanelText() { return m_text; }

private:
    VosTextpanelPaintFn m_paint = nullptr;
    VosTextpanelMouseFn m_mouse = nullptr;
    void* m_argument = nullptr;
    KxString m_text;
};
