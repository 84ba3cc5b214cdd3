/*
 * Lets toolkit tests run without a window, font engine or image decoder. Text files passed to
 * Mount are zipped and mounted in the context's file system; FakeAdaptor then builds a FakeImage
 * whose size is parsed from such a file. Drawing through a KxGraphicsContext ends in
 * RecordingSurface, which keeps each call for the test to compare. Images, fonts, surfaces and the
 * adaptor are reference counted: a test calls Release on what it received, and does so before the
 * fixture goes away.
 */
#pragma once
// A recording surface, fake images and an adaptor that loads them, over a
// real context whose home is a temporary folder and whose files come from
// one in-memory archive.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/KxContext.h"
#include "base/KxFileSystem.h"
#include "base/KxMemory.h"
#include "tests/base/ZipTestUtil.h"
#include "tests/common/TempFolder.h"
#include "base/KxUtf8.h"
#include "toolkit/adaptor/KxDrawableBitmap.h"
#include "toolkit/adaptor/KxFont.h"
#include "toolkit/adaptor/KxGuiAdaptor.h"
#include "toolkit/adaptor/KxImage.h"
#include "toolkit/adaptor/KxSkin.h"
#include "toolkit/core/KxGraphicsContext.h"
#include "toolkit/core/KxHostSurface.h"

// One drawing call as the surface received it.
struct DrawCall
{
    // Calls() matches this name exactly, so a misspelt name in a test gives an empty result rather
    // than an error.
    std::string op;
    std::vector<int64_t> v;  // coordinates and sizes in argument order
    uint32_t colour = 0;
    // Passed on by the two image operations; the other operations leave it at 1.
    float alpha = 1.0f;
    // Borrowed: the record takes no reference, so after the image's release the pointer must not
    // be followed.
    KxImage* image = nullptr;
};

// Coordinates are kept as they arrive, after the graphics context has added its origin: with
// origin (100, 50), text drawn at (1, 2) is recorded at (101, 52). Made with new and ended with
// Release.
class RecordingSurface : public KxHostSurface
{
public:
    // Init runs here without an adaptor, so the surface can be used straight after new; a test
    // that needs an adaptor calls Init again with it.
    RecordingSurface(int32_t w = 640, int32_t h = 480) : m_w(w), m_h(h) { Init(nullptr); }

    void PushClip(KxGraphicsContext*, int32_t x, int32_t y, int32_t w, int32_t h) override { Add("clip", {x, y, w, h}); }
    void PopClip(KxGraphicsContext*) override { Add("unclip", {}); }
    // The destination rectangle is v[0] to v[3] and the source rectangle v[4] to v[7].
    void DrawImagePart(KxGraphicsContext*, KxImage* image, int32_t dx, int32_t dy, int32_t dw, int32_t dh, int32_t sx,
                       int32_t sy, int32_t sw, int32_t sh, float alpha) override
    {
        Add("imagepart", {dx, dy, dw, dh, sx, sy, sw, sh}, 0, alpha, image);
    }
    void DrawImage(KxGraphicsContext*, KxImage* image, int32_t x, int32_t y, int32_t w, int32_t h, float alpha) override
    {
        Add("image", {x, y, w, h}, 0, alpha, image);
    }
    // The colour stands between position and size in the signature but is recorded in its own
    // field, so v holds x, y, w, h, t without a gap.
    void DrawRectOutline(KxGraphicsContext*, int32_t x, int32_t y, uint32_t c, int32_t w, int32_t h, int32_t t) override
    {
        Add("rect", {x, y, w, h, t}, c);
    }
    void FillRect(KxGraphicsContext*, int32_t x, int32_t y, uint32_t c, int32_t w, int32_t h) override
    {
        Add("fillrect", {x, y, w, h}, c);
    }
    void DrawEllipseOutline(KxGraphicsContext*, int32_t x, int32_t y, uint32_t c, int32_t w, int32_t h, int32_t t) override
    {
        Add("ellipse", {x, y, w, h, t}, c);
    }
    void FillEllipse(KxGraphicsContext*, int32_t x, int32_t y, uint32_t c, int32_t w, int32_t h) override
    {
        Add("fillellipse", {x, y, w, h}, c);
    }
    void DrawLine(KxGraphicsContext*, int32_t x1, int32_t y1, uint32_t c, int32_t x2, int32_t y2, int32_t t) override
    {
        Add("line", {x1, y1, x2, y2, t}, c);
    }
    void DrawCurve(KxGraphicsContext*, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3,
                   uint32_t c, int32_t t) override
    {
        Add("curve", {x1, y1, x2, y2, x3, y3, t}, c);
    }
    // The segments are not kept, just their number, so tests can check where a path was drawn and
    // how long it is but not its points.
    void FillPath(KxGraphicsContext*, int32_t x, int32_t y, const KxPathSegment*, int32_t n, uint32_t c) override
    {
        Add("fillpath", {x, y, n}, c);
    }
    void StrokePath(KxGraphicsContext*, int32_t x, int32_t y, const KxPathSegment*, int32_t n, uint32_t c) override
    {
        Add("strokepath", {x, y, n}, c);
    }
    void DrawPixel(KxGraphicsContext*, int32_t x, int32_t y, uint32_t c) override { Add("pixel", {x, y}, c); }
    void FillTriangle(KxGraphicsContext*, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3,
                      uint32_t c) override
    {
        Add("triangle", {x1, y1, x2, y2, x3, y3}, c);
    }
    void GetSize(KxPoint& size) const override { size = {m_w, m_h}; }
    // The clock is held in 64 bits and cut to 32 here, so a test can cross the wrap:
    // SetTick(0xFFFFFFFF) followed by AdvanceTick(2) reads as 1.
    uint32_t GetTick32() const override { return static_cast<uint32_t>(m_tick); }

