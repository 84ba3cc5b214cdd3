// The visualiser kinds drawn by the JUCE toolkit into a 640 × 920 toolkit
// bitmap (the mixer view's own snapshots are the mixer window tests'): Wave on
// a fixed buffer, Vortex, Shades with a rain drop and a word, and the two
// icons of the built-in skin. Checked at known points; saved as
// "visualiser_<kind>.png" in the working folder for a look.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

#include "base/KxContext.h"
#include "base/KxRandom.h"
#include "mixer/app/KxAppBrevlin_Engine.h"
#include "mixer/skin/BrevlinSkin.h"
#include "mixer/visualiser/KxParticle.h"
#include "mixer/visualiser/KxVisualiserKinds.h"
#include "platform/KxTickHook.h"
#include "sound/VosContext.h"
#include "tests/common/TempFolder.h"
#include "tests/toolkit/juce/XvfbDisplay.h"
#include "toolkit/juce/KxDrawableBitmap_Juce.h"
#include "toolkit/juce/KxGuiAdaptor_Juce.h"
#include "toolkit/juce/KxHostSurface_Juce.h"

namespace visualiser_snapshot_test
{
namespace
{
uint32_t g_snapNow = 50000;
uint32_t SnapNow() { return g_snapNow; }
uint32_t SnapSeed(const void*) { return 777; }
void SnapNoSleep(int32_t) {}

constexpr int kW = 640, kH = 920;
constexpr uint32_t kDrift = 0xFFC828;  // opaque 255, 200, 40

// A JUCE surface of a fixed size without a component.
class FixedJuceSurface : public KxHostSurface_Juce
{
public:
    void GetSize(KxPoint& size) const override { size = {kW, kH}; }
};

bool Near(juce::Colour c, uint32_t rgb, int tolerance = 24)
{
    return std::abs(c.getRed() - int((rgb >> 16) & 0xFF)) <= tolerance
           && std::abs(c.getGreen() - int((rgb >> 8) & 0xFF)) <= tolerance
           && std::abs(c.getBlue() - int(rgb & 0xFF)) <= tolerance;
}

struct Box
{
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1, count = 0;
};

Box Find(const juce::Image& image, uint32_t rgb, juce::Rectangle<int> area)
{
    Box b;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (Near(image.getPixelAt(x, y), rgb))
            {
                b.left = std::min(b.left, x);
                b.right = std::max(b.right, x);
                b.top = std::min(b.top, y);
                b.bottom = std::max(b.bottom, y);
                ++b.count;
            }
    return b;
}

class VisualiserSnapshot : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(EnsureTestDisplay()); }

