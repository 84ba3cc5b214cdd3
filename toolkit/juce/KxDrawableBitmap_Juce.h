#pragma once
#include <juce_graphics/juce_graphics.h>

#include "toolkit/adaptor/KxDrawableBitmap.h"

// An off-screen juce::Image, cleared at creation: ARGB with alpha, else RGB.
class KxDrawableBitmap_Juce : public KxDrawableBitmap
{
public:
    KxDrawableBitmap_Juce(KxHostSurface* surface, int32_t width, int32_t height, bool withAlpha);
    ~KxDrawableBitmap_Juce() override = default;

    // Null for an empty bitmap.
    KxGraphicsContext* CreateGraphicsContext() override;
    void DrawTo(KxGraphicsContext* target, int32_t x, int32_t y, int32_t w, int32_t h, int32_t sx, int32_t sy,
                int32_t sw, int32_t sh, float alpha) override;

    juce::Image& GetJuceImage() { return m_image; }

private:
    juce::Image m_image;
};
