#pragma once
#include <cstdint>

#include "toolkit/core/KxGraphics.h"

class KxSkin;
class KxWidget;

// What the control gadgets read from the current skin (the context object
// "skinclass") and the helpers they share. JUCE message thread.

// Skin metric numbers the controls read.
enum : int32_t
{
    kKxMetricFocusSet = 2,      // 1 when the skin gives a focus colour
    kKxMetricFocusColour = 3,   // "focusc"
    kKxMetricSliderIndent = 23, // "sliderindent"
    kKxMetricSliderKnobW = 25,  // "sliderkw"
    kKxMetricSliderKnobH = 26,  // "sliderkh"
};

constexpr uint32_t kKxDefaultFocusColour = 0xFF0000;

// The registered skin of the widget's context, or null.
KxSkin* KxControlSkin(const KxWidget* widget);
// 0xFF0000, or the skin's metric 3 when its metric 2 is 1.
uint32_t KxControlFocusColour(const KxWidget* widget);
// The skin's metric, with zeroValue standing in for 0 and for no skin.
int32_t KxControlMetric(const KxWidget* widget, int32_t metric, int32_t zeroValue);
// The disabled look: the transparency byte T becomes 255 − trunc(a × (255 − T)).
uint32_t FadeColour(uint32_t colour, float amount);
// The size that scaled control images and popups refer to: the host
// surface's, or, when dialog is given and one of its ancestors fills the
// window, the nearest such ancestor's.
KxPoint KxControlReferenceSize(const KxWidget* widget, const KxWidget* dialog);
// The skin's design size; the reference size when there is no skin or it
// gives no size.
KxPoint KxControlDesignSize(const KxWidget* widget, const KxPoint& reference);
// Draws a 1-pixel outline on every other pixel: odd columns on top, even at
// the bottom, odd rows on the left, even on the right.
class KxGraphicsContext;
void KxDrawDottedOutline(KxGraphicsContext* ctx, int32_t w, int32_t h, uint32_t colour);
