// Random kits: which paks give candidates, one draw per item in order, the
// curated exclusions, the tap track's list; the new-mix dialog's results and
// a new mix on the last chosen pak.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "base/KxRandom.h"
#include "mixer/mix/BrevlinMixPaths.h"
#include "mixer/mix/BrevlinRandomKits.h"
#include "tests/mixer/mix/MixFormsSupport.h"
#include "toolkit/core/KxGuiEvent.h"

namespace
{
std::unique_ptr<BrevlinPak> RandomKitsPak(const char* folder, std::vector<const char*> items, bool kit = true,
                                          bool listed = true)
{
    std::unique_ptr<BrevlinPak> pak = BrevlinNewPak(folder);
    for (const char* item : items)
        pak->items.emplace_back(item);
    pak->kitFlag = kit ? 1 : 0;
    pak->listedFlag = listed ? 1 : 0;
    return pak;
}

std::string RandomKitsPath(const char* pak, const char* item)
{
    return std::string("quenvar/brevlin/paks/") + pak + "/" + item;
}
}  // namespace

TEST_F(MixFormsTest, PakCandidatesTakeOneDrawPerItemInOrder)
{
    BrevlinNewRandomizeValues& r = app->GetNewRandomizeValues();
    const std::vector<const char*> items = {"a.gemvane", "loop.SYLBRIN.wav", "x.wav", "b.sylbrin", "y.mid"};
    struct Case
    {
        const char* folder;
        bool kit, listed;
        int32_t genPercent;
        int32_t looked;  // items looked at (each took one draw)
    };
    const Case cases[] = {
        {"ZZZ_Rests", true, true, 100, 0},  // the rests pak, exactly that name
        {"zzz_rests", true, true, 100, 5},  // another case is an ordinary pak
        {"KX_Kit", true, false, 100, 0},    // on in the kit, filtered out of the list
        {"KX_Kit", false, true, 100, 0},
        {"KX_Kit", true, true, 100, 5},
        {"KX_Kit", true, true, 0, 5},
    };
    for (const Case& c : cases)
    {
        app->GetRandom().SetSeed(777);
        KxRandom expected = app->GetRandom();
        std::vector<std::string> pool;
        const auto pak = RandomKitsPak(c.folder, items, c.kit, c.listed);
        r.genpercent = c.genPercent;
        EXPECT_EQ(c.looked, app->AddPakCandidates(pool, *pak, c.genPercent)) << c.folder;
        std::vector<std::string> kept;
        for (int32_t i = 0; i < c.looked; ++i)
        {
            const uint32_t draw = expected.NextBelow(101);
            // Documents (the extension text anywhere in the name) are kept up
            // to genpercent, the rest up to 100 - genpercent.
            const bool document = i != 2 && i != 4;
            if (static_cast<int32_t>(draw) <= (document ? c.genPercent : 100 - c.genPercent))
                kept.push_back(RandomKitsPath(c.folder, items[static_cast<size_t>(i)]));
        }
        EXPECT_EQ(kept, pool) << c.folder << " " << c.genPercent;
        EXPECT_EQ(expected.Next(), app->GetRandom().Next()) << "draws taken: " << c.folder;
        if (c.looked && c.genPercent == 100)
        {
            for (const char* doc : {"a.gemvane", "loop.SYLBRIN.wav", "b.sylbrin"})
                EXPECT_NE(pool.end(), std::find(pool.begin(), pool.end(), RandomKitsPath(c.folder, doc))) << doc;
        }
    }
}

TEST_F(MixFormsTest, CuratedPairsAreDroppedWithoutADrawOnlyWithTheCuratedLists)
{
    const char* excluded = "l_Gamelan_arp-as.sylbrin";
    const char* kept = "c_Saw_fizz_stabs-as.sylbrin";
    ASSERT_TRUE(BrevlinIsKitExcluded("KX_BellsMetalsArps", excluded));
    EXPECT_FALSE(BrevlinIsKitExcluded("KX_BellsMetalsArps", kept));
    EXPECT_FALSE(BrevlinIsKitExcluded("KX_bellsmetalsarps", excluded)) << "exact names";
    EXPECT_FALSE(BrevlinIsKitExcluded("", ""));
    EXPECT_TRUE(BrevlinIsKitExcluded("KX_VozAroriviz1_Synth", "bass repeat.sylbrin"));
    const auto pak = RandomKitsPak("KX_BellsMetalsArps", {excluded, kept});
    for (const uint8_t ucf : {1, 0})
    {
        app->GetNewRandomizeValues().ucf = ucf;
        app->GetRandom().SetSeed(99);
        KxRandom expected = app->GetRandom();
        std::vector<std::string> pool;
        EXPECT_EQ(2, app->AddPakCandidates(pool, *pak, 100));
        for (int i = 0; i < (ucf ? 1 : 2); ++i)
            expected.Next();
        EXPECT_EQ(expected.Next(), app->GetRandom().Next()) << "ucf " << int(ucf);
        std::vector<std::string> want;
        if (!ucf)
            want.push_back(RandomKitsPath("KX_BellsMetalsArps", excluded));
        want.push_back(RandomKitsPath("KX_BellsMetalsArps", kept));
        EXPECT_EQ(want, pool) << "ucf " << int(ucf);
    }
}

