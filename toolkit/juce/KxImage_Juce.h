#pragma once
#include <juce_graphics/juce_graphics.h>

#include "toolkit/adaptor/KxImage.h"

// An image decoded by JUCE's image formats. JUCE message thread.
class KxImage_Juce : public KxImage
{
public:
    KxImage_Juce() = default;
    ~KxImage_Juce() override = default;

    // True when the bytes decode to an image.
    bool InitFromMemory(KxGuiAdaptor* adaptor, const void* data, int32_t size) override;
    // Reads the whole file through the context's file system and decodes it.
    bool LoadFile(KxGuiAdaptor* adaptor, const char* path) override;
    void* CreateGraphics() override;
    void DeleteGraphics(void* graphics) override;
    int32_t GetWidth() const override { return m_image.isValid() ? m_image.getWidth() : 0; }
    int32_t GetHeight() const override { return m_image.isValid() ? m_image.getHeight() : 0; }
    // ARGB; 0 outside the image.
    uint32_t GetPixel(int32_t x, int32_t y) const override;
    void SetPixel(int32_t x, int32_t y, uint32_t argb) override;

    const juce::Image& GetJuceImage() const { return m_image; }
    juce::Image& GetJuceImage() { return m_image; }

private:
    juce::Image m_image;
};
