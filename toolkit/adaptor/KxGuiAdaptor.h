#pragma once
#include <cstdint>
#include <string>

#include "base/KxBase.h"
#include "base/KxElementList.h"
#include "base/KxBaseLimits.h"

class KxContext;
class KxDrawableBitmap;
class KxFont;
class KxHostSurface;
class KxImage;

// The toolkit's platform factory and resource broker, one per host component:
// it creates the surface, images, bitmaps and fonts, keeps the caches of
// shared fonts and images (no references of their own: the last user's
// release removes an entry), resolves "[skin]/", "<skin>/" and "<user>/"
// paths and reads resource files through the context's file system.
// JUCE message thread; the caches have their own locks.
class KxGuiAdaptor : public KxBase
{
public:
    // Out of line: the caches' element types stay incomplete here.
    KxGuiAdaptor();
    // Deletes every font and image still in the caches.
    ~KxGuiAdaptor() override;

    using KxBase::Init;
    // Stores the context, the separators (native = the text's first character,
    // '/' when none) and the user folder, ending with the native separator.
    virtual bool Init(KxContext* context, const char* userFolder, const char* separator);
    // Platform: a new surface on the host component, kept by the adaptor.
    virtual KxHostSurface* CreateSurface(void* hostComponent);
    // A new image by resource path: the built-in generic skin first for
    // "[skin]/" paths, then the resolved path. Null when nothing loads.
    virtual KxImage* LoadSkinImage(const char* path, bool asIs);
    // Platform: a new image decoded from memory, or null.
    virtual KxImage* CreateImageFromMemory(const void* data, int32_t size);
    // Platform: a new off-screen bitmap; the base makes none.
    virtual KxDrawableBitmap* CreateDrawableBitmap(int32_t width, int32_t height, bool withAlpha);
    // The cached image of that exact path with a new reference, else loaded
    // and cached. Null when loading fails (the cache is unchanged).
    virtual KxImage* GetImage(const char* path, bool asIs);
    // Takes the image out of the cache; one that was not cached is released.
    virtual void ForgetImage(KxImage* image);
    virtual void ForgetFont(KxFont* font);
    // Under the cache's lock: takes the font or image out of its cache when
    // the caller holds its only reference (its last release follows).
    bool ForgetFontIfLast(KxFont* font);
    bool ForgetImageIfLast(KxImage* image);
    // Size: made positive, above 1000 less 1000, at least 10. The platform
    // font, else the bitmap font; null when neither can be made.
    virtual KxFont* GetFont(int32_t size, bool cached);
    virtual KxFont* GetFontLike(KxFont* font, bool cached);
    // Blocks the calling thread.
    virtual void Sleep(int32_t milliseconds);

    // Platform: a new image loaded from a file through the file system, or null.
    virtual KxImage* LoadImageFile(const char* path);
    // Platform: a new font of that size, or null (the bitmap font is used then).
    virtual KxFont* CreatePlatformFont(int32_t size);

    // Releases the held image (if any) and holds GetImage (path) instead;
    // true when an image was obtained.
    bool ReplaceImage(const char* path, KxImage** holder, bool asIs);
    // The file path of a resource path. False (out untouched) for a "<user>"
    // path whose rest is not a plain relative name, and for any result longer
    // than kKxMaxResourcePath bytes.
    bool ResolvePath(const char* path, std::string& out, bool asIs) const;
    // The whole file by its resolved path, else by the path unchanged; a
    // KxMalloc buffer for KxFree, or null (also when over maxBytes).
    unsigned char* ReadSkinFile(const char* path, int32_t* size, int32_t maxBytes = kKxDefaultReadBytes);
    // The data of the context's named block, or null.
    void* FindContextObject(const char* name);

    KxContext* GetContext() const { return m_context; }
    KxHostSurface* GetSurface() const { return m_surface; }
    void SetSurface(KxHostSurface* surface) { m_surface = surface; }
    const std::string& GetUserFolder() const { return m_userFolder; }
    char GetNativeSeparator() const { return m_native; }
    char GetForeignSeparator() const { return m_foreign; }
    // Counts for tests and diagnostics.
    int32_t GetCachedFontCount();
    int32_t GetCachedImageCount();

    // The built-in generic skin that "[skin]/" images are looked up in first.
    static constexpr const char* kGenericSkinFolder = "quenvar/brevlin/skins/generic";

protected:
    // Appends rest with its separators made native.
    void AppendNative(std::string& out, const char* rest) const;

    KxHostSurface* m_surface = nullptr;
    KxContext* m_context = nullptr;
    std::string m_userFolder;
    char m_native = '/';
    char m_foreign = '\\';
    std::string m_separator = "/";
    TKxElementList<KxFont> m_fonts;
    TKxElementList<KxImage> m_images;
};
