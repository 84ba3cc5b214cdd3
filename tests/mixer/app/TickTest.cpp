// The periodic tick on the test clock: the splash's end (by time or by a
// key), the settings button's root/tempo caption, the quit request, and
// repaints only of what changed (none while an editor covers the grid).
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "platform/KxTickHook.h"
#include "tests/mixer/MixerAppTestSupport.h"
#include "tests/mixer/mix/MixFormsSupport.h"
#include "toolkit/core/KxGuiEvent.h"

namespace
{
// Read by the render thread too (the output server times its blocks).
std::atomic<uint32_t> g_tickTestNow{0};
uint32_t TickTestClock()
{
    return g_tickTestNow;
}

class TickTest : public MixFormsTest
{
public:
    void SetUp() override
    {
        // Close to the wrap of the 32-bit clock, so that the periods cross it.
        g_tickTestNow = 0xFFFFF000u;
        KxSetTickCountSource(&TickTestClock);
        MixFormsTest::SetUp();
        start = g_tickTestNow;
    }
    void TearDown() override
    {
        MixFormsTest::TearDown();
        KxSetTickCountSource(nullptr);
    }
    // Runs ticks 20 ms apart up to ms after the start.
    void RunUntil(uint32_t ms)
    {
        while (g_tickTestNow - start < ms)
        {
            g_tickTestNow += 20;
            app->Tick();
        }
    }
    bool Key(int32_t code) { return PressKey(app, code); }

    uint32_t start = 0;
};
}  // namespace

TEST_F(TickTest, TheSplashEndsAfterFourSecondsOrAtAKey)
{
    ASSERT_TRUE(app->IsSplashShown());
    RunUntil(3980);
    EXPECT_TRUE(app->IsSplashShown());
    RunUntil(4000);
    EXPECT_FALSE(app->IsSplashShown());

    delete app;
    app = new KxAppBrevlin_Engine(world.surface.get());
    ASSERT_TRUE(app->Init(world.sound.get()));
    start = g_tickTestNow;
    RunUntil(100);
    ASSERT_TRUE(app->IsSplashShown());
    EXPECT_TRUE(Key('5'));
    EXPECT_FALSE(app->IsSplashShown());
}

TEST_F(TickTest, TheSettingsCaptionAlternatesRootAndTempoEveryFourSeconds)
{
    S().rootName->Assign("F#");
    S().tempo.SetBpm(97);
    for (bool playing : {false, true})
    {
        if (playing)
            app->StartPlayback(0, true);
        start = g_tickTestNow;
        std::vector<std::string> captions;
        std::vector<uint32_t> at;
        std::string last = app->GetSettingsCaption().GetText();
        while (g_tickTestNow - start < 12500)
        {
            g_tickTestNow += 20;
            app->Tick();
            if (last != app->GetSettingsCaption().GetText())
            {
                last = app->GetSettingsCaption().GetText();
                captions.push_back(last);
                at.push_back(g_tickTestNow - start);
            }
        }
        ASSERT_EQ(3u, captions.size()) << playing;
        EXPECT_NE(captions[0], captions[1]);
        EXPECT_EQ(captions[0], captions[2]);
        EXPECT_TRUE((captions[0] == "F#" && captions[1] == "97") || (captions[0] == "97" && captions[1] == "F#"));
        // Counted on the clock, checked every half second.
        for (size_t i = 1; i < at.size(); ++i)
        {
            EXPECT_GE(at[i] - at[i - 1], 4000u);
            EXPECT_LE(at[i] - at[i - 1], 4500u);
        }
        if (playing)
        {
            EXPECT_GE(S().playElapsed, 12000u);
            app->StopPlayback(true);
        }
        else
        {
            EXPECT_EQ(0u, S().playElapsed);
        }
    }
}

TEST_F(TickTest, AQuitRequestClosesTheSurfaceOnTheNextTick)
{
    EXPECT_TRUE(Key(VosAppBrevlin::kQuitEvent));
    EXPECT_EQ(1, S().quit);
    EXPECT_EQ(KxHostSurface::kOpen, world.surface->GetCloseState());
    EXPECT_TRUE(Key(VosAppBrevlin::kTickEvent));
    EXPECT_EQ(2, S().quit);
    EXPECT_EQ(KxHostSurface::kExitRequested, world.surface->GetCloseState());
    world.surface->SetCloseState(KxHostSurface::kOpen);
}

TEST_F(TickTest, TheTickRepaintsOnlyWhatChangedAndNotUnderAnEditor)
{
    KxBase editor;
    struct Case
    {
        KxBase* editor;
        bool forced;
        bool playing;
        uint32_t elapsed;  // the play time shown before
        bool repaint;
    };
    const Case cases[] = {
        {nullptr, false, false, 0, false},    // stopped at rest: nothing changes
        {nullptr, false, false, 1500, true},  // just stopped: the time goes back to 0:00
        {nullptr, false, true, 0, true},      // playing: the time moves
        {&editor, false, false, 1500, false}, // an editor covers the grid
        {&editor, true, false, 0, true},      // a forced repaint
    };
    app->EndSplash();  // its end would repaint in the middle of a case
    for (const Case& c : cases)
    {
        S().editors[1] = c.editor;
        S().playing = c.playing;
        S().playStart = g_tickTestNow;
        S().playElapsed = c.elapsed;
        world.surface->TakeRepaintRequest();
        bool repainted = false;
        for (int i = 0; i < 50; ++i)
        {
            g_tickTestNow += 20;
            S().tickForcedRepaint = c.forced;
            app->Tick();
            repainted = world.surface->TakeRepaintRequest() || repainted;
            S().tickForcedRepaint = false;
        }
        EXPECT_EQ(c.repaint, repainted) << (c.editor != nullptr) << c.forced << c.playing << c.elapsed;
    }
    S().editors[1] = nullptr;
    S().playing = false;
}

TEST_F(TickTest, LateTicksStillTakeThePlayTimeEveryHalfSecond)
{
    // A busy message loop runs the 20 ms tick every 60 ms: 25 ticks are 1.5 s.
    app->StartPlayback(0, true);
    start = g_tickTestNow;
    uint32_t firstUpdate = 0;
    while (g_tickTestNow - start < 1600)
    {
        g_tickTestNow += 60;
        app->Tick();
        if (!firstUpdate && S().playElapsed > 0)
            firstUpdate = g_tickTestNow - start;
    }
    EXPECT_GT(firstUpdate, 0u);
    EXPECT_LE(firstUpdate, 560u);
    EXPECT_GE(S().playElapsed, 1000u);
    app->StopPlayback(true);
}