    void SetUp() override
    {
        m_env.Set("HOME", home.Path().c_str());
        m_env.Set("XDG_DOCUMENTS_DIR", home.MakeFolder("Documents").c_str());
        m_env.Set("XDG_CONFIG_HOME", home.MakeFolder("config").c_str());
        m_env.Set("GEMVANE_AUDIO", "offline");
        KxRandomSetSelfSeedHook(&SnapSeed);
        VisualiserRandomReseed();
        KxSetTickCountSource(&SnapNow);
        VosAppBrevlin::SetSleepHook(&SnapNoSleep);
        context = std::make_unique<KxContext>("Brevlin", false);
        sound = std::make_unique<VosContext>();
        sound->Init(context.get());
        adaptor = KxGuiAdaptor_Juce::Create(context.get(), (home / "Documents").c_str(), "/");
        ASSERT_NE(nullptr, adaptor);
        surface = std::make_unique<FixedJuceSurface>();
        surface->Init(adaptor, nullptr);
        adaptor->SetSurface(surface.get());
        app = std::make_unique<KxAppBrevlin_Engine>(surface.get());
        ASSERT_TRUE(app->Init(sound.get()));
        ASSERT_TRUE(app->GetMixerState().skin->LoadCellImages());
        app->SetPlaying(true);
        // A fixed block: two periods of a sine of amplitude 0.4 on both channels.
        BrevlinMixerState& s = app->GetMixerState();
        s.mixCopy = new int32_t[2048];
        s.mixCopySamples = 2048;
        for (int i = 0; i < 2048; ++i)
            s.mixCopy[i] = static_cast<int32_t>(0.4 * std::sin(2.0 * M_PI * 2.0 * (i / 2) / 1024.0) * 16777216.0);
        s.blockFormat.samples = 2048;
    }
    void TearDown() override
    {
        if (app)
        {
            app->StopVisualiser();
            app->ReleaseMixCopy();
        }
        app.reset();
        surface.reset();
        if (adaptor) adaptor->Release();
        sound.reset();
        context.reset();
        VosAppBrevlin::SetSleepHook(nullptr);
        KxSetTickCountSource(nullptr);
        KxRandomSetSelfSeedHook(nullptr);
    }
    KxVisualiser* Start(const char* name)
    {
        app->GetVisualSettings().visualiser.Assign(name);
        app->GetVisualSettings().values[2] = 0;  // words only where a test adds one
        app->StartVisualiser(nullptr);
        KxVisualiser* vis = app->GetVisualiser();
        if (vis) vis->SetDriftColour(255, 200, 40, 0, 0, 0);
        return vis;
    }
    // Draws frames of the visualiser into a screen-sized bitmap and saves it.
    juce::Image Draw(KxVisualiser* vis, const char* file, int frames = 1)
    {
        KxDrawableBitmap* screen = adaptor->CreateDrawableBitmap(kW, kH, false);
        EXPECT_NE(nullptr, screen);
        if (!screen) return {};
        for (int i = 0; i < frames; ++i)
        {
            KxGraphicsContext* ctx = screen->CreateGraphicsContext();
            vis->DrawFrame(ctx);
            screen->DeleteGraphicsContext(ctx);
            g_snapNow += 40;
        }
        juce::Image image = static_cast<KxDrawableBitmap_Juce*>(screen)->GetJuceImage().createCopy();
        screen->Release();
        juce::File out = juce::File::getCurrentWorkingDirectory().getChildFile(file);
        out.deleteFile();
        juce::FileOutputStream stream(out);
        if (stream.openedOk()) juce::PNGImageFormat().writeImageToStream(image, stream);
        return image;
    }
    // The icons: something other than the background in both corners.
    void ExpectIcons(const juce::Image& image, uint32_t background)
    {
        for (int x0 : {0, 540})
        {
            int other = 0;
            for (int y = 0; y < 100; y += 2)
                for (int x = x0; x < x0 + 100; x += 2) other += Near(image.getPixelAt(x, y), background, 8) ? 0 : 1;
            EXPECT_GT(other, 50) << "icon at " << x0;
        }
    }

    juce::ScopedJuceInitialiser_GUI gui;
    TempFolder home;
    std::unique_ptr<KxContext> context;
    std::unique_ptr<VosContext> sound;
    KxGuiAdaptor_Juce* adaptor = nullptr;
    std::unique_ptr<FixedJuceSurface> surface;
    std::unique_ptr<KxAppBrevlin_Engine> app;

private:
    ScopedEnv m_env;
};

TEST_F(VisualiserSnapshot, WaveDrawsTheFixedBufferAcrossTheWidthAtMidHeight)
{
    KxVisualiser* vis = Start("Wave");
    ASSERT_NE(nullptr, vis);
    const juce::Image image = Draw(vis, "visualiser_wave.png");
    ASSERT_TRUE(image.isValid());
    EXPECT_TRUE(Near(image.getPixelAt(320, 880), 0x000000)) << "black background";
    // The line spans the width and ±0.4 × 460 about the middle.
    const Box line = Find(image, kDrift, {0, 120, kW, kH - 120});
    EXPECT_GT(line.count, 1000);
    EXPECT_LE(line.left, 6);
    EXPECT_GE(line.right, 620);
    EXPECT_NEAR(460 - 184, line.top, 8);
    EXPECT_NEAR(460 + 184, line.bottom, 8);
    ExpectIcons(image, 0x000000);
}

