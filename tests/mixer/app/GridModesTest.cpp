// The grid modes and tools driven through the application: the tools list
// and clear menu, entering and leaving modes, scrolling, which tool acts on
// which cell, copy and paste, the randomiser and clearing every cell.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "mixer/grid/mm_cellinfo.h"
#include "tests/mixer/MixerAppTestSupport.h"
#include "tests/mixer/mix/MixFormsSupport.h"
#include "toolkit/media/ListList.h"

namespace
{
// Drives the application's grid modes against two lists that draw into fake views, so a test can
// read back which rows are shown and which one is selected. Each test puts state into the mixer
// state or opens a list, calls the same entry points the buttons use, and checks that state, the
// cells and the view. A tool is either picked from the tools list or written straight into the
// state when the menu path is not what is being tested. The lists are attached after the base
// set-up and detached before the base tear-down.
class GridModesTest : public MixFormsTest
{
public:
    void SetUp() override
    {
        // The base set-up has to run first, because the lists below are constructed with the
        // application.
        MixFormsTest::SetUp();
        menu = new ListList(4, nullptr, app, "", "", "");
        mixList = new ListList(ListList::kModeWhole, nullptr, app, "", "", "");
        menu->SetListView(&menuView);
        mixList->SetListView(&mixView);
        app->SetLists(mixList, nullptr);
        app->SetGridLists(nullptr, menu, nullptr);
    }
    void TearDown() override
    {
        // The application lets go of both sets of lists while it still exists, so it does not
        // enter the base tear-down holding lists that draw into this fixture's views.
        app->SetGridLists(nullptr, nullptr, nullptr);
        app->SetLists(nullptr, nullptr);
        MixFormsTest::TearDown();
    }
    // The grid position of a cell record.
    std::pair<int32_t, int32_t> At(const mm_cellinfo* cell)
    {
        // Cells are matched by address, not by contents, so the pointer must come from the
        // application's own grid; a copied record gives {-1, -1}. The pair is column first, then
        // row.
        for (int32_t r = 0; r < S().skin->GetRowCount(); ++r)
            for (int32_t c = 0; c < S().skin->GetColumnCount(); ++c)
                if (S().skin->GetCell(c, r) == cell)
                    return {c, r};
        return {-1, -1};
    }
    void Select(const mm_cellinfo* cell)
    {
        // Writes the selection directly instead of calling SelectCell, so the conditions under
        // which SelectCell refuses a cell do not apply here. A cell that is not in the grid would
        // leave the selection at (-1, -1).
        const auto at = At(cell);
        S().selX = at.first;
        S().selY = at.second;
    }
    int32_t ColumnOfKind(int32_t kind)
    {
        // Only the first track row is searched, and the leftmost match wins. The result is -1 when
        // the row has no such cell, which callers rule out with ASSERT_GE before using the column.
        const int32_t row = S().skin->GetFirstTrackCellY();
        for (int32_t c = 0; c < S().skin->GetColumnCount(); ++c)
            if (app->GetCellKindAt(c, row) == kind)
                return c;
        return -1;
    }
    // Track numbers count from zero, so Row(0) is the first track row of the grid.
    int32_t Row(int32_t track) { return S().skin->GetFirstTrackCellY() + track; }
    void MakePak(const std::string& folder, const std::vector<std::string>& files)
    {
        // The folder and its files must be on disk before RescanPaks, and the rescan must come
        // before selecting the pak by its folder. The files hold a single "x", so only their names
        // matter to these tests. A failed ASSERT here returns from this helper alone; the calling
        // test carries on with the failure recorded.
        const std::string base = world.Doc("quenvar/brevlin/paks/" + folder);
        std::filesystem::create_directories(base);
        std::ofstream(base + "/pak.xml") << "<pak tempo=\"100\" root=\"C\"> </pak>";
        for (const std::string& file : files)
            std::ofstream(base + "/" + file) << "x";
        app->RescanPaks();
        ASSERT_TRUE(app->SelectPakByFolder(("quenvar/brevlin/paks/" + folder).c_str()));
    }