    void SetSurfaceSize(int32_t w, int32_t h) { m_w = w; m_h = h; }
    void SetTick(uint64_t t) { m_tick = t; }
    void AdvanceTick(uint32_t ms) { m_tick += ms; }
    void Clear() { calls.clear(); }
    // Returns copies in drawing order, which stay valid after Clear().
    std::vector<DrawCall> Calls(const std::string& op) const
    {
        std::vector<DrawCall> out;
        for (const DrawCall& c : calls)
            if (c.op == op) out.push_back(c);
        return out;
    }
    // Queued events, read without dispatching (the pump is not this surface's).
    size_t ImmediateCount() const { return m_immediate.size(); }
    size_t TimedCount() const { return m_timed.size(); }
    // The event stays in the queue, so the caller must not release it.
    KxGuiEvent* TimedTop() const { return m_timed.empty() ? nullptr : m_timed.front(); }

    std::vector<DrawCall> calls;

private:
    void Add(const char* op, std::vector<int64_t> v, uint32_t c = 0, float alpha = 1.0f, KxImage* image = nullptr)
    {
        calls.push_back({op, std::move(v), c, alpha, image});
    }
    int32_t m_w, m_h;
    // Moves only through SetTick and AdvanceTick, which keeps timing the same on every run.
    uint64_t m_tick = 1000;
};

// "Decodes" a text "W H": a W × H image whose even columns are opaque white
// and odd columns transparent black.
class FakeImage : public KxImage
{
public:
    // The base class's result is ignored; success depends on the file being readable and holding a
    // usable size.
    bool LoadFile(KxGuiAdaptor* adaptor, const char* path) override
    {
        KxImage::LoadFile(adaptor, path);
        KxFileSystem* fs = adaptor->GetContext()->GetFileSystem();
        int32_t size = 0;
        unsigned char* data = fs->ReadFile(path, &size);
        if (!data) return false;
        std::istringstream in(std::string(reinterpret_cast<char*>(data), static_cast<size_t>(size)));
        // The stream already has its own copy of the text, so the buffer is freed before parsing
        // and no later return can leak it.
        KxFree(data);
        // Each side must be 1 to 4096: "0 5", "4097 1" and text that is not two numbers all fail.
        // The cap keeps an image to at most 16,777,216 pixels.
        if (!(in >> m_w >> m_h) || m_w <= 0 || m_h <= 0 || m_w > 4096 || m_h > 4096) return false;
        m_pixels.resize(static_cast<size_t>(m_w) * m_h);
        for (int32_t y = 0; y < m_h; ++y)
            for (int32_t x = 0; x < m_w; ++x) m_pixels[static_cast<size_t>(y) * m_w + x] = (x % 2) ? 0 : 0xFFFFFFFFu;
        return true;
    }
    int32_t GetWidth() const override { return m_w; }
    int32_t GetHeight() const override { return m_h; }
    // Rows are stored one after another, so (1, 2) in an image 4 wide is index 9. The caller must
    // keep x and y inside the image.
    uint32_t GetPixel(int32_t x, int32_t y) const override { return m_pixels[static_cast<size_t>(y) * m_w + x]; }
    void SetPixel(int32_t x, int32_t y, uint32_t argb) override { m_pixels[static_cast<size_t>(y) * m_w + x] = argb; }

private:
    int32_t m_w = 0, m_h = 0;
    std::vector<uint32_t> m_pixels;
};

