/*
 * Backs a drawable bitmap with a juce::Image, which one context draws into and DrawTo copies to
 * another. A width or height of 0 or less leaves the image invalid, and nothing is drawn.
 */
#include "toolkit/juce/KxDrawableBitmap_Juce.h"

#include "toolkit/juce/KxGraphicsContext_JuceImage.h"
#include "toolkit/juce/KxHostSurface_Juce.h"

KxDrawableBitmap_Juce::KxDrawableBitmap_Juce(KxHostSurface* surface, int32_t width, int32_t height, bool withAlpha)
    : KxDrawableBitmap(surface, width, height)
{
    if (width > 0 && height > 0)
        m_image = juce::Image(withAlpha ? juce::Image::ARGB : juce::Image::RGB, width, height, true);
}

KxGraphicsContext* KxDrawableBitmap_Juce::CreateGraphicsContext()
{
    // The caller must expect null for an invalid image.
    return m_image.isValid() ? new KxGraphicsContext_JuceImage(m_surface, m_image) : nullptr;
}

void KxDrawableBitmap_Juce::DrawTo(KxGraphicsContext* target, int32_t x, int32_t y, int32_t w, int32_t h, int32_t sx,
                                   int32_t sy, int32_t sw, int32_t sh, float alpha)
{
    juce::Graphics* g = KxHostSurface_Juce::GraphicsOf(target);
    if (!g || !m_image.isValid()) return;
    // Moves x and y from the target's coordinates to those of the JUCE graphics.
    const KxPoint o = AddPoints(target->GetOrigin(), target->GetBaseOffset());
    g->setOpacity(alpha);
    // Scales when w, h differ from sw, sh.
    g->drawImage(m_image, x + o.x, y + o.y, w, h, sx, sy, sw, sh, false);
}
