// Cell and mix rules, cell values, lengths and the two switches change while
// a grid of composer cells plays through the output server on the offline
// device (its own render thread). The sanitizer build runs it too: a
// document changed under the composing thread shows there.
#include "tests/mixer/engine/EngineTestSupport.h"

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

using namespace engine_test;

namespace
{

// Stands in for the engine's waits, so the stop at the end takes no real time. The pauses inside
// the loop use the standard sleep and are not touched by it.
void RulesWhilePlayingNoSleep(int32_t) {}

TEST(RulesWhilePlaying, ChangesFromTheMessageThreadWhileTheDeviceRenders)
{
    MixerWorld world;
    VosAppBrevlin::SetSleepHook(&RulesWhilePlayingNoSleep);
    auto app = std::make_unique<KxAppBrevlin_Engine>(world.surface.get());
    ASSERT_TRUE(app->Init(world.sound.get()));
    BrevlinMixerState& s = app->GetMixerState();
    BrevlinSkin* skin = s.skin;
    s.tempo = KxTempo(120, 4, 4);
    app->SetAudioFormat(kRate, 2);

    const std::string folder = world.Doc("quenvar/brevlin/paks/Rules");
    ASSERT_EQ(0, std::system(("mkdir -p '" + folder + "'").c_str()));
    const char* seeds[] = {"ambient.gemvane", "rhythmic.gemvane", "follows.gemvane"};
    for (int32_t t = 0; t < 3; ++t)
    {
        std::ifstream in(std::string(GEMVANE_SOURCE_DIR) +
                             "/resources/archives/gemvane_seed/quenvar/brevlin/paks/KX_Gemvane_Seed/" + seeds[t],
                         std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::ofstream(folder + "/" + seeds[t], std::ios::binary) << bytes;
        const int32_t column = skin->GetFirstTrackCellX(), row = skin->GetFirstTrackCellY() + t;
        app->SetCellContentByName(column, row, ("quenvar/brevlin/paks/Rules/" + std::string(seeds[t])).c_str());
        ASSERT_NE(nullptr, app->GetCellInfo(column, row)->vars.composer) << seeds[t];
        // Mode 4 makes the track a loop track, and cell 0 is queued before the start, so the three
        // documents are set to play from the first bar.
        s.playMode[t] = 4;
        s.queuedCell[t] = 0;
    }

    app->StartPlayback(0, true);
    ASSERT_NE(nullptr, s.server);
    const char* texts[] = {"1,0,1,0,1,1,0,1,0,1,0,1", "1", "1,0,0,1,0,0,1,0,0,1,0,0", ""};
    // Bounds the loop on a machine where the device renders slowly; the frame count checked after
    // it then fails the test instead of letting it hang.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int32_t i = 0;
    // Four bars of mix at the least, and a good number of changes in them.
    while ((s.framesPlayed.load() < 4 * kBar || i < 400) && std::chrono::steady_clock::now() < deadline)
    {
        // The moduli differ so that texts, flags and tracks keep meeting in new combinations. Pass
        // 7, for example, takes track 1 and gives the mix's scale rule the empty text with its
        // flag on, the cell's scale rule the first text with its flag off, and the harmony rule
        // "1" with its flag on.
        const int32_t t = i % 3;
        CellVariableData* cell = &app->GetTrackCell(t, 0)->vars;
        // The selection moves first, because the setters below that name no cell, or pass null,
        // leave it to the engine to know which one is meant.
        s.selX = skin->GetFirstTrackCellX();
        s.selY = skin->GetFirstTrackCellY() + t;
        app->SetMixRule(i % 2 ? VosAppBrevlin::kScaleRule : VosAppBrevlin::kHarmonyRule, texts[i % 4], i % 5 != 0);
        app->SetCellRule(VosAppBrevlin::kScaleRule, texts[(i + 1) % 4], i % 3 == 0, cell);
        app->SetCellRule(VosAppBrevlin::kHarmonyRule, texts[(i + 2) % 4], i % 7 == 0, nullptr);
        app->SetCellRoot(i % 12);
        app->SetCellPitchOffset(i % 5 - 2);
        app->SetCellHarmonizeWithOthers(i % 2 == 0);
        app->SetCellOthersHarmonizeWithMe(i % 3 != 0);
        app->SetGlobalHarmony(i % 4 != 1);
        app->SetStrict(i % 6 != 2);
        if (i % 25 == 0)
        {
            // Lengths run through 0 to 2 bars and ranges through 0 and 1: pass 125 gives 2 and 1.
            // The composer is set up again afterwards, while it may be playing.
            cell->lengthBars = (i / 25) % 3;
            cell->lengthRangeBars = (i / 25) % 2;
            app->SetupCellComposer(cell);
        }
        if (i % 60 == 59) app->ClearAllTrackSettings();
        ++i;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    EXPECT_GE(s.framesPlayed.load(), 4 * kBar) << "the device rendered the mix meanwhile";
    app->StopPlayback(true);
    EXPECT_EQ(nullptr, s.server);
    // The loop can end with either switch in either position; after exactly 400 passes the strict
    // one is on, since 399 % 6 is 3.
    app->SetGlobalHarmony(true);
    app->SetStrict(false);  // the composition engine's own default
    app->ReleaseCellPlayers();
    VosAppBrevlin::SetSleepHook(nullptr);
}

}  // namespace