    FakeListView menuView, mixView;
    ListList* menu = nullptr;
    ListList* mixList = nullptr;
};
}  // namespace

TEST_F(GridModesTest, ToolsListAndClearMenuHoldTheirEntriesInOrder)
{
    app->OpenToolsList();
    EXPECT_EQ(3, S().gridMode);
    EXPECT_EQ(menu, app->GetCurrentList());
    EXPECT_TRUE(menuView.shown);
    EXPECT_FALSE(menuView.frozen);
    const std::vector<std::string> tools = {"[COPY CELL|FX]",   "[TRIGGER CELL]", "[RANDOMIZE COLUMN]",
                                            "[RANDOMIZE TRACK]", "[SKIP CELL]",   "[SILENT CELL]"};
    EXPECT_EQ(tools, menuView.rows);
    // Tool numbers do not follow the order of the rows: row 1, the trigger tool, is tool 4, while
    // row 3, the track randomiser, is tool 2.
    const int32_t toolValues[] = {1, 4, 3, 2, 6, 7};
    for (int32_t i = 0; i < 6; ++i)
    {
        menu->Select(i, false);
        EXPECT_EQ(2, app->SelectInList()) << i;
        EXPECT_EQ(toolValues[i], S().tool) << i;
        // Only the copy tool on row 0 starts at copy step 1, waiting for a source cell; choosing
        // any other row leaves the step at 0.
        EXPECT_EQ(i == 0 ? 1 : 0, app->GetCopyStep()) << i;
        app->CancelTool();
    }
    app->EndGridModeFully();
    EXPECT_EQ(0, S().gridMode);
    EXPECT_FALSE(menuView.shown);

    // The return value tells the two uses of the button apart: 0 when it opens the menu, 2 when it
    // only cancels an active tool, as at the end of this test.
    EXPECT_EQ(0, app->OnClearButton());
    EXPECT_EQ(4, S().gridMode);
    const std::vector<std::string> clear = {"[CLEAR CELL]", "Clear All Loops", "Clear All Track & Cell Settings",
                                            "Clear EVERYTHING"};
    EXPECT_EQ(clear, menuView.rows);
    // The first entry arms the clear tool, which leaving the menu keeps.
    EXPECT_EQ(2, app->SelectInList());
    app->EndGridModeFully();
    EXPECT_EQ(5, S().tool);
    // The clear button then only cancels it.
    EXPECT_EQ(2, app->OnClearButton());
    EXPECT_EQ(0, S().tool);
    EXPECT_EQ(0, S().gridMode);
}

TEST_F(GridModesTest, ChoosingWithoutAnEntryDoesNothing)
{
    app->OpenToolsList();
    // A selected row of -1 is how the fake view reports that nothing is selected. The return value
    // is 2 here just as for a real choice, so the tool number is what shows that nothing was
    // armed.
    menuView.selected = -1;
    EXPECT_EQ(2, app->ChooseTool());
    EXPECT_EQ(0, S().tool);
    app->EndGridMode();
    app->OnClearButton();
    menuView.selected = -1;
    EXPECT_EQ(2, app->ChooseClearItem());
    EXPECT_EQ(0, S().tool);
}

