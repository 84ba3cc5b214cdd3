/*
 * Allocates a juce::Graphics on the image, hands it to the base as the target and deletes it on
 * destruction.
 */
#include "toolkit/juce/KxGraphicsContext_JuceImage.h"

KxGraphicsContext_JuceImage::KxGraphicsContext_JuceImage(KxHostSurface* surface, juce::Image& image)
    : KxGraphicsContext(new juce::Graphics(image), surface, image.getWidth(), image.getHeight())
{
}

KxGraphicsContext_JuceImage::~KxGraphicsContext_JuceImage() { delete static_cast<juce::Graphics*>(m_target); }
