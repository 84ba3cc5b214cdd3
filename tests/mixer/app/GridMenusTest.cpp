// The grid's menus and tools in a full mixer: each clear-menu entry and what
// it asks or arms (asking changes nothing), the top buttons a list over the
// grid hides and its end shows again, the trigger and clear tools on each
// kind of cell, copying a content cell, where the focus goes back to and the
// randomised mute/solo column.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "mixer/app/VosAppBrevlin.h"
#include "mixer/engine/BrevlinSvr.h"
#include "mixer/engine/BrevlinTrack.h"
#include "mixer/grid/mm_cellinfo.h"
#include "mixer/skin/BrevlinSkin.h"
#include "tests/mixer/app/CommandsTestSupport.h"
#include "toolkit/gadgets/controls/KxGadget_Button.h"
#include "toolkit/gadgets/display/KxGadget_List.h"
#include "toolkit/media/ListList.h"

using namespace commands_test;

namespace
{
// Runs the grid's lists and tools in a mixer built with its real screen, on top of the fakes that
// the command tests install. A list is opened, an entry is selected and the matching choose call
// acts on it, either raising a question or arming a tool. An armed tool then works on the selected
// cell, which Select finds by its address. List choice and cell action meet in the mixer state:
// gridMode tells which list is open, tool which tool is armed and selX/selY which cell it will
// hit. Sleeping is replaced by an empty function.
void GridMenusNoSleep(int32_t) {}

// A full mixer (its screen's lists and buttons) in place of the engine-only one.
class GridMenusTest : public CommandsTest
{
public:
    void SetUp() override
    {
        CommandsTest::SetUp();
        VosAppBrevlin::SetSleepHook(&GridMenusNoSleep);
        // The base set-up has already made an engine-only mixer. It is replaced through the same
        // pointer, so the inherited helpers work on the new one.
        delete app;
        app = new VosAppBrevlin(world.surface.get());
        ASSERT_TRUE(app->Init(world.sound.get()));
        // The base set-up switched this on in the mixer just deleted, so the new one needs it too.
        S().softKeysInUse = true;
    }
    void TearDown() override
    {
        // The mixer goes first and the hook after it, so the teardown does not sleep either.
        CommandsTest::TearDown();
        VosAppBrevlin::SetSleepHook(nullptr);
    }
    // Writes the selection straight into the state. A cell the skin does not know is a failure,
    // but FAIL leaves only this helper and not the calling test.
    void Select(const mm_cellinfo* cell)
    {
        for (int32_t r = 0; r < S().skin->GetRowCount(); ++r)
            for (int32_t c = 0; c < S().skin->GetColumnCount(); ++c)
                if (S().skin->GetCell(c, r) == cell)
                {
                    S().selX = c;
                    S().selY = r;
                    return;
                }
        FAIL() << "no such cell";
    }
    // The copy tool chosen from the tools list, the list closed.
    void ChooseCopyTool()
    {
        app->OpenToolsList();
        // ChooseTool acts on the entry selected here; entry 0 is the copy tool.
        app->GetMenuList()->Select(0, false);
        app->ChooseTool();
        app->EndGridModeFully();
    }
    bool Visible(int32_t which)
    {
        KxGadget_Button* button = app->GetTopButton(which);
        // A button that does not exist counts as not visible.
        return button && button->IsVisible();
    }
    // Gives track 1 a loop and a volume of 120, so that a clear carried out too early would show
    // in both.
    void Fill()
    {
        app->SetCellContentByName(X(0), Y(1), "quenvar/brevlin/paks/KX_RarAre1_DMaj/d_96-Soft kit-s.wav");
        app->SetTrackVolume(1, 120);
    }
};
}  // namespace

TEST_F(GridMenusTest, EachClearEntryAsksItsQuestionOrArmsTheClearTool)
{
    struct Case
    {
        int32_t entry;
        const char* heading;
        const char* message;
        int32_t tool;
    };
    const Case cases[] = {
        {0, "", "", 5},
        {1, "Clear All Loops?", "Do you really want to clear all loops?", 0},
        {2, "Clear All Track & Cell Settings?", "Are you sure you want to clear ALL Track & Cell settings (e.g. mute/solo, fx/global fx, vol/pan, cell "
         "repeats, rules etc.)?", 0},
        {3, "Clear EVERYTHING", "Do you really want to clear EVERYTHING?", 0},
    };
    for (const Case& c : cases)
    {
        Fill();
        // The last alert stays readable, so it is blanked for entry 0, which must raise none.
        ForgetAlert();
        // Entry 0 leaves tool 5 armed; without this the next case would find 5 where it expects 0.
        app->CancelTool();
        ASSERT_EQ(0, app->OnClearButton());
        ASSERT_EQ(4, S().gridMode);
        app->GetMenuList()->Select(c.entry, false);
        EXPECT_EQ(2, app->ChooseClearItem()) << c.entry;
        EXPECT_EQ(c.heading, Heading()) << c.entry;
        EXPECT_EQ(c.message, Message()) << c.entry;
        EXPECT_EQ(c.tool, S().tool) << c.entry;
        EXPECT_TRUE(Cell(1, 0).content.IsNotEmpty()) << c.entry << ": asking clears nothing";
        EXPECT_EQ(120, S().volume[1]) << c.entry;
        app->EndGridModeFully();
    }
}