TEST_F(VisualiserSnapshot, VortexDrawsARingAboutTheCentreThatDriftsOutwards)
{
    // A smaller signal keeps the ring inside the picture: 4 × 0.1 × 160 px
    // on the half-size trail, twice that on the screen.
    BrevlinMixerState& s = app->GetMixerState();
    for (int i = 0; i < 2048; ++i) s.mixCopy[i] /= 4;
    KxVisualiser* vis = Start("Vortex");
    ASSERT_NE(nullptr, vis);
    const juce::Image image = Draw(vis, "visualiser_vortex.png", 12);
    ASSERT_TRUE(image.isValid());
    const Box ring = Find(image, kDrift, {0, 0, kW, kH});
    EXPECT_GT(ring.count, 500);
    EXPECT_NEAR(320, (ring.left + ring.right) / 2, 40);
    EXPECT_NEAR(460, (ring.top + ring.bottom) / 2, 40);
    // The newest ring reaches 128 px out; older copies drift beyond it.
    EXPECT_GT(ring.right - 320, 120);
    // The trail covers the background: its first frames started blank.
    EXPECT_TRUE(Near(image.getPixelAt(20, 880), 0x000000));
}

TEST_F(VisualiserSnapshot, ShadesWithARainDropAndAWord)
{
    KxVisualiser* vis = Start("Shades");
    ASSERT_NE(nullptr, vis);
    auto* shades = static_cast<KxVisualiser_Shades*>(vis);
    auto* drop = new VisualNoteOnParticle_Rain(vis, 60, 127);
    drop->SetPosition(320, 600);
    vis->AddParticle(drop);
    auto* word = new VisualNoteOnParticle_LyricWord(vis, 60, 127, vis->GetWordFont(), "moon", 0x00102060);
    word->SetPosition(320, 300);
    vis->AddParticle(word);
    const juce::Image image = Draw(vis, "visualiser_shades.png");
    ASSERT_TRUE(image.isValid());
    const uint32_t shade = shades->GetColour();
    EXPECT_TRUE(Near(image.getPixelAt(320, 880), shade, 4));
    // The drop: a touch's drop starts at 20 to 29 per cent of 127 px; ring and
    // inner circle at its point.
    EXPECT_FALSE(Near(image.getPixelAt(320, 600), shade, 4));
    EXPECT_TRUE(Near(image.getPixelAt(320, 600 + 90), shade, 4)) << "outside the drop";
    // The word in dark blue above its point (y - 920 / 15).
    const Box ink = Find(image, 0x102060, {200, 180, 240, 140});
    EXPECT_GT(ink.count, 30);
    EXPECT_NEAR(320, (ink.left + ink.right) / 2, 12);
    EXPECT_LT(ink.bottom, 300);
    ExpectIcons(image, shade);
}
TEST_F(VisualiserSnapshot, MessageModeWrapsAWideLineIntoCentredRowsWithTheCurrentWordGreen)
{
    BrevlinVisualSettings& v = app->GetVisualSettings();
    v.custom.Assign("the quiet river carries every small light down to the sleeping harbour tonight");
    v.values[1] = 1;  // message mode
    v.values[4] = 0;  // not randomised
    KxVisualiser* vis = Start("Black");
    ASSERT_NE(nullptr, vis);
    v.values[2] = 1;  // word display
    for (int i = 0; i < 9; ++i) vis->GetPainter().Advance();  // the second "the", on the second row
    const juce::Image image = Draw(vis, "visualiser_message.png");
    ASSERT_TRUE(image.isValid());
    const Box green = Find(image, 0x00FF00, {0, 120, kW, kH - 240});
    const Box white = Find(image, 0xFFFFFF, {0, 120, kW, kH - 240});
    EXPECT_GT(green.count, 20);
    EXPECT_GT(white.count, 200);
    // Several rows, inside the 40 px margins, about the middle.
    EXPECT_GT(white.bottom - white.top, 60);
    EXPECT_GE(white.left, 38);
    EXPECT_LE(white.right, kW - 38);
    EXPECT_NEAR(460, (white.top + white.bottom) / 2, 40);
    EXPECT_GT(green.top, white.top) << "the current word is on a later row";
}
}  // namespace
}  // namespace visualiser_snapshot_test
