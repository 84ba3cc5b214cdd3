#pragma once
#include <cstdint>

#include "toolkit/core/KxWidget.h"

// The see-through layer under a popup slider: it draws nothing, keeps the
// popup's background colour, and a press on it (anywhere outside the popup)
// releases it, and the popup slider, its child, with it. JUCE message thread.
class MySliderUnderlay : public KxWidget
{
public:
    MySliderUnderlay(KxHostSurface* surface, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour);

    // Constructed, placed and sized; null when that fails.
    static MySliderUnderlay* Create(KxHostSurface* surface, int32_t x, int32_t y, int32_t w, int32_t h,
                                    uint32_t colour);

    void Paint(KxGraphicsContext*) override {}
    // Releases the underlay and asks for a repaint; the press is not handled,
    // so it goes on to what lies beneath.
    bool OnMouseDown(KxMouseEvent* event) override;
    void SetColour(uint32_t colour);
    uint32_t GetColour() const { return m_colour; }

private:
    KxRect m_band;
    uint32_t m_colour;
};