TEST_F(GridModesTest, ModeChangesFromNormalDropTheToolAndTheBarModes)
{
    struct Case
    {
        int32_t from;
        int32_t to;
        bool cleared;
    };
    // The starting mode decides the outcome: going from 0 to any listed mode, even 0 to 0, clears
    // the tool and both bar modes, while returning from 1 or 3 to 0 keeps them. That is why a tool
    // picked in the list is still active once the list closes.
    const Case cases[] = {{0, 1, true}, {0, 3, true}, {0, 0, true}, {3, 0, false}, {1, 0, false}};
    for (const Case& c : cases)
    {
        // The starting mode is written directly because EnterGridMode could itself clear the
        // values set up below.
        S().gridMode = c.from;
        S().panMode = true;
        S().levelMode = 1;
        S().tool = 4;
        app->EnterGridMode(c.to);
        EXPECT_EQ(c.to, S().gridMode);
        EXPECT_EQ(!c.cleared, S().panMode) << c.from << "->" << c.to;
        EXPECT_EQ(c.cleared ? 0 : 1, S().levelMode) << c.from << "->" << c.to;
        EXPECT_EQ(c.cleared ? 0 : 4, S().tool) << c.from << "->" << c.to;
    }
    // The tools button with a tool active cancels it instead of opening the list.
    S().gridMode = 0;
    S().tool = 6;
    app->OnToolsButton();
    EXPECT_EQ(0, S().tool);
    EXPECT_EQ(0, S().gridMode);
    // A pending selection is taken when the grid returns to normal.
    app->EnterGridMode(1);
    EXPECT_EQ(mixList, app->GetCurrentList());
    // The selection is only handed over here; EndGridMode is what moves selX and selY to 2 and 5.
    app->SetPendingSelection(2, 5);
    app->EndGridMode();
    EXPECT_EQ(2, S().selX);
    EXPECT_EQ(5, S().selY);
    EXPECT_FALSE(mixView.shown);
}

TEST_F(GridModesTest, ScrollingWrapsAtBothEnds)
{
    app->OpenToolsList();
    struct Case
    {
        int32_t from, delta, to;
    };
    // Overshooting lands on the opposite end however large the step is, not on a remainder. From
    // row 2 a step of 12 gives 14, past the last row 5, so row 0 is expected; 14 modulo 6 would
    // have given row 2.
    const Case cases[] = {{0, 1, 1}, {5, 1, 0}, {0, -1, 5}, {2, 12, 0}, {2, -12, 5}, {3, -1, 2}};
    for (const Case& c : cases)
    {
        menu->Select(c.from, false);
        app->ScrollCurrentList(c.delta);
        EXPECT_EQ(c.to, menuView.selected) << c.from << " " << c.delta;
    }
}

TEST_F(GridModesTest, StepActionMovesAlongTheRowOrChangesALevel)
{
    const int32_t visible = S().skin->GetVisibleColumns();
    S().selY = Row(1);
    // Stepping wraps within the visible columns, so one step left of column 0 is column visible -
    // 1, not the last column of the whole grid.
    S().selX = 0;
    app->StepAction(-1);
    EXPECT_EQ(visible - 1, S().selX);
    app->StepAction(1);
    EXPECT_EQ(0, S().selX);
    // The level-bar mode on a volume cell changes the level, not the selection.
    const int32_t volume = ColumnOfKind(kCellTrackVolume);
    ASSERT_GE(volume, 0);
    S().selX = volume;
    S().levelMode = 1;
    // The selected row is Row(1), so the step must act on track 1. Starting at 60 leaves room to
    // rise, and only the direction of the change is checked, not its size.
    app->SetTrackVolume(1, 60);
    app->StepAction(1);
    EXPECT_EQ(volume, S().selX);
    EXPECT_GT(S().volume[1], 60);
}

