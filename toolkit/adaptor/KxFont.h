#pragma once
#include <cstdint>

#include "base/KxBase.h"
#include "toolkit/core/KxGraphics.h"

class KxGraphicsContext;
class KxGuiAdaptor;
class KxHostSurface;

// The abstract font: size, measuring, fitting and drawing of UTF-8 text
// (counts are characters, not bytes). Made by the GUI adaptor and shared
// through its cache: the last release of a cached font leaves the cache and
// deletes it under the surface's tree lock. JUCE message thread.
class KxFont : public KxBase
{
public:
    KxFont() = default;
    ~KxFont() override = default;

    // A cached font at one reference leaves the adaptor's cache first.
    void Release() override;
    using KxBase::Init;
    // KxBase::Init; stores adaptor and size.
    virtual bool Init(KxGuiAdaptor* adaptor, int32_t size);
    virtual void MarkCached() { m_cached = true; }
    virtual bool IsCached() const { return m_cached; }
    virtual int32_t GetSize() const { return m_size; }
    // The platform font re-creates itself at trunc(size × factor) unless cached.
    virtual void Rescale(float factor) = 0;
    // Draws the first count characters with the top-left corner at x, y
    // (already translated); answers the drawn width.
    virtual int32_t DrawTextN(KxGraphicsContext* ctx, KxHostSurface* surface, int32_t x, int32_t y, const char* text,
                              int32_t count, uint32_t colour) = 0;
    int32_t DrawText(KxGraphicsContext* ctx, KxHostSurface* surface, int32_t x, int32_t y, const char* text,
                     uint32_t colour)
    {
        return DrawTextN(ctx, surface, x, y, text, 0x7FFFFFFF, colour);
    }
    virtual int32_t GetHeight() = 0;
    // How many leading characters fit in the width.
    virtual int32_t FitChars(const char* text, int32_t width) = 0;
    virtual int32_t TextWidth(const char* text) = 0;
    virtual int32_t TextWidthN(const char* text, int32_t count) = 0;

    KxPoint GetTextSize(const char* text) { return {TextWidth(text), GetHeight()}; }
    KxPoint GetTextSizeN(const char* text, int32_t count) { return {TextWidthN(text, count), GetHeight()}; }
    int32_t GetLineHeight() { return GetHeight(); }
    KxGuiAdaptor* GetGuiAdaptor() const { return m_adaptor; }
    // The adaptor is going away: the font no longer reports to it.
    void Orphan() { m_adaptor = nullptr; m_cached = false; }

    // UTF-8 characters of a text (0 for null).
    static int32_t CharCount(const char* text);

protected:
    int32_t m_size = 0;
    bool m_cached = false;
    KxGuiAdaptor* m_adaptor = nullptr;
};
