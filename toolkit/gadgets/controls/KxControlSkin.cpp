/*
 * Answers the controls' questions to the current skin and holds the fading, sizing and outline
 * helpers they share. Skin queries go through KxControlSkin, which returns null as soon as the
 * widget, its context or the registered skin is missing, so each caller has a fallback value. The
 * skin is looked up again on each call and not kept here.
 */
#include "toolkit/gadgets/controls/KxControlSkin.h"

#include <cmath>

#include "base/KxContext.h"
#include "base/KxToolkitServices.h"
#include "toolkit/adaptor/KxSkin.h"
#include "toolkit/core/KxGraphicsContext.h"
#include "toolkit/core/KxHostSurface.h"
#include "toolkit/core/KxWidget.h"

KxSkin* KxControlSkin(const KxWidget* widget)
{
    KxContext* context = widget ? widget->GetContext() : nullptr;
    return context ? static_cast<KxSkin*>(context->FindNdaData(kKxSkinNdaName)) : nullptr;
}

uint32_t KxControlFocusColour(const KxWidget* widget)
{
    KxSkin* skin = KxControlSkin(widget);
    if (skin && skin->GetValue(kKxMetricFocusSet) == 1) return static_cast<uint32_t>(skin->GetValue(kKxMetricFocusColour));
    return kKxDefaultFocusColour;
}

int32_t KxControlMetric(const KxWidget* widget, int32_t metric, int32_t zeroValue)
{
    KxSkin* skin = KxControlSkin(widget);
    const int32_t value = skin ? skin->GetValue(metric) : 0;
    return value == 0 ? zeroValue : value;
}

uint32_t FadeColour(uint32_t colour, float amount)
{
    const uint32_t t = ColourTransparency(colour);
    // An opaque colour (T = 0) at amount 0.5 gives 255 - trunc(127.5) = 128; amount 1 leaves T
    // unchanged.
    float faded = 255.0f - std::trunc(amount * static_cast<float>(255 - t));
    // An amount above 1 can go below zero, and converting a negative float to unsigned is
    // undefined, so the clamp must precede the cast.
    if (faded < 0.0f) faded = 0.0f;
    if (faded > 255.0f) faded = 255.0f;
    return ColourSetTransparency(colour, static_cast<uint32_t>(faded));
}

KxPoint KxControlReferenceSize(const KxWidget* widget, const KxWidget* dialog)
{
    if (dialog)
        for (const KxWidget* w = dialog->GetRealParent(); w; w = w->GetRealParent())
            if (w->FillsWindow()) return w->GetSize();
    return widget ? widget->GetSurfaceSize() : KxPoint{0, 0};
}

KxPoint KxControlDesignSize(const KxWidget* widget, const KxPoint& reference)
{
    KxSkin* skin = KxControlSkin(widget);
    if (!skin) return reference;
    const int32_t w = skin->GetScreenWidth();
    const int32_t h = skin->GetScreenHeight();
    // Width and height fall back as a pair, so a skin size is not mixed with a reference size.
    if (w <= 0 || h <= 0) return reference;
    return {w, h};
}

void KxDrawDottedOutline(KxGraphicsContext* ctx, int32_t w, int32_t h, uint32_t colour)
{
    for (int32_t x = 1; x < w; x += 2) ctx->DrawPixel(x, 0, colour);
    for (int32_t x = 0; x < w; x += 2) ctx->DrawPixel(x, h - 1, colour);
    for (int32_t y = 1; y < h; y += 2) ctx->DrawPixel(0, y, colour);
    for (int32_t y = 0; y < h; y += 2) ctx->DrawPixel(w - 1, y, colour);
}