TEST_F(GridModesTest, WithTheVolumeBarsOffTheLevelCellsAreNeitherSteppedOntoNorSelected)
{
    const int32_t visible = S().skin->GetVisibleColumns();
    const int32_t volume = ColumnOfKind(kCellTrackVolume);
    ASSERT_GE(volume, 0);
    // Adding visible before the remainder keeps the left neighbour valid when the volume column is
    // 0: -1 becomes visible - 1, whereas -1 % visible would stay negative in C++.
    auto wrap = [visible](int32_t c) { return (c + visible) % visible; };
    struct Case
    {
        int32_t showVolBar, from, delta, to;
    };
    // With the bars on, a step from the left neighbour lands on the volume column. With them off,
    // the same step passes over it to the right neighbour, and a step back from there passes over
    // it the other way.
    const Case cases[] = {
        {1, wrap(volume - 1), 1, volume},
        {0, wrap(volume - 1), 1, wrap(volume + 1)},
        {0, wrap(volume + 1), -1, wrap(volume - 1)},
    };
    for (const Case& c : cases)
    {
        app->GetOptions().showVolBar = c.showVolBar;
        S().selY = Row(1);
        S().selX = c.from;
        app->StepAction(c.delta);
        EXPECT_EQ(c.to, S().selX) << c.showVolBar << " " << c.from << " " << c.delta;
    }
    app->GetOptions().showVolBar = 0;
    S().selX = wrap(volume + 1);
    // The target lies in another row as well as in the volume column, so the checks show that a
    // refused selection changes neither coordinate.
    app->SelectCell(volume, Row(2));
    EXPECT_EQ(wrap(volume + 1), S().selX) << "a click or a jump leaves the selection where it was";
    EXPECT_EQ(Row(1), S().selY);
    app->GetOptions().showVolBar = 1;
    app->SelectCell(volume, Row(2));
    EXPECT_EQ(volume, S().selX);
}

TEST_F(GridModesTest, EachToolActsOnItsCellKinds)
{
    struct Case
    {
        int32_t tool;
        int32_t copiedKind;  // the copy tool: 0 still copying, else pasting what was copied
        int32_t kind;
        bool applies;
    };
    const Case cases[] = {
        {1, 0, kCellTrackFx, true},           {1, kCellTrackFx, kCellGlobalFx, true},
        {1, kCellGlobalFx, kCellTrackFx, true}, {1, kCellContent, kCellTrackFx, false},
        {5, 0, kCellGlobalFx, true},          {2, 0, kCellTrackFx, false},
        {2, 0, kCellTrackVolume, true},       {3, 0, kCellTrackMuteSolo, true},
        {5, 0, kCellTrackVolume, true},       {4, 0, kCellTrackVolume, false},
        {1, 0, kCellTrackVolume, false},      {4, 0, kCellContent, true},
        {1, kCellContent, kCellContent, true}, {1, kCellTrackFx, kCellContent, false},
        {0, 0, kCellContent, false},          {5, 0, kCellGlobal, false},
    };
    // Any kind other than the two effect kinds falls through to the first content cell. Only
    // copy-tool rows with a copied kind reach this.
    auto cellOfKind = [&](int32_t kind) -> mm_cellinfo* {
        return kind == kCellGlobalFx ? app->GetMainFxCell()
               : kind == kCellTrackFx ? app->GetTrackFxCell(0)
                                      : app->GetTrackCell(0, 0);
    };
    for (const Case& c : cases)
    {
        if (c.tool == 1)
        {
            // The copy tool is chosen through the menu because the test needs copy step 1, which
            // is not part of the state written directly below.
            app->OpenToolsList();
            menu->Select(0, false);
            app->ChooseTool();
            app->EndGridMode();
            EXPECT_EQ(1, app->GetCopyStep());
            if (c.copiedKind)
            {
                Select(cellOfKind(c.copiedKind));
                // The first application takes the selected cell as the source and moves the copy
                // step from 1 to 0; from then on the tool pastes, and what it accepts depends on
                // the copied kind.
                app->ApplyToolToSelectedCell();
                EXPECT_EQ(0, app->GetCopyStep());
            }
        }
        S().tool = c.tool;
        // A loose record with only its kind set is enough, since each expected result is stated
        // per tool, copied kind and cell kind.
        mm_cellinfo cell;
        cell.kind = c.kind;
        EXPECT_EQ(c.applies, app->IsToolApplicable(&cell)) << c.tool << " on " << c.kind << " after " << c.copiedKind;
        // Outside the normal grid mode no tool applies, so even the rows marked true must now give
        // false.
        S().gridMode = 1;
        EXPECT_FALSE(app->IsToolApplicable(&cell));
        S().gridMode = 0;
        app->CancelTool();
    }
}

