/*
 * Turns resource paths and font sizes into shared images and fonts, and skin or user paths into
 * file names and file contents. An image request goes through the cache, then the generic skin,
 * then the resolved path, and each candidate name ends in the platform's LoadImageFile. The caches
 * keep plain pointers without references, so a last release has to take its entry out under the
 * list's lock before the object is deleted. Init comes first: path resolution depends on the
 * context, separators and user folder it stores.
 */
#include "toolkit/adaptor/KxGuiAdaptor.h"

#include <chrono>
#include <cstring>
#include <new>
#include <thread>

#include "base/KxContext.h"
#include "base/KxFileSystem.h"
#include "base/KxSafePath.h"
#include "toolkit/adaptor/KxDrawableBitmap.h"
#include "toolkit/adaptor/KxFont.h"
#include "toolkit/adaptor/KxImage.h"
#include "toolkit/adaptor/KxRomFont.h"
#include "toolkit/adaptor/KxSkin.h"
#include "toolkit/core/KxHostSurface.h"
#include "toolkit/core/KxToolkitLimits.h"

namespace
{
// A text shorter than the prefix compares unequal, since compare stops at its end.
bool StartsWith(const std::string& s, const char* prefix) { return s.compare(0, std::strlen(prefix), prefix) == 0; }

void ReplaceAll(std::string& s, const std::string& find, const std::string& with)
{
    // The search resumes behind the inserted text, so a replacement that contains the searched
    // text is not replaced again.
    for (size_t at = s.find(find); at != std::string::npos; at = s.find(find, at + with.size()))
        s.replace(at, find.size(), with);
}

// Matches without a separator too, so that ResolvePath refuses "<user>x" instead of taking it for
// a skin path.
bool IsUserPath(const char* path) { return std::strncmp(path, "<user>", 6) == 0; }
} // namespace

KxGuiAdaptor::KxGuiAdaptor() = default;

KxGuiAdaptor::~KxGuiAdaptor()
{
    // What is left in the caches has no user any more.
    m_fonts.SetOwnsElements(false);
    m_images.SetOwnsElements(false);
    for (;;)
    {
        KxFont* font = m_fonts.RemoveLast();
        if (!font) break;
        font->Orphan();
        // Deleting ignores the reference count, so users must have let go of their fonts before
        // the adaptor is destroyed.
        delete font;
    }
    for (;;)
    {
        KxImage* image = m_images.RemoveLast();
        if (!image) break;
        image->Orphan();
        delete image;
    }
}

bool KxGuiAdaptor::Init(KxContext* context, const char* userFolder, const char* separator)
{
    if (!KxBase::Init()) return false;
    m_fonts.SetOwnsElements(false);
    m_images.SetOwnsElements(false);
    m_context = context;
    m_native = (separator && separator[0]) ? separator[0] : '/';
    m_foreign = m_native == '/' ? '\\' : '/';
    m_separator.assign(1, m_native);
    m_userFolder = userFolder ? userFolder : "";
    // "/home/u" becomes "/home/u/"; an empty folder stays empty, which makes ResolvePath refuse
    // "<user>/" paths.
    if (!m_userFolder.empty() && m_userFolder.back() != m_native) m_userFolder += m_separator;
    return true;
}

// With these base versions every image load fails and GetFont falls back to the bitmap font.
KxHostSurface* KxGuiAdaptor::CreateSurface(void*) { return nullptr; }
KxImage* KxGuiAdaptor::CreateImageFromMemory(const void*, int32_t) { return nullptr; }
KxDrawableBitmap* KxGuiAdaptor::CreateDrawableBitmap(int32_t, int32_t, bool) { return nullptr; }
KxImage* KxGuiAdaptor::LoadImageFile(const char*) { return nullptr; }
KxFont* KxGuiAdaptor::CreatePlatformFont(int32_t) { return nullptr; }

