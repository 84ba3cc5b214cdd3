#pragma once
// A mixer world for visualiser tests: an initialised engine-only mixer on a
// recording surface (640 × 920, the built-in skin) whose adaptor makes
// recording bitmaps and fixed-width fonts, the test clock behind
// KxGetTickCount, and the self-seed hook for the generators.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

#include "base/KxContext.h"
#include "base/KxRandom.h"
#include "mixer/app/KxAppBrevlin_Engine.h"
#include "mixer/visualiser/KxParticle.h"
#include "mixer/visualiser/KxVisualiserKinds.h"
#include "platform/KxTickHook.h"
#include "sound/VosContext.h"
#include "tests/common/TempFolder.h"
#include "tests/toolkit/ToolkitTestSupport.h"
#include "toolkit/adaptor/KxDrawableBitmap.h"
#include "toolkit/core/KxGuiEvent.h"

namespace visualiser_test
{
// Read by the render thread too (the output server times its blocks).
inline std::atomic<uint32_t> g_now{100000};
inline uint32_t TestNow() { return g_now; }
inline uint32_t TestSeed(const void*) { return 12345; }
inline void NoSleep(int32_t) {}

// A bitmap that records what is drawn from it and how often it is drawn into.
class RecordingBitmap : public KxDrawableBitmap
{
public:
    struct Drawn
    {
        void* target;
        int32_t x, y, w, h, sx, sy, sw, sh;
    };
    using KxDrawableBitmap::KxDrawableBitmap;
    KxGraphicsContext* CreateGraphicsContext() override
    {
        ++contexts;
        return new KxGraphicsContext(this, m_surface, m_width, m_height);
    }
    void DrawTo(KxGraphicsContext* target, int32_t x, int32_t y, int32_t w, int32_t h, int32_t sx, int32_t sy,
                int32_t sw, int32_t sh, float) override
    {
        draws.push_back({target->GetTarget(), x, y, w, h, sx, sy, sw, sh});
    }
    int32_t contexts = 0;
    std::vector<Drawn> draws;
};

class VisualiserAdaptor : public FakeAdaptor
{
public:
    KxDrawableBitmap* CreateDrawableBitmap(int32_t w, int32_t h, bool) override
    {
        if (noBitmaps) return nullptr;
        auto* bitmap = new RecordingBitmap(bitmapSurface, w, h);
        bitmap->Init();
        return bitmap;
    }
    bool noBitmaps = false;
    KxHostSurface* bitmapSurface = nullptr;
};

// The recording surface with its newest immediate event in view.
class PeekSurface : public RecordingSurface
{
public:
    using RecordingSurface::RecordingSurface;
    KxGuiEvent* NewestImmediate() const { return m_immediate.empty() ? nullptr : m_immediate.back(); }
    // Whether a repaint was asked for since the last call.
    bool TakeRepaintRequest()
    {
        const bool asked = m_repaintRequested;
        m_repaintRequested = false;
        return asked;
    }
};

class VisualiserWorld
{
public:
    VisualiserWorld()
    {
        m_env.Set("HOME", home.Path().c_str());
        m_env.Set("XDG_DOCUMENTS_DIR", home.MakeFolder("Documents").c_str());
        m_env.Set("XDG_CONFIG_HOME", home.MakeFolder("config").c_str());
        m_env.Set("GEMVANE_AUDIO", "offline");
        m_env.Set("GEMVANE_AUDIO_CAPTURE", nullptr);
        m_env.Set("LANG", "en_GB.UTF-8");
        KxRandomSetSelfSeedHook(&TestSeed);
        VisualiserRandomReseed();
        g_now = 100000;
        KxSetTickCountSource(&TestNow);
        VosAppBrevlin::SetSleepHook(&NoSleep);
        context = std::make_unique<KxContext>("Brevlin", false);
        sound = std::make_unique<VosContext>();
        sound->Init(context.get());
        adaptor = new VisualiserAdaptor();
        adaptor->platformFonts = true;
        adaptor->Init(context.get(), (home / "Documents").c_str(), "/");
        surface = std::make_unique<PeekSurface>(640, 920);
        surface->Init(adaptor);
        adaptor->bitmapSurface = surface.get();
        app = std::make_unique<KxAppBrevlin_Engine>(surface.get());
        ok = app->Init(sound.get());
        // A playing mix without a server: the tests drive the visualiser alone.
        app->SetPlaying(true);
    }
    ~VisualiserWorld()
    {
        if (app) app->StopVisualiser();
        app.reset();
        surface.reset();
        sound.reset();
        adaptor->Release();
        context.reset();
        VosAppBrevlin::SetSleepHook(nullptr);
        KxSetTickCountSource(nullptr);
        KxRandomSetSelfSeedHook(nullptr);
    }
    BrevlinVisualSettings& Settings() { return app->GetVisualSettings(); }
    // Starts the named kind over the application; null when none runs.
    KxVisualiser* Start(const char* name)
    {
        Settings().visualiser.Assign(name);
        app->StartVisualiser(nullptr);
        return app->GetVisualiser();
    }

    TempFolder home;
    std::unique_ptr<KxContext> context;
    std::unique_ptr<VosContext> sound;
    VisualiserAdaptor* adaptor = nullptr;
    std::unique_ptr<PeekSurface> surface;
    std::unique_ptr<KxAppBrevlin_Engine> app;
    bool ok = false;

private:
    ScopedEnv m_env;
};

inline void Place(KxMouseEvent& e, int32_t x, int32_t y)
{
    e.x = e.localX = x;
    e.y = e.localY = y;
}
}  // namespace visualiser_test
