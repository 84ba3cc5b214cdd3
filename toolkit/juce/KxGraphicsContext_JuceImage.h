#pragma once
#include <juce_graphics/juce_graphics.h>

#include "toolkit/core/KxGraphicsContext.h"

// A graphics context drawing into a juce::Image through a juce::Graphics of
// its own; the target size is the image's. The image must outlive it.
class KxGraphicsContext_JuceImage : public KxGraphicsContext
{
public:
    KxGraphicsContext_JuceImage(KxHostSurface* surface, juce::Image& image);
    ~KxGraphicsContext_JuceImage() override;
};