TEST_F(MixFormsTest, TheTapTrackDrawsFromItsBuiltInListWithTheCuratedLists)
{
    std::vector<std::string> list;
    FillTapTrackList(list);
    ASSERT_EQ(18u, list.size());
    EXPECT_EQ(RandomKitsPath("KX_BellsMetalsArps", "c_Saw_fizz_stabs-as.sylbrin"), list.front());
    EXPECT_EQ(RandomKitsPath("KX_RarAre7", "l_Soft_melody-ks.sylbrin"), list.back());
    BrevlinNewRandomizeValues& r = app->GetNewRandomizeValues();
    r.ucf = 1;
    r.bcp = 100;
    // A kit pak of documents off the list: the random pool would be nearly all
    // of them.
    std::vector<std::string> names;
    for (int i = 0; i < 100; ++i)
        names.push_back("c_Off_list_" + std::to_string(i) + "-k.gemvane");
    std::vector<const char*> items;
    for (const std::string& name : names)
        items.push_back(name.c_str());
    app->GetPakList().Append(RandomKitsPak("KX_OffList", items));
    app->FillRandomMix(true, 0);
    for (int c = 0; c < 4; ++c)
    {
        const std::string content = Cell(11, c).content.GetText();
        EXPECT_NE(list.end(), std::find(list.begin(), list.end(), content)) << content;
        EXPECT_EQ(0, Cell(11, c).loadFailed) << content;
    }
}

TEST_F(MixFormsTest, NewMixDialogResultsAndTheLastChosenPak)
{
    BrevlinPak* seed = app->FindPakByFolderName("KX_Gemvane_Seed");
    ASSERT_NE(nullptr, seed);
    auto* surface = static_cast<RecordingSurface*>(world.surface.get());
    // Before the mixer's own timed events, so the new one is the first due.
    surface->SetTick(0);
    const size_t timed = surface->TimedCount();
    // Nothing without a pending pak, nor for a cancelled or unknown result.
    const std::string before = S().mixPath->GetText();
    app->SetPendingNewMixPak(nullptr);
    app->OnNewMixDialogResult(1);
    app->SetPendingNewMixPak(seed);
    app->OnNewMixDialogResult(-1);
    app->OnNewMixDialogResult(4);
    EXPECT_EQ(before, S().mixPath->GetText());
    EXPECT_EQ(timed, surface->TimedCount());

    // 1: an empty mix with the light reverb and a filled tap track.
    app->OnNewMixDialogResult(1);
    EXPECT_STREQ("KX_Gemvane_Seed", app->GetCurrentPak().folderName.GetText());
    KxString reverb;
    ASSERT_TRUE(BrevlinReadFxmFile(world.context.get(), "quenvar/brevlin/fx/Reverb-Light ambience.fxm", reverb));
    EXPECT_STREQ(reverb.GetText(), app->GetMainFxCell()->vars.content.GetText());
    EXPECT_NE(nullptr, S().fx[0]);
    EXPECT_EQ(0, S().fxBypass[0]);
    int filled = 0;
    for (int t = 0; t < 11; ++t)
        for (int c = 0; c < 4; ++c)
            filled += Cell(t, c).content.IsNotEmpty() ? 1 : 0;
    EXPECT_EQ(0, filled);
    for (int c = 0; c < 4; ++c)
        EXPECT_TRUE(Cell(11, c).content.IsNotEmpty()) << c;
    ASSERT_EQ(timed + 1, surface->TimedCount());
    auto* ready = static_cast<KxKeyEvent*>(surface->TimedTop());
    EXPECT_EQ(0x7FFF86F9, ready->code);
    EXPECT_EQ(10u, ready->dueTime);

    // 2: a random mix.
    app->GetNewRandomizeValues().bcp = 0;
    app->OnNewMixDialogResult(2);
    filled = 0;
    for (int t = 0; t < 11; ++t)
        for (int c = 0; c < 4; ++c)
            filled += Cell(t, c).content.IsNotEmpty() ? 1 : 0;
    EXPECT_GT(filled, 0);
    EXPECT_EQ(timed + 2, surface->TimedCount());

    // 3: "User_Content" opens, the next mix opened is randomised.
    app->SetFromMixMode(false);
    app->OnNewMixDialogResult(3);
    EXPECT_TRUE(app->IsFromMixMode());
    EXPECT_STREQ("User_Content", app->GetCurrentPak().folderName.GetText());
    EXPECT_EQ(timed + 2, surface->TimedCount());

    // Without the dialog: the pak last chosen by display name, else the first.
    app->GetOptions().lastSelected.Assign("Gemvane Seed");
    app->NewMixFromLastPak();
    EXPECT_STREQ("KX_Gemvane_Seed", app->GetCurrentPak().folderName.GetText());
    EXPECT_EQ(seed, app->GetPendingNewMixPak());
    app->GetOptions().lastSelected.Assign("gemvane seed");  // exact names only
    app->SetPendingNewMixPak(nullptr);
    app->NewMixFromLastPak();
    EXPECT_EQ(nullptr, app->GetPendingNewMixPak());
    app->GetOptions().lastSelected.Clear();
    app->NewMixFromLastPak();
    EXPECT_EQ(app->GetPakList().At(0), app->GetPendingNewMixPak());
    EXPECT_EQ(timed + 2, surface->TimedCount()) << "no event without the dialog";
}
