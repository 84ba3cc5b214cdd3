// New mixes and random fillings: the draws, the blank-cell rule, the track
// count, the tap track, tempo and root, the new mix on a pak.
#include <gtest/gtest.h>

#include <set>

#include "base/KxRandom.h"
#include "mixer/app/BrevlinLimits.h"
#include "tests/mixer/mix/MixFormsSupport.h"

namespace
{
// The seed pak takes part in random mixes (its five composer documents).
// The seed pak as the only pak random mixes draw from.
void NewMixUseSeedPak(VosAppBrevlin* app)
{
    // A pak whose kitFlag is 0 stays out of the pool, so any path drawn later must come from the
    // seed pak.
    for (int32_t i = 0; i < app->GetPakList().Count(); ++i)
        app->GetPakList().At(i)->kitFlag = 0;
    BrevlinPak* seed = app->FindPakByFolderName("KX_Gemvane_Seed");
    ASSERT_NE(nullptr, seed);
    ASSERT_EQ(5u, seed->items.size());
    seed->kitFlag = 1;
    seed->listedFlag = 1;
    // The tap track draws from the pool too, not from its built-in list.
    app->GetNewRandomizeValues().ucf = 0;
}

// Filled cells per track of the first 12 tracks.
std::vector<int> NewMixFilledCells(VosAppBrevlin* app)
{
    std::vector<int> filled;
    // The result has one entry per current track, so comparing it with a vector of twelve needs
    // trackCount to be 12.
    for (int t = 0; t < app->GetMixerState().trackCount; ++t)
    {
        int n = 0;
        for (int c = 0; c < 4; ++c)
            n += app->GetTrackCell(t, c)->vars.content.IsNotEmpty() ? 1 : 0;
        filled.push_back(n);
    }
    return filled;
}

// The argument is ignored, so whoever asks gets the same seed.
uint32_t NewMixFixedSeed(const void*) { return 12345u; }
}  // namespace

// Both bounds can be drawn, and they may be given in either order. A percentage of zero or less
// leaves the value as it is.
TEST_F(MixFormsTest, RandomDrawsStayInTheirRanges)
{
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(8, app->RandomBetween(8, 8));
    std::set<int32_t> seen;
    for (int i = 0; i < 400; ++i)
    {
        const int32_t v = app->RandomBetween(0, 3);
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 3);
        seen.insert(v);
        const int32_t down = app->RandomBetween(5, 2);
        ASSERT_GE(down, 2);
        ASSERT_LE(down, 5);
        const int32_t varied = app->VaryByPercent(100, 10);
        ASSERT_GE(varied, 90);
        ASSERT_LE(varied, 110);
    }
    // With even draws, the chance that 400 of them miss one of the four values is about 4 *
    // 0.75^400, far too small to make this test fail now and then.
    EXPECT_EQ(4u, seen.size());
    EXPECT_EQ(10, app->VaryByPercent(10, -50));
    EXPECT_EQ(10, app->VaryByPercent(10, 0));
    // Starts non-empty to show that an empty list also clears the name, not just answers false.
    std::string name = "x";
    EXPECT_FALSE(app->PickRandomName({}, name));
    EXPECT_EQ("", name);
    EXPECT_TRUE(app->PickRandomName({"only"}, name));
    EXPECT_EQ("only", name);
}

TEST_F(MixFormsTest, ClearingGivesEveryTrackTheNewMixVolume)
{
    app->GetNewRandomizeValues().volmax86 = 100;
    // A volume unlike the new one, so that track 3 shows the clearing overwrites what was set.
    app->SetTrackVolume(3, 20);
    app->ClearMix();
    for (int t = 0; t < S().trackCount; ++t)
        EXPECT_EQ(100, S().volume[t]) << t;
}

