#pragma once
#include <juce_graphics/juce_graphics.h>

#include "toolkit/adaptor/KxFont.h"

// A platform font: the programs' typeface once chosen (KxUiTypeface.h),
// else JUCE's default, plain, at the font's pixel
// height. JUCE message thread.
class KxFont_Juce : public KxFont
{
public:
    KxFont_Juce() = default;
    ~KxFont_Juce() override = default;

    using KxFont::Init;
    // Height |size| (less 1000 above 1000); false when no font results.
    bool Init(KxGuiAdaptor* adaptor, int32_t size) override;
    // Unless cached: a font of height trunc(size × factor); the size stays.
    void Rescale(float factor) override;
    // Top at y, baseline at y + trunc(height − descent); the drawn width.
    int32_t DrawTextN(KxGraphicsContext* ctx, KxHostSurface* surface, int32_t x, int32_t y, const char* text,
                      int32_t count, uint32_t colour) override;
    int32_t GetHeight() override { return static_cast<int32_t>(m_font.getHeight()); }
    // The most leading characters whose width fits, 0 when not even one does.
    int32_t FitChars(const char* text, int32_t width) override;
    int32_t TextWidth(const char* text) override;
    int32_t TextWidthN(const char* text, int32_t count) override;

    const juce::Font& GetJuceFont() const { return m_font; }

private:
    juce::Font m_font;
};