TEST_F(GridMenusTest, AListOverTheGridHidesTheTopButtonsAndShowsCancel)
{
    const int32_t hidden[] = {VosAppBrevlin::kMenuButton, VosAppBrevlin::kVisualSettingsButton,
                              VosAppBrevlin::kVisualiserButton, VosAppBrevlin::kHelpButton};
    app->EndSplash();
    // Mode 3 is the tools list and mode 4 the clear menu.
    for (int32_t mode : {3, 4})
    {
        if (mode == 3)
            app->OpenToolsList();
        else
            app->OnClearButton();
        ASSERT_EQ(mode, S().gridMode);
        EXPECT_TRUE(Visible(VosAppBrevlin::kListCancelButton)) << mode;
        for (int32_t which : hidden)
            EXPECT_FALSE(Visible(which)) << mode << " " << which;
        app->EndGridModeFully();
        EXPECT_FALSE(Visible(VosAppBrevlin::kListCancelButton)) << mode;
        for (int32_t which : hidden)
            EXPECT_TRUE(Visible(which)) << mode << " " << which;
    }
}

TEST_F(GridMenusTest, TriggerAndClearToolsActOnEachKindOfCell)
{
    const char* loop = "quenvar/brevlin/paks/KX_RarAre1_DMaj/d_96-Soft kit-s.wav";
    const char* fx = "<fxm><unit t=\"delay\"/></fxm>";
    struct Case
    {
        const char* name;
        int32_t tool;
        // The cell is looked up when the case runs, and again for the tool check.
        std::function<mm_cellinfo*()> cell;
        std::function<bool()> done;
    };
    // The columns are found by the kind of cell they hold, so the test does not depend on where a
    // skin puts them. If there is none, the -1 stops the test below.
    const int32_t volumeColumn = [&] {
        for (int32_t c = 0; c < S().skin->GetColumnCount(); ++c)
            if (app->GetCellKindAt(c, Y(2)) == kCellTrackVolume)
                return c;
        return -1;
    }();
    const int32_t muteColumn = [&] {
        for (int32_t c = 0; c < S().skin->GetColumnCount(); ++c)
            if (app->GetCellKindAt(c, Y(2)) == kCellTrackMuteSolo)
                return c;
        return -1;
    }();
    ASSERT_GE(volumeColumn, 0);
    ASSERT_GE(muteColumn, 0);
    const Case cases[] = {
        {"trigger content", 4, [&] { return app->GetTrackCell(2, 1); }, [&] {
             // Queued, or already taken by a playing engine that reached its bar.
             auto* server = dynamic_cast<BrevlinSvr*>(S().server);
             // With another kind of server there is no track to read, and the case then fails
             // instead of reading a null pointer.
             const Track* track = server ? server->GetTrack(2) : nullptr;
             return track && (track->next == 1 || track->current == 1);
         }},
        {"clear content", 5, [&] { return app->GetTrackCell(2, 1); },
         [&] { return Cell(2, 1).content.IsEmpty() && Cell(2, 1).cellMode == 0; }},
        {"clear volume", 5, [&] { return app->GetCellInfo(volumeColumn, Y(2)); },
         [&] { return S().volume[2] == 86 && S().pan[2] == 64; }},
        {"clear mute", 5, [&] { return app->GetCellInfo(muteColumn, Y(2)); }, [&] { return S().muteSolo[2] == 0; }},
        {"clear track effect", 5, [&] { return app->GetTrackFxCell(2); },
         [&] { return app->GetTrackFxCell(2)->vars.content.IsEmpty(); }},
        {"clear main effect", 5, [&] { return app->GetMainFxCell(); },
         [&] { return app->GetMainFxCell()->vars.content.IsEmpty(); }},
    };
    for (const Case& c : cases)
    {
        // Everything is filled in again for each case, because the case before may have cleared
        // part of it. For example, volume 120 and pan 10 must both go back, to 86 and 64, when the
        // volume cell is cleared.
        app->SetCellContentByName(X(1), Y(2), loop);
        S().queuedCell[2] = -1;
        app->SetTrackVolume(2, 120);
        S().pan[2] = 10;
        // The -1 toggles, so it gives a nonzero state only if the track starts at 0.
        app->SetTrackMuteSolo(2, -1);
        ASSERT_NE(0, S().muteSolo[2]);
        app->GetTrackFxCell(2)->vars.content.Assign(fx);
        app->GetMainFxCell()->vars.content.Assign(fx);
        Select(c.cell());
        // A trigger goes to the running engine.
        if (c.tool == 4)
            app->StartPlayback(0, true);
        S().tool = c.tool;
        ASSERT_TRUE(app->IsToolApplicable(c.cell())) << c.name;
        app->ApplyToolToSelectedCell();
        EXPECT_TRUE(c.done()) << c.name;
        EXPECT_EQ(c.tool, S().tool) << c.name << ": the tool stays active";
        app->CancelTool();
        app->StopPlayback(true);
        // Toggled off again where the case did not clear it; otherwise the next case's toggle
        // would turn it off and its assertion would fail.
        if (S().muteSolo[2] != 0)
            app->SetTrackMuteSolo(2, -1);
    }
}