// A platform font stand-in: every character 10 pixels wide, 12 high; draws
// are recorded.
class FakeFont : public KxFont
{
public:
    struct Draw
    {
        int32_t x, y;
        std::string text;
        uint32_t colour;
    };
    void Rescale(float) override {}
    // The count is in characters, not bytes, and is cut to the text's length. Asking for 2
    // characters of "A", e-acute, "B" records three bytes and returns 20.
    int32_t DrawTextN(KxGraphicsContext*, KxHostSurface*, int32_t x, int32_t y, const char* text, int32_t count,
                      uint32_t colour) override
    {
        const int32_t n = std::min(count, KxUtf8CharCount(text));
        draws.push_back({x, y, std::string(text, static_cast<size_t>(KxUtf8ByteCount(text, n))), colour});
        return n * 10;
    }
    int32_t GetHeight() override { return 12; }
    // Integer division drops a partly fitting character: a width of 25 fits 2.
    int32_t FitChars(const char* text, int32_t width) override { return std::min(KxUtf8CharCount(text), width / 10); }
    int32_t TextWidth(const char* text) override { return KxUtf8CharCount(text) * 10; }
    int32_t TextWidthN(const char* text, int32_t count) override { return std::min(count, KxUtf8CharCount(text)) * 10; }
    std::vector<Draw> draws;
};

// The counters make the adaptor's caching visible. Each path tried goes into attempts, even if it
// fails, while loads counts successes, so a cache hit changes neither. The switches must be set
// before the font or bitmap is asked for.
class FakeAdaptor : public KxGuiAdaptor
{
public:
    KxImage* LoadImageFile(const char* path) override
    {
        attempts.push_back(path);
        FakeImage* image = new FakeImage();
        image->Init(this);
        if (!image->LoadFile(this, path))
        {
            // A failed image is given up through its reference count; on success that reference
            // passes to the caller.
            image->Release();
            return nullptr;
        }
        ++loads;
        return image;
    }
    // With platformFonts set, fonts are FakeFonts; else the bitmap font.
    KxFont* CreatePlatformFont(int32_t size) override
    {
        if (!platformFonts) return nullptr;
        FakeFont* font = new FakeFont();
        font->Init(this, size);
        ++fontsMade;
        return font;
    }
    // With drawableBitmaps set, blank bitmaps that draw nothing; else none.
    KxDrawableBitmap* CreateDrawableBitmap(int32_t w, int32_t h, bool withAlpha) override
    {
        if (!drawableBitmaps) return KxGuiAdaptor::CreateDrawableBitmap(w, h, withAlpha);
        auto* bitmap = new KxDrawableBitmap(nullptr, w, h);
        bitmap->Init();
        return bitmap;
    }
    std::vector<std::string> attempts;
    int loads = 0;
    bool platformFonts = true;
    bool drawableBitmaps = false;
    int fontsMade = 0;
};

// A skin answering a fixed screen size from a fixed folder.
class FakeSkin : public KxSkin
{
public:
    // Building the skin does not make it current; the test must call Register() as well.
    FakeSkin(KxGuiAdaptor* adaptor, const char* folder, int32_t w, int32_t h) : KxSkin(adaptor, "fake"), m_w(w), m_h(h)
    {
        SetFolder(folder);
    }
    int32_t GetValue(int32_t) override { return 0; }
    int32_t GetScreenWidth() override { return m_w; }
    int32_t GetScreenHeight() override { return m_h; }
    int32_t GetGenericWidth() override { return -1; }
    int32_t GetGenericHeight() override { return -1; }

private:
    int32_t m_w, m_h;
};

// A context with a relocated home, an adaptor on it and files mounted from
// one archive.
class ToolkitFixture
{
public:
    // The environment is redirected before the context is made, so whatever the context derives
    // from these variables lands in the temporary folder. The user folder is a separate fixed text
    // used for resolving paths, and null means there is none.
    explicit ToolkitFixture(const char* separator = "/", const char* userFolder = "/home/u/Documents")
    {
        m_env.Set("HOME", m_tmp.Path().c_str());
        m_env.Set("XDG_DOCUMENTS_DIR", (m_tmp / "Documents").c_str());
        m_env.Set("XDG_CONFIG_HOME", (m_tmp / "config").c_str());
        m_tmp.MakeFolder("Documents");
        context = std::make_unique<KxContext>("Gemvane", false);
        adaptor = new FakeAdaptor();
        adaptor->Init(context.get(), userFolder, separator);
    }
    // The adaptor goes first because it was set up with a pointer to the context. The context is
    // reset by hand because members are destroyed in reverse order: left alone, it would outlive
    // the archive bytes, the environment and the temporary folder declared after it.
    ~ToolkitFixture()
    {
        adaptor->Release();
        context.reset();
    }
    // Each archive sits in its own heap string, so the address given to the file system stays the
    // same when a later Mount makes the vector grow.
    void Mount(const std::vector<std::pair<std::string, std::string>>& files)
    {
        m_zips.push_back(std::make_unique<std::string>(WriteZip(files)));
        context->GetFileSystem()->MountMemoryZip("test", m_zips.back()->data(),
                                                 static_cast<int32_t>(m_zips.back()->size()));
    }

    std::unique_ptr<KxContext> context;
    FakeAdaptor* adaptor;

private:
    TempFolder m_tmp;
    ScopedEnv m_env;
    std::vector<std::unique_ptr<std::string>> m_zips;
};