TEST_F(MixFormsTest, RandomFillingFollowsBlankCellsTrackCountAndTheTapTrack)
{
    NewMixUseSeedPak(app);
    BrevlinNewRandomizeValues& r = app->GetNewRandomizeValues();
    // Full chance and all four cells make the expected counts exact: a track is either empty or
    // holds 4.
    r.genpercent = 100;
    r.cells = 4;
    struct Case
    {
        int32_t bcp, tracks;
        std::vector<int> filled;  // per track
    };
    // In the first row bcp 100 blanks the ordinary tracks although 6 are asked for, yet tap track
    // 11 is still filled. In the second, 20 tracks are held to the 12 there are. In the third,
    // only tracks 0 and 1 are filled, plus the tap track.
    const Case cases[] = {
        {100, 6, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4}},
        {0, 20, {4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4}},
        {0, 2, {4, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4}},
    };
    for (const Case& c : cases)
    {
        // Without this, cells filled by the 20-track row would still be counted in the 2-track
        // row.
        app->ClearMix();
        r.bcp = c.bcp;
        r.tracks = c.tracks;
        app->FillRandomMix(true, 0);
        EXPECT_EQ(c.filled, NewMixFilledCells(app)) << c.bcp << " " << c.tracks;
        EXPECT_EQ(9, S().playMode[11]);
        EXPECT_EQ(0, S().lockedCell[11]);
        for (int c2 = 0; c2 < 4; ++c2)
        {
            const CellVariableData& tap = Cell(11, c2);
            EXPECT_EQ(0, tap.lengthBars);
            EXPECT_EQ(0, tap.lengthRangeBars);
            // The search may match only at position 0, so this is a test for the path's beginning.
            EXPECT_EQ(0u, std::string(tap.content.GetText()).rfind("quenvar/brevlin/paks/KX_Gemvane_Seed/", 0));
        }
    }
    // Composer cells of other tracks get their length from the options.
    const CellVariableData& cell = Cell(0, 0);
    // The last row filled track 0, so this cell holds a composer document. Both limits are allowed
    // lengths.
    EXPECT_GE(cell.lengthBars, r.gbmin);
    EXPECT_LE(cell.lengthBars, r.gbmax);
    // An empty pool leaves the cells as they are.
    app->ClearMix();
    // The seed pak was the only one in the pool, so this empties it.
    app->FindPakByFolderName("KX_Gemvane_Seed")->kitFlag = 0;
    app->FillRandomMix(true, 0);
    EXPECT_EQ(std::vector<int>(12, 0), NewMixFilledCells(app));
}

TEST_F(MixFormsTest, UsedCellsAreReplacedAndEmptyOnesKept)
{
    NewMixUseSeedPak(app);
    app->GetNewRandomizeValues().genpercent = 100;
    // Both old files come from a pak outside the pool, so a seed pak path afterwards proves the
    // cell was replaced.
    Cell(2, 1).content.Assign("quenvar/brevlin/paks/ZZZ_Rests/rest_1bar.mid");
    Cell(11, 0).content.Assign("quenvar/brevlin/paks/ZZZ_Rests/rest_2bars.mid");
    // A value other than 1, to show that replacing a tap track cell also resets its repeat.
    Cell(11, 0).repeatBase = 5;
    app->RandomiseUsedCells();
    EXPECT_EQ(0u, std::string(Cell(2, 1).content.GetText()).rfind("quenvar/brevlin/paks/KX_Gemvane_Seed/", 0));
    EXPECT_EQ(0u, std::string(Cell(11, 0).content.GetText()).rfind("quenvar/brevlin/paks/KX_Gemvane_Seed/", 0));
    EXPECT_EQ(1, Cell(11, 0).repeatBase);
    EXPECT_EQ(9, S().playMode[11]);
    // One cell was used on each of tracks 2 and 11, so a count of 1 there and 0 elsewhere shows
    // that no empty cell was filled.
    std::vector<int> expected(12, 0);
    expected[2] = 1;
    expected[11] = 1;
    EXPECT_EQ(expected, NewMixFilledCells(app));
}

TEST_F(MixFormsTest, TempoAndRootVaryWithinTheirBounds)
{
    BrevlinNewRandomizeValues& r = app->GetNewRandomizeValues();
    const std::set<std::string> sharps = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    for (int i = 0; i < 50; ++i)
    {
        // Set again in each round so that the changes do not add up. 50 percent of 10 is 5, which
        // alone would allow 5 to 15, but the tempo may not fall below 10, so 10 to 15 remains.
        S().tempo.SetBpm(10);
        r.tempo = 50;
        app->RandomiseTempoAndRoot();
        EXPECT_GE(S().tempo.GetBpm(), 10);
        EXPECT_LE(S().tempo.GetBpm(), 15);
        EXPECT_EQ(1u, sharps.count(S().rootName->GetText())) << S().rootName->GetText();
    }
    // With both options at 0 nothing may be drawn. Eb is not among the sharp spellings a draw
    // gives, so finding it again proves the root was left alone.
    r.tempo = 0;
    r.rmr = 0;
    S().tempo.SetBpm(123);
    S().rootName->Assign("Eb");
    app->RandomiseTempoAndRoot();
    EXPECT_EQ(123, S().tempo.GetBpm());
    EXPECT_STREQ("Eb", S().rootName->GetText());
}

