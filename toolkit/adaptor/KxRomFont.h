#pragma once
#include <cstdint>
#include <string>

#include "base/KxElementList.h"
#include "toolkit/adaptor/KxFont.h"
#include "toolkit/adaptor/KxImage.h"
#include "toolkit/adaptor/KxRomFontMetrics.h"

// The bitmap font used when the platform makes no font: glyphs are parts of
// a strip image, placed by a metrics text, both read through the file system
// by fixed paths (no skin resolution). Colours other than white draw from a
// tinted copy of the strip, kept per colour. JUCE message thread.
class KxRomFont : public KxFont
{
public:
    // The strip image and metrics text of size %d: kPathStem + ".png" / ".txt".
    static constexpr const char* kPathStem = "lib/gui/2d/font/fonts/sans_%d";
    static constexpr int32_t kMinFileSize = 8;
    static constexpr int32_t kMaxFileSize = 24;
    static constexpr int32_t kOversizeFileSize = 18;

    KxRomFont() = default;
    ~KxRomFont() override;

    using KxFont::Init;
    // Reads the metrics and loads the strip of the file size chosen for size;
    // true when the strip loaded and the line height is above 0.
    bool Init(KxGuiAdaptor* adaptor, int32_t size) override;
    void Rescale(float) override {}
    int32_t DrawTextN(KxGraphicsContext* ctx, KxHostSurface* surface, int32_t x, int32_t y, const char* text,
                      int32_t count, uint32_t colour) override;
    int32_t GetHeight() override { return m_metrics.lineHeight; }
    int32_t FitChars(const char* text, int32_t width) override;
    int32_t TextWidth(const char* text) override { return TextWidthN(text, 0x7FFFFFFF); }
    int32_t TextWidthN(const char* text, int32_t count) override;
    virtual const char* GetImagePath() const { return m_imagePath.c_str(); }

    // Below 8: 8; 8-24 as asked; above 24: 18.
    static int32_t FileSizeFor(int32_t size);
    // The strip or metrics path of a file size ("png" or "txt").
    static std::string PathFor(int32_t fileSize, const char* extension);

    // Selects the image for a colour (transparency ignored): the strip for
    // white, else a tinted copy, made once per colour. Keeps the previous
    // image when a copy cannot be made.
    void SelectColour(uint32_t colour);
    KxImage* GetCurrentImage() const { return m_current; }
    int32_t GetTintedCount() { return m_tinted.Count(); }
    const KxRomFontMetrics& GetMetrics() const { return m_metrics; }
    const char* GetMetricsPath() const { return m_metricsPath.c_str(); }

private:
    // Advance of the character at p and its byte length.
    int32_t Advance(const char* p, int* bytes) const;

    std::string m_imagePath;
    std::string m_metricsPath;
    KxImage* m_base = nullptr;
    TKxElementList<KxImage_ByColour> m_tinted{false};
    KxImage* m_current = nullptr;
    uint32_t m_colour = 0xFFFFFF;
    KxRomFontMetrics m_metrics = {};
};