void KxGuiAdaptor::Sleep(int32_t milliseconds)
{
    if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void KxGuiAdaptor::AppendNative(std::string& out, const char* rest) const
{
    for (const char* p = rest; *p; ++p) out += (*p == m_foreign) ? m_native : *p;
}

bool KxGuiAdaptor::ResolvePath(const char* path, std::string& out, bool asIs) const
{
    if (!path) return false;
    KxSkin* skin = m_context ? m_context->GetSkin() : nullptr;
    // A registered skin that has chosen no folder yet adds nothing (not a bare "/").
    const std::string skinFolder = skin ? skin->GetFolder() : std::string();
    // Built apart from out, so that a refusal at any point leaves out as it was.
    std::string r;
    if (std::strncmp(path, "[skin]/", 7) == 0 || std::strncmp(path, "<skin>/", 7) == 0)
    {
        if (!skinFolder.empty()) AppendNative(r, (skinFolder + "/").c_str());
        AppendNative(r, path + 7);
    }
    else if (IsUserPath(path))
    {
        // Content packs write these: the rest must stay inside the user folder.
        if (path[6] != '/' && path[6] != '\\') return false;
        const char* rest = path + 7;
        // Checked before anything is joined; without a user folder the rest would resolve against
        // some other place.
        if (m_userFolder.empty() || !KxIsSafeRelativeName(rest)) return false;
        AppendNative(r, m_userFolder.c_str());
        const char* start = rest;
        bool first = true;
        // Copies the name part by part, dropping empty and "." parts: "a//b" gives "a/b" with '/'
        // as native. The terminating null ends a part as well, so the last one is not lost.
        for (const char* p = rest;; ++p)
        {
            if (*p != 0 && *p != '/' && *p != '\\') continue;
            const size_t len = static_cast<size_t>(p - start);
            if (len > 0 && !(len == 1 && start[0] == '.'))
            {
                // The user folder already ends with a separator, so the first part gets none.
                if (!first) r += m_native;
                r.append(start, len);
                first = false;
            }
            if (*p == 0) break;
            start = p + 1;
        }
    }
    else if (asIs)
    {
        // Taken literally: no skin folder in front and no separators changed.
        r = path;
    }
    else
    {
        if (!skinFolder.empty()) AppendNative(r, (skinFolder + "/").c_str());
        AppendNative(r, path);
    }
    // Measured on the finished path, because the folder in front can push a short name over the
    // limit.
    if (r.size() > static_cast<size_t>(kKxMaxResourcePath)) return false;
    out = r;
    return true;
}

KxImage* KxGuiAdaptor::LoadSkinImage(const char* path, bool asIs)
{
    if (!path || std::strlen(path) > static_cast<size_t>(kKxMaxResourcePath)) return nullptr;
    std::string p = path;
    // One spelling from here on, so the prefix tests below need only "[skin]".
    ReplaceAll(p, "<skin>", "[skin]");
    const std::string generic = kGenericSkinFolder;
    auto attempt = [&](const std::string& file) -> KxImage* {
        if (file.size() > static_cast<size_t>(kKxMaxResourcePath)) return nullptr;
        return LoadImageFile(file.c_str());
    };
    KxImage* image = nullptr;
    // "[skin]/generic/a.png" is tried as a.png directly in the generic folder; the next step alone
    // would look for generic/generic/a.png.
    if (StartsWith(p, "[skin]/generic/"))
    {
        std::string q = p;
        ReplaceAll(q, "[skin]/generic/", generic + "/");
        if ((image = attempt(q))) return image;
    }
    if (StartsWith(p, "[skin]/"))
    {
        // The built-in generic skin is tried before the current skin.
        if ((image = attempt(generic + p.substr(6)))) return image;
        // Last part only: "[skin]/x/a.png" is tried as x/a.png above and as a.png here. The prefix
        // guarantees that rfind finds a slash.
        if ((image = attempt(generic + p.substr(p.rfind('/'))))) return image;
    }
    std::string resolved;
    if (ResolvePath(p.c_str(), resolved, asIs) && (image = attempt(resolved))) return image;
    return nullptr;
}

KxImage* KxGuiAdaptor::GetImage(const char* path, bool asIs)
{
    if (!path) return nullptr;
    m_images.Lock();
    TKxElementListIterator<KxImage> it(m_images);
    while (KxImage* image = it.Next())
    {
        // The request's text is the key, so "<skin>/a.png" and "[skin]/a.png" are cached apart.
        if (std::strcmp(image->GetKey(), path) == 0)
        {
            // The reference is taken under the lock, so a last release elsewhere cannot remove the
            // image between match and AddRef.
            image->AddRef();
            m_images.Unlock();
            return image;
        }
    }
    m_images.Unlock();
    KxImage* image = LoadSkinImage(path, asIs);
    if (!image) return nullptr;
    image->MarkCached(path);
    if (m_images.Insert(image) != 0) image->Orphan();  // no node: an uncached image still works
    return image;
}

void KxGuiAdaptor::ForgetImage(KxImage* image)
{
    if (!image) return;
    if (m_images.Remove(image)) image->Orphan();
    else image->Release();
}

void KxGuiAdaptor::ForgetFont(KxFont* font)
{
    if (!font) return;
    // The cache holds no reference, so removal leaves the count alone. Orphan clears the cached
    // flag, and later releases bypass the cache.
    if (m_fonts.Remove(font)) font->Orphan();
    else font->Release();
}

bool KxGuiAdaptor::ForgetFontIfLast(KxFont* font)
{
    m_fonts.Lock();
    // Count and removal share one lock with the lookup in GetFont. Otherwise a lookup could hand
    // out the font after the count was read as 1, just before its deletion.
    const bool last = font->GetState() == 1 && m_fonts.Remove(font);
    m_fonts.Unlock();
    return last;
}

bool KxGuiAdaptor::ForgetImageIfLast(KxImage* image)
{
    m_images.Lock();
    const bool last = image->GetState() == 1 && m_images.Remove(image);
    m_images.Unlock();
    return last;
}

KxFont* KxGuiAdaptor::GetFont(int32_t size, bool cached)
{
    // Widened first, because negating INT32_MIN does not fit in 32 bits.
    int64_t s = size < 0 ? -int64_t(size) : int64_t(size);
    // -12 gives 12, 1012 gives 12, 1000 stays 1000, and 1005 gives 5, which is then raised to 10.
    if (s > 1000) s -= 1000;
    if (s < 10) s = 10;
    if (s > INT32_MAX) s = INT32_MAX;
    const int32_t wanted = static_cast<int32_t>(s);
    if (cached)
    {
        m_fonts.Lock();
        TKxElementListIterator<KxFont> it(m_fonts);
        while (KxFont* font = it.Next())
        {
            if (font->GetSize() == wanted)
            {
                font->AddRef();
                m_fonts.Unlock();
                return font;
            }
        }
        m_fonts.Unlock();
    }
    KxFont* font = CreatePlatformFont(wanted);
    if (!font)
    {
        KxRomFont* rom = new (std::nothrow) KxRomFont();
        if (!rom) return nullptr;
        if (!rom->Init(this, wanted))
        {
            // Not marked as cached yet, so this release does not go through the cache.
            rom->Release();
            return nullptr;
        }
        font = rom;
    }
    if (cached)
    {
        font->MarkCached();
        // Without a list node the font still works, but it is not shared and its release skips the
        // cache.
        if (m_fonts.Insert(font) != 0) font->Orphan();
    }
    return font;
}

// A null font asks for size 0, which GetFont raises to 10.
KxFont* KxGuiAdaptor::GetFontLike(KxFont* font, bool cached) { return GetFont(font ? font->GetSize() : 0, cached); }

bool KxGuiAdaptor::ReplaceImage(const char* path, KxImage** holder, bool asIs)
{
    if (!holder) return false;
    // The old image goes before the new one is fetched, so a failed load leaves the holder null.
    if (*holder) (*holder)->Release();
    *holder = GetImage(path, asIs);
    return *holder != nullptr;
}

unsigned char* KxGuiAdaptor::ReadSkinFile(const char* path, int32_t* size, int32_t maxBytes)
{
    KxFileSystem* fs = m_context ? m_context->GetFileSystem() : nullptr;
    if (!fs || !path) return nullptr;
    std::string resolved;
    if (ResolvePath(path, resolved, false))
        if (unsigned char* data = fs->ReadFile(resolved.c_str(), size, true, maxBytes)) return data;
    // A refused user path is not read some other way.
    if (IsUserPath(path)) return nullptr;
    // With skin folder "s", "a.txt" is read as "s/a.txt" first and as "a.txt" here.
    return fs->ReadFile(path, size, true, maxBytes);
}

void* KxGuiAdaptor::FindContextObject(const char* name)
{
    // Looked up afresh on each call, so no pointer to a block is kept here.
    KxNda* block = (m_context && name) ? m_context->FindNda(name) : nullptr;
    return block ? block->GetData() : nullptr;
}

int32_t KxGuiAdaptor::GetCachedFontCount() { return m_fonts.Count(); }
int32_t KxGuiAdaptor::GetCachedImageCount() { return m_images.Count(); }
