#pragma once
#include <cstdint>
#include <string>

#include "base/KxBase.h"
#include "base/KxString.h"
#include "toolkit/core/KxGraphics.h"

class KxGraphicsContext;
class KxGuiAdaptor;

// The abstract loaded image with pixel access; a platform image decodes it.
// Pixel words are ARGB with the opacity in the top byte (255 opaque), not
// colour words. Shared through the adaptor's image cache like fonts: the
// last release of a cached image leaves the cache and deletes it under the
// surface's tree lock. JUCE message thread.
class KxImage : public KxBase
{
public:
    KxImage() = default;
    ~KxImage() override = default;

    // A cached image at one reference leaves the adaptor's cache first.
    void Release() override;
    // Platform: decode an encoded image held in memory. The base stores the adaptor.
    virtual bool InitFromMemory(KxGuiAdaptor* adaptor, const void* data, int32_t size);
    // Platform: read the file through the context's file system and decode it.
    // The base stores adaptor and source path.
    virtual bool LoadFile(KxGuiAdaptor* adaptor, const char* path);
    using KxBase::Init;
    virtual bool Init(KxGuiAdaptor* adaptor);
    virtual const char* GetKey() const { return m_key.GetText(); }
    virtual const char* GetSourcePath() const { return m_sourcePath.GetText(); }
    // Platform: a new drawing object on the image, owned by the caller.
    virtual void* CreateGraphics() { return nullptr; }
    virtual void DeleteGraphics(void*) {}
    // 0 without an image.
    virtual int32_t GetWidth() const { return 0; }
    virtual int32_t GetHeight() const { return 0; }
    virtual uint32_t GetPixel(int32_t, int32_t) const { return 0; }
    virtual void SetPixel(int32_t, int32_t, uint32_t) {}

    KxPoint GetSize() const { return {GetWidth(), GetHeight()}; }
    void MarkCached(const char* key);
    bool IsCached() const { return m_cached; }
    KxGuiAdaptor* GetGuiAdaptor() const { return m_adaptor; }
    void Orphan() { m_adaptor = nullptr; m_cached = false; }

    // Ignores f below 0 or from 0.8 on; 0 clears the inset; else stores it.
    void SetImageInsetFraction(float fraction);
    float GetInsetFraction() const { return m_inset; }
    bool IsInsetOn() const { return m_insetOn; }
    // Fitted into the rectangle, shrunk by trunc(h × inset) on every side
    // when the inset is on.
    void DrawFittedWithInset(KxGraphicsContext* ctx, int32_t x, int32_t y, int32_t w, int32_t h, float alpha,
                             bool byHeight);

protected:
    KxString m_key;
    KxString m_sourcePath;
    bool m_cached = false;
    KxGuiAdaptor* m_adaptor = nullptr;
    float m_inset = 0.0f;
    bool m_insetOn = false;
};

// A tinted copy of a bitmap font's strip, kept by the font.
class KxImage_ByColour
{
public:
    KxImage_ByColour(uint32_t colour, KxImage* image) : m_colour(colour & 0xFFFFFF), m_image(image) {}
    virtual ~KxImage_ByColour();
    KxImage_ByColour(const KxImage_ByColour&) = delete;
    KxImage_ByColour& operator=(const KxImage_ByColour&) = delete;

    uint32_t GetColour() const { return m_colour; }
    KxImage* GetImage() const { return m_image; }

private:
    uint32_t m_colour;
    KxImage* m_image;
};
