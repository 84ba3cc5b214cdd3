// Image decoding of skin and content-pack files (PNG, JPEG, GIF) on arbitrary
// bytes: damaged data gives no image, a decoded image keeps within the pixel
// bound.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "toolkit/core/KxToolkitLimits.h"
#include "toolkit/juce/KxImageDecode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An exact-size copy, so reading past the end is caught by the sanitizer.
    std::vector<uint8_t> bytes(data, data + size);
    const juce::Image image = KxDecodeImage(bytes.data(), bytes.size());
    if (image.isValid())
    {
        const int64_t pixels = int64_t(image.getWidth()) * image.getHeight();
        if (pixels <= 0 || pixels > kKxMaxImagePixels) abort();
        (void)image.getPixelAt(image.getWidth() - 1, image.getHeight() - 1);
    }
    return 0;
}