TEST_F(GridModesTest, ATrackEffectPastesOnTheMainEffectNotOnContent)
{
    const char* fx = "<fxm><unit t=\"delay\"/></fxm>";
    // The effect text and the content path differ, so a paste that wrongly went through would show
    // up in the content cell.
    app->GetTrackFxCell(2)->vars.content.Assign(fx);
    Cell(1, 1).content.Assign("quenvar/brevlin/paks/KX_DedizIvori1/x.mid");
    app->OpenToolsList();
    menu->Select(0, false);
    app->ChooseTool();
    app->EndGridModeFully();
    ASSERT_EQ(1, S().tool);
    Select(app->GetTrackFxCell(2));
    // This first application copies; the later ones on the content cell, the main effect and track
    // 5's effect are paste attempts.
    app->ApplyToolToSelectedCell();
    EXPECT_EQ(0, app->GetCopyStep());

    mm_cellinfo* content = app->GetTrackCell(1, 1);
    EXPECT_FALSE(app->IsToolApplicable(content));
    Select(content);
    app->ApplyToolToSelectedCell();
    EXPECT_STREQ("quenvar/brevlin/paks/KX_DedizIvori1/x.mid", content->vars.content.GetText());

    mm_cellinfo* main = app->GetMainFxCell();
    EXPECT_TRUE(app->IsToolApplicable(main));
    Select(main);
    app->ApplyToolToSelectedCell();
    EXPECT_STREQ(fx, main->vars.content.GetText());
    // The tool stays active for further pastes.
    EXPECT_EQ(1, S().tool);
    mm_cellinfo* other = app->GetTrackFxCell(5);
    Select(other);
    app->ApplyToolToSelectedCell();
    EXPECT_STREQ(fx, other->vars.content.GetText());
}

TEST_F(GridModesTest, RandomisingATrackLeavesItsLevelsAndAColumnOfVolumesGetsNewOnes)
{
    const int32_t volumeColumn = ColumnOfKind(kCellTrackVolume);
    ASSERT_GE(volumeColumn, 0);
    for (uint32_t seed : {1u, 2u, 3u})
    {
        app->GetRandom().SetSeed(seed);
        for (int32_t t = 0; t < S().trackCount; ++t)
        {
            // Level 5 lies below 28, the lowest volume the column draw is expected to give, so a
            // track the draw missed would fail the range check.
            app->SetTrackVolume(t, 5);
            S().pan[t] = 64;
            S().muteSolo[t] = 0;
        }
        // A column of -1 randomises one whole track row; further down, a row of -1 randomises one
        // column across all tracks.
        app->Randomise(-1, Row(3));
        for (int32_t t = 0; t < S().trackCount; ++t)
        {
            EXPECT_EQ(5, S().volume[t]);
            EXPECT_EQ(0, S().muteSolo[t]);
        }
        app->Randomise(volumeColumn, -1);
        for (int32_t t = 0; t < S().trackCount; ++t)
        {
            EXPECT_GE(S().volume[t], 28) << t;
            EXPECT_LE(S().volume[t], 127) << t;
            EXPECT_EQ(64, S().pan[t]) << t;
        }
        // In pan mode the same column draws pans instead of volumes. Track 0 is put back to 5 so
        // that an unwanted volume draw would be noticed.
        S().panMode = true;
        app->SetTrackVolume(0, 5);
        app->Randomise(volumeColumn, -1);
        EXPECT_EQ(5, S().volume[0]);
        // One changed pan among the tracks is enough, because a single draw may land on the
        // starting value 64.
        bool moved = false;
        for (int32_t t = 0; t < S().trackCount; ++t)
        {
            EXPECT_LE(S().pan[t], 127);
            moved = moved || S().pan[t] != 64;
        }
        EXPECT_TRUE(moved);
        S().panMode = false;
    }
}

