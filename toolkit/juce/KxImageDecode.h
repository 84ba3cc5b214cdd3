#pragma once
#include <cstddef>

#include <juce_graphics/juce_graphics.h>

// Decodes an encoded image held in memory. PNG and JPEG go through the
// system libraries with error handling of our own (this JUCE's de-bundled
// loaders do not survive a damaged file); GIF goes to JUCE's own decoder.
// An invalid image for damaged data, other formats, and images of more than
// kKxMaxImagePixels pixels. Any thread.
juce::Image KxDecodeImage(const void* data, size_t size);