TEST_F(GridMenusTest, ACopiedContentCellPastesItsContentAndModeOnOtherContentCells)
{
    const char* loop = "quenvar/brevlin/paks/KX_RarAre1_DMaj/d_96-Soft kit-s.wav";
    app->SetCellContentByName(X(0), Y(3), loop);
    // A setting besides the content, to show that the paste carries more than the name.
    Cell(3, 0).repeatBase = 5;
    ChooseCopyTool();
    // At step 1 the tool waits for its source. The first application picks the cell up and moves
    // to step 0, and later ones paste.
    ASSERT_EQ(1, app->GetCopyStep());
    Select(app->GetTrackCell(3, 0));
    app->ApplyToolToSelectedCell();
    EXPECT_EQ(0, app->GetCopyStep());
    // Two pastes from one pick-up show that the copy is not used up, and cell 2 differs from the
    // source's cell 0.
    for (int32_t track : {4, 6})
    {
        Select(app->GetTrackCell(track, 2));
        app->ApplyToolToSelectedCell();
        EXPECT_STREQ(loop, Cell(track, 2).content.GetText()) << track;
        EXPECT_EQ(5, Cell(track, 2).repeatBase) << track;
        EXPECT_EQ(0, Cell(track, 2).cellMode) << track;
    }
    // Not onto an effect cell, and the copied cell keeps its own objects.
    const std::string before = app->GetTrackFxCell(4)->vars.content.GetText();
    Select(app->GetTrackFxCell(4));
    app->ApplyToolToSelectedCell();
    EXPECT_EQ(before, app->GetTrackFxCell(4)->vars.content.GetText());
    EXPECT_STREQ(loop, Cell(3, 0).content.GetText());
}

TEST_F(GridMenusTest, TheFocusGoesToTheOpenListOrTheGridUnlessSomeoneElseHoldsIt)
{
    app->EndSplash();
    app->OpenToolsList();
    KxWidget* list = app->GetMenuList()->GetListGadget();
    ASSERT_NE(nullptr, list);
    world.surface->SetFocus(app);
    app->RestoreFocus();
    EXPECT_EQ(list, world.surface->GetFocus());
    // An open sound-design editor keeps the focus where it is.
    KxBase editor;
    S().editors[1] = &editor;
    world.surface->SetFocus(app);
    app->RestoreFocus();
    EXPECT_EQ(app, world.surface->GetFocus());
    S().editors[1] = nullptr;
    // A widget of another owner keeps it too.
    KxWidget other(world.surface.get());
    other.SetAcceptsFocus(true);
    world.surface->SetFocus(&other);
    app->RestoreFocus();
    EXPECT_EQ(&other, world.surface->GetFocus());
    // The list holds the focus when it closes, so the focus has to pass to the mixer.
    world.surface->SetFocus(list);
    app->EndGridModeFully();
    EXPECT_EQ(app, world.surface->GetFocus());
}

TEST_F(GridMenusTest, RandomisingTheMuteColumnTogglesSomeTracksAndATrackNone)
{
    int32_t muteColumn = -1;
    for (int32_t c = 0; c < S().skin->GetColumnCount() && muteColumn < 0; ++c)
        if (app->GetCellKindAt(c, Y(0)) == kCellTrackMuteSolo)
            muteColumn = c;
    ASSERT_GE(muteColumn, 0);
    for (uint32_t seed : {1u, 2u, 3u})
    {
        // A fixed seed makes each run draw the same tracks.
        app->GetRandom().SetSeed(seed);
        for (int32_t t = 0; t < S().trackCount; ++t)
            S().muteSolo[t] = 0;
        // Row only: the mute state of track 4 must not change. The call below gives the column
        // only, which takes in all the tracks.
        app->Randomise(-1, Y(4));
        EXPECT_EQ(0, S().muteSolo[4]) << seed;
        app->Randomise(muteColumn, -1);
        // Toggled tracks are soloed (the others then muted by the solo).
        int32_t toggled = 0;
        for (int32_t t = 0; t < S().trackCount; ++t)
            toggled += S().muteSolo[t] == S().muteSoloMode;
        // The two bounds together rule out a column where nothing was toggled and one where every
        // track was.
        EXPECT_GT(toggled, 0) << seed;
        EXPECT_LT(toggled, S().trackCount) << seed;
    }
}
