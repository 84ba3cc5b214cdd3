#pragma once
#include <cstddef>

#include <juce_graphics/juce_graphics.h>

// Decodes an encoded image held in memory. PNG and JPEG go through the
// system libraries with error handling of our own (this JUCE's de-bundled
// loaders do not survive a damaged file). An invalid image for damaged
// data, for every other format (GIF included: JUCE's decoder does not
// survive hostile data either) and for images of more than
// kKxMaxImagePixels pixels. Any thread.
juce::Image KxDecodeImage(const void* data, size_t size);
