// The tick's own timing on the test clock and the toolkit's timed queue: the
// tick re-posts itself one interval later, the half-second work comes every
// 25th tick, and the pack splash closes by itself when its time is up.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>

#include "platform/KxTickHook.h"
#include "tests/mixer/mix/MixFormsSupport.h"
#include "toolkit/core/KxGraphicsContext.h"
#include "toolkit/core/KxGuiEvent.h"

namespace
{
// Read by the render thread too (the output server times its blocks).
std::atomic<uint32_t> g_timersNow{0};
uint32_t TimersClock()
{
    return g_timersNow;
}

class TickTimersTest : public MixFormsTest
{
public:
    void SetUp() override
    {
        g_timersNow = 50000;
        KxSetTickCountSource(&TimersClock);
        MixFormsTest::SetUp();
    }
    void TearDown() override
    {
        MixFormsTest::TearDown();
        KxSetTickCountSource(nullptr);
    }
    void Ticks(int count, uint32_t step)
    {
        for (int i = 0; i < count; ++i)
        {
            g_timersNow += step;
            app->Tick();
        }
    }
};
}  // namespace

TEST_F(TickTimersTest, TheTickEventPostsItselfAgainOneIntervalLater)
{
    EXPECT_EQ(20, S().tickInterval);
    EXPECT_EQ(0x7FFF86FA, VosAppBrevlin::kTickEvent);
    // The surface's clock at 0: the re-posted tick is the earliest queued event.
    world.surface->SetTick(0);
    const size_t before = world.surface->TimedCount();
    KxKeyEvent tick;
    tick.code = VosAppBrevlin::kTickEvent;
    tick.target = app;
    EXPECT_TRUE(app->OnKey(&tick));
    ASSERT_EQ(before + 1, world.surface->TimedCount());
    auto* next = dynamic_cast<KxKeyEvent*>(world.surface->TimedTop());
    ASSERT_NE(nullptr, next);
    EXPECT_EQ(VosAppBrevlin::kTickEvent, next->code);
    EXPECT_EQ(app, next->target);
    EXPECT_EQ(20u, next->dueTime);
}

TEST_F(TickTimersTest, TheHalfSecondWorkComesOnEveryTwentyFifthTick)
{
    EXPECT_EQ(25, S().ticksPerHalfSecond);
    app->StartPlayback(0, true);
    Ticks(30, 20);
    // A frozen clock leaves the tick count alone to decide; the half-second
    // work writes the play time, marked here in between.
    for (int round = 0; round < 2; ++round)
    {
        S().tickCounter = 0;
        S().playElapsed = 1;
        for (int i = 1; i < 25; ++i)
        {
            app->Tick();
            ASSERT_EQ(1u, S().playElapsed) << round << " " << i;
        }
        app->Tick();
        EXPECT_EQ(g_timersNow - S().playStart, S().playElapsed) << round;
    }
    app->StopPlayback(true);
}

TEST_F(TickTimersTest, ThePackSplashClosesByItselfAfterTwoSeconds)
{
    // The engine-only object shows no splash: a full one.
    delete app;
    app = new VosAppBrevlin(world.surface.get());
    ASSERT_TRUE(app->Init(world.sound.get()));
    const std::string folder = "quenvar/brevlin/paks/KX_Splashy";
    std::filesystem::create_directories(world.Doc(folder));
    std::ofstream(world.Doc(folder + "/pak.xml")) << "<pak tempo=\"100\" root=\"C\"> </pak>";
    std::ofstream(world.Doc(folder + "/splash.png")) << "40 30";
    app->RescanPaks();
    ASSERT_TRUE(app->SelectPakByFolder(folder.c_str()));
    const uint32_t shown = g_timersNow;
    ASSERT_EQ(0, app->ShowPackSplash(false));
    ASSERT_TRUE(app->IsPackSplashShown());
    while (g_timersNow - shown < 1980)
    {
        Ticks(1, 20);
        ASSERT_TRUE(app->IsPackSplashShown()) << g_timersNow - shown;
    }
    Ticks(1, 20);
    EXPECT_FALSE(app->IsPackSplashShown());
    EXPECT_EQ(0u, S().popupCloseTime);
    // Busy ticks still close it: the close comes before the busy stop.
    ASSERT_EQ(0, app->ShowPackSplash(false));
    S().tickSuspended = true;
    Ticks(101, 20);
    EXPECT_FALSE(app->IsPackSplashShown());
    S().tickSuspended = false;
    // First painted 1.5 s late (the screen held by other work): two seconds
    // from that paint; later paints change nothing.
    ASSERT_EQ(0, app->ShowPackSplash(false));
    Ticks(75, 20);
    KxGraphicsContext ctx(nullptr, world.surface.get(), 640, 920);
    app->DrawSplash(&ctx);
    const uint32_t painted = g_timersNow;
    Ticks(50, 20);
    app->DrawSplash(&ctx);
    while (g_timersNow - painted < 1980)
    {
        Ticks(1, 20);
        ASSERT_TRUE(app->IsPackSplashShown()) << g_timersNow - painted;
    }
    Ticks(1, 20);
    EXPECT_FALSE(app->IsPackSplashShown());
}