TEST_F(MixFormsTest, ANewMixTakesThePakEffectAndFillsTheTapTrackOnlyWhereThereIsOne)
{
    NewMixUseSeedPak(app);
    app->GetNewRandomizeValues().genpercent = 100;
    // An empty mix on the pak: its tempo and root, its scale, the tap track.
    ASSERT_EQ(0, app->NewMix("Gemvane Seed", false, true, true));
    // The pak was asked for by its name with a space, and the folder name shows which pak that led
    // to.
    EXPECT_STREQ("KX_Gemvane_Seed", app->GetCurrentPak().folderName.GetText());
    EXPECT_EQ(80, S().tempo.GetBpm());
    EXPECT_STREQ("C", S().rootName->GetText());
    KxString scale;
    int32_t scaleOn = 0;
    app->GetMixRule(VosAppBrevlin::kScaleRule, &scale, &scaleOn);
    EXPECT_GT(scaleOn, 1);
    EXPECT_TRUE(app->GetMainFxCell()->vars.content.IsEmpty());
    std::vector<int> tapOnly(12, 0);
    // A mix that is not random gets no cells but those of the tap track.
    tapOnly[11] = 4;
    EXPECT_EQ(tapOnly, NewMixFilledCells(app));
    EXPECT_NE(nullptr, app->GetWindowTitle().Find("Gemvane Seed"));

    // A random mix: the built-in ambience effect in the main FX cell.
    ASSERT_EQ(0, app->NewMix("Gemvane Seed", true, true, true));
    EXPECT_EQ(0u, std::string(app->GetMainFxCell()->vars.content.GetText()).rfind("<fxm><unit t=\"reverb\"", 0));
    EXPECT_NE(nullptr, S().fx[0]) << "the effect is made";

    // A skin without a twelfth track has no tap track to fill.
    app->ClearMix();
    // The tap track has index 11, so with 11 tracks it lies just past the last one.
    S().trackCount = 11;
    ASSERT_EQ(0, app->NewMix("Gemvane Seed", false, false, true));
    // Put back before counting, so that track 11 is looked at too and the vector has its twelve
    // entries.
    S().trackCount = 12;
    EXPECT_EQ(std::vector<int>(12, 0), NewMixFilledCells(app));
    EXPECT_NE(9, S().playMode[11]);
}

TEST_F(MixFormsTest, ANewMixIsNamedAfterItsOwnPathNotTheMixOpenBeforeIt)
{
    NewMixUseSeedPak(app);
    // SaveMixAs is given no name here and takes this one, which leaves an open mix called Evening
    // for the new mixes to follow.
    app->GetSaveName().Assign("Evening");
    ASSERT_TRUE(app->SaveMixAs(nullptr, false));
    ASSERT_STREQ("Evening", app->GetMixName().GetText());
    for (bool random : {false, true})
    {
        ASSERT_EQ(0, app->NewMix("Gemvane Seed", random, true, true));
        const std::string path = app->GetMixPath().GetText();
        // The expected name is the path without folders and extension: "a/b/New.brevlin" would
        // give "New".
        const std::string file = path.substr(path.rfind('/') + 1);
        EXPECT_EQ(file.substr(0, file.rfind('.')), app->GetMixName().GetText()) << path;
        // The comparison above would also hold if the path itself had kept the old name, so that
        // is ruled out here.
        EXPECT_STRNE("Evening", app->GetMixName().GetText());
    }
}

TEST(NewMixSeed, TheSeedHookMakesRandomMixesRepeatable)
{
    // Set before the worlds and apps are made, so that generators seeded while they start are
    // covered as well.
    KxRandomSetSelfSeedHook(&NewMixFixedSeed);
    std::string mixes[2];
    for (std::string& mix : mixes)
    {
        // Each round has a world and an app of its own, so the second mix cannot depend on state
        // left by the first.
        MixerWorld world;
        auto* app = new KxAppBrevlin_Engine(world.surface.get());
        ASSERT_TRUE(app->Init(world.sound.get()));
        NewMixUseSeedPak(app);
        // Between 0 and 100, so that which cells stay blank is also left to the draws and has to
        // repeat.
        app->GetNewRandomizeValues().bcp = 30;
        app->GetNewRandomizeValues().cells = 4;
        app->ClearMix();
        app->FillRandomMix(true, 0);
        app->RandomiseTempoAndRoot();
        KxString text;
        app->BuildCompactMix("x.brevlin", text);
        mix = text.GetText();
        // The app was made on this world's surface and sound, so it has to go before the world
        // does at the end of the round.
        delete app;
    }
    // Taken out again so that later tests in the same process do not draw from the fixed seed.
    KxRandomSetSelfSeedHook(nullptr);
    EXPECT_EQ(mixes[0], mixes[1]);
    // Two empty mixes would be equal too, so this makes sure that something was drawn.
    EXPECT_NE(std::string::npos, mixes[0].find("KX_Gemvane_Seed/"));
}