TEST_F(GridModesTest, RandomContentIsAnotherCandidateOfThePak)
{
    const std::string one = "quenvar/brevlin/paks/KX_One/";
    const std::string two = "quenvar/brevlin/paks/KX_Two/";
    // With a single file in the pak there is no other candidate, so the draw must leave the cell
    // as it was.
    MakePak("KX_One", {"a.mid"});
    const int32_t column = S().skin->GetFirstTrackCellX() + 1;
    Cell(4, 1).content.Assign((one + "a.mid").c_str());
    app->Randomise(column, Row(4));
    EXPECT_EQ(one + "a.mid", Cell(4, 1).content.GetText());

    MakePak("KX_Two", {"a.mid", "b.mid"});
    Cell(4, 1).content.Assign((two + "a.mid").c_str());
    // Set once before the loop: the first draw has to reset this option, and the later ones must
    // leave it off.
    Cell(4, 1).optionalOn[0] = true;
    for (uint32_t seed = 1; seed <= 6; ++seed)
    {
        app->GetRandom().SetSeed(seed);
        // Read again on each pass, because a draw must differ from the current content. With two
        // files the cell therefore alternates: a to b, then b to a.
        const std::string before = Cell(4, 1).content.GetText();
        app->Randomise(column, Row(4));
        const std::string after = Cell(4, 1).content.GetText();
        EXPECT_NE(before, after) << seed;
        EXPECT_TRUE(after == two + "a.mid" || after == two + "b.mid") << after;
        EXPECT_FALSE(Cell(4, 1).optionalOn[0]);
    }
    // Skip and silent cells are not drawn for.
    for (int32_t mode : {1, 2})
    {
        Cell(4, 1).content.Assign((two + "a.mid").c_str());
        Cell(4, 1).cellMode = mode;
        app->Randomise(column, Row(4));
        EXPECT_EQ(two + "a.mid", Cell(4, 1).content.GetText()) << mode;
    }
}

TEST_F(GridModesTest, ClearAllCellsKeepsSkipAndSilentCells)
{
    const char* kinds[] = {"quenvar/x/a.mid", "quenvar/x/b.mid", "quenvar/x/c.mid"};
    // The loop value serves as both the row and the cell mode, giving one normal, one skip and one
    // silent cell in the same column.
    for (int32_t mode = 0; mode < 3; ++mode)
    {
        Cell(mode, 2).content.Assign(kinds[mode]);
        Cell(mode, 2).cellMode = mode;
    }
    app->ClearAllCells();
    EXPECT_TRUE(Cell(0, 2).content.IsEmpty());
    EXPECT_STREQ(kinds[1], Cell(1, 2).content.GetText());
    EXPECT_EQ(1, Cell(1, 2).cellMode);
    EXPECT_STREQ(kinds[2], Cell(2, 2).content.GetText());
    EXPECT_EQ(2, Cell(2, 2).cellMode);
}

TEST_F(GridModesTest, SkipSilentAndClearToolsSetTheCellMode)
{
    struct Case
    {
        int32_t tool;
        int32_t mode;
    };
    // All three tools empty the cell and differ only in the mode they leave behind: 5 gives 0, 6
    // gives 1 and 7 gives 2.
    const Case cases[] = {{5, 0}, {6, 1}, {7, 2}};
    for (const Case& c : cases)
    {
        Cell(3, 0).content.Assign("quenvar/x/a.mid");
        // The previous pass leaves its own mode in this cell, so content and mode are restored
        // before the next tool is tried.
        Cell(3, 0).cellMode = 0;
        Cell(3, 0).repeatBase = 7;
        Select(app->GetTrackCell(3, 0));
        S().tool = c.tool;
        app->ApplyToolToSelectedCell();
        EXPECT_TRUE(Cell(3, 0).content.IsEmpty()) << c.tool;
        EXPECT_EQ(c.mode, Cell(3, 0).cellMode) << c.tool;
    }
}
