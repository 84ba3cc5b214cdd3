/*
 * Holds one decoded juce::Image, filled from memory or from a file through the same decoder, and
 * gives out its pixels and a graphics on it. An invalid image reports size 0 × 0, so the bounds
 * tests of the pixel methods reject every coordinate.
 */
#include "toolkit/juce/KxImage_Juce.h"

#include "base/KxContext.h"
#include "base/KxMemory.h"
#include "toolkit/adaptor/KxGuiAdaptor.h"
#include "toolkit/juce/KxImageDecode.h"
#include "toolkit/core/KxToolkitLimits.h"

bool KxImage_Juce::InitFromMemory(KxGuiAdaptor* adaptor, const void* data, int32_t size)
{
    KxImage::InitFromMemory(adaptor, data, size);
    // Checked before the cast, since a negative size would become a huge size_t.
    if (!data || size <= 0) return false;
    m_image = KxDecodeImage(data, static_cast<size_t>(size));
    return m_image.isValid();
}

bool KxImage_Juce::LoadFile(KxGuiAdaptor* adaptor, const char* path)
{
    KxImage::LoadFile(adaptor, path);
    KxContext* context = adaptor ? adaptor->GetContext() : nullptr;
    if (!context || !path) return false;
    int32_t size = 0;
    unsigned char* data = context->GetFileSystem()->ReadFile(path, &size, true, kKxMaxImageFileBytes);
    if (!data) return false;
    if (size > 0) m_image = KxDecodeImage(data, static_cast<size_t>(size));
    // The decoder has written the pixels into an image of its own, so the file buffer can go.
    KxFree(data);
    return m_image.isValid();
}

void* KxImage_Juce::CreateGraphics()
{
    return m_image.isValid() ? new juce::Graphics(m_image) : nullptr;
}

// Takes what CreateGraphics gave out; the cast back lets the destructor run.
void KxImage_Juce::DeleteGraphics(void* graphics) { delete static_cast<juce::Graphics*>(graphics); }

uint32_t KxImage_Juce::GetPixel(int32_t x, int32_t y) const
{
    if (x < 0 || y < 0 || x >= GetWidth() || y >= GetHeight()) return 0;
    return m_image.getPixelAt(x, y).getARGB();
}

void KxImage_Juce::SetPixel(int32_t x, int32_t y, uint32_t argb)
{
    if (x < 0 || y < 0 || x >= GetWidth() || y >= GetHeight()) return;
    m_image.setPixelAt(x, y, juce::Colour(argb));
}
