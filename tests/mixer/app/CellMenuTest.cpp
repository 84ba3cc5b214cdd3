// The cell content dialog's hand-over and results, the cell menu's entries,
// and a tempo and root change reaching composer cells and shared loops.
#include <gtest/gtest.h>

#include <string>

#include "composer/document/GemvaneDocPiece.h"
#include "composer/document/GemvaneParameterTable.h"
#include "composer/document/Gemvane_File.h"
#include "mixer/app/BrevlinLimits.h"
#include "mixer/grid/BrevlinGridMath.h"
#include "sound/nodes/FxPGemvane.h"
#include "tests/mixer/MixerAppTestSupport.h"
#include "tests/mixer/mix/MixFormsSupport.h"

namespace
{
// Two no-break spaces in UTF-8, each the bytes C2 A0. They open the menu texts checked below.
const char kNoBreak2[] = "\xC2\xA0\xC2\xA0";

BrevlinCellContentRequest g_cellMenuRequest;
int g_cellMenuRequests = 0;
// Keeps the request for the test and reports success without showing a dialog. The values pointer
// is not followed, so it still leads to the app's own values, and later changes there can be seen
// through it.
bool CellMenuFakeContentDialog(VosAppBrevlin*, const BrevlinCellContentRequest& request)
{
    g_cellMenuRequest.titleName = request.titleName;
    g_cellMenuRequest.locked = request.locked;
    g_cellMenuRequest.infoLink = request.infoLink;
    g_cellMenuRequest.values = request.values;
    g_cellMenuRequest.midiLike = request.midiLike;
    g_cellMenuRequest.pakDisplayName = request.pakDisplayName;
    g_cellMenuRequest.player = request.player;
    ++g_cellMenuRequests;
    return true;
}

std::string g_cellMenuFxTitle;
bool CellMenuFakeFxDialog(VosAppBrevlin*, const char* title, bool)
{
    g_cellMenuFxTitle = title;
    return true;
}

class CellMenuTest : public MixFormsTest
{
public:
    // Starts from an empty set, so apart from these two no dialog opener is registered during the
    // tests.
    void SetUp() override
    {
        MixFormsTest::SetUp();
        BrevlinDialogOpeners openers;
        openers.cellContent = &CellMenuFakeContentDialog;
        openers.cellFx = &CellMenuFakeFxDialog;
        VosAppBrevlin::SetDialogOpeners(openers);
        g_cellMenuRequests = 0;
        g_cellMenuFxTitle.clear();
    }
    void TearDown() override
    {
        // The openers belong to the class and not to one app, so they are emptied or the fakes
        // would stay registered for later tests.
        VosAppBrevlin::SetDialogOpeners(BrevlinDialogOpeners());
        MixFormsTest::TearDown();
    }
    int X(int cell) { return S().skin->GetFirstTrackCellX() + cell; }
    int Y(int track) { return S().skin->GetFirstTrackCellY() + track; }
    void Select(int track, int cell) { app->SelectCell(X(cell), Y(track)); }
    void Put(int track, int cell, const char* path) { app->SetCellContentByName(X(cell), Y(track), path); }
    // Flag 1 asks for an entry's text. A positive answer is the address of a C string; anything
    // else is a code, shown as "<-999>" so that a test can compare both forms as text.
    std::string Text(int32_t entry)
    {
        const intptr_t answer = app->OnCellMenuRequest(entry, 1);
        return answer > 0 ? reinterpret_cast<const char*>(answer) : std::string("<") + std::to_string(answer) + ">";
    }
};
}  // namespace

TEST_F(CellMenuTest, SkipKeepsOneCellOfATrackPlaying)
{
    struct Case
    {
        std::vector<int> skipCells;
        int target;
        int mode;  // the target's mode afterwards
    };
    // Skipping gives mode 1 while another cell can still play. With cells 0, 1 and 2 already
    // skipped, cell 3 is cleared but ends in mode 0.
    const Case cases[] = {{{}, 2, 1}, {{0, 1}, 2, 1}, {{0, 1, 2}, 3, 0}};
    for (const Case& c : cases)
    {
        app->ClearMix();
        for (int cell : c.skipCells)
            Cell(0, cell).cellMode = 1;
        Put(0, c.target, kMixerTestLoop);
        Select(0, c.target);
        EXPECT_EQ(0, app->OnCellMenuRequest(3, 8));
        EXPECT_TRUE(Cell(0, c.target).content.IsEmpty());
        EXPECT_EQ(c.mode, Cell(0, c.target).cellMode) << c.skipCells.size();
    }
    // Silent: cleared, mode 2.
    Put(1, 0, kMixerTestLoop);
    Select(1, 0);
    EXPECT_EQ(0, app->OnCellMenuRequest(4, 4));
    EXPECT_TRUE(Cell(1, 0).content.IsEmpty());
    EXPECT_EQ(2, Cell(1, 0).cellMode);
}

TEST_F(CellMenuTest, EntryTextsStreamSkipAndAudioMode)
{
    Put(0, 0, kMixerTestLoop);
    Select(0, 0);
    Cell(0, 0).startPosition = 5;
    EXPECT_EQ(std::string(kNoBreak2) + "-[BROWSE]", Text(2));
    EXPECT_EQ(std::string(kNoBreak2) + "-[SKIP]", Text(3));
    EXPECT_EQ(std::string(kNoBreak2) + "-[SILENT]", Text(4));
    EXPECT_EQ(std::string(kNoBreak2) + "-<STREAM SKIP ms: 5>", Text(5));
    EXPECT_EQ(std::string(kNoBreak2) + "-<AUDIO: Sample>", Text(6));
    EXPECT_EQ("<-999>", Text(7));
    // A flag the entry does not handle is answered with -996, while an unknown entry gave -999.
    EXPECT_EQ(-996, app->OnCellMenuRequest(5, 16));
    struct Step
    {
        int32_t flags;
        int32_t after;
    };
    // Starting at 5, flag 2 brings the position to 0 and a second one leaves it there instead of
    // going negative. Flags 4 and 8 then add 10 each, giving 10 and 20.
    for (const Step& s : {Step{2, 0}, Step{2, 0}, Step{4, 10}, Step{8, 20}})
    {
        EXPECT_EQ(2, app->OnCellMenuRequest(5, s.flags));
        EXPECT_EQ(s.after, Cell(0, 0).startPosition) << s.flags;
    }
    // The audio mode flips, becomes the option for new content and reloads.
    EXPECT_EQ(2, app->OnCellMenuRequest(6, 8));
    EXPECT_EQ(1, Cell(0, 0).recordingOption);
    EXPECT_EQ(1, app->GetOptions().lemrl2);
    EXPECT_STREQ(kMixerTestLoop, Cell(0, 0).content.GetText());
    EXPECT_EQ(std::string(kNoBreak2) + "-<AUDIO: Stream>", Text(6));
    // Flag 2 flips the mode just as flag 8 did, so it returns to the first setting.
    EXPECT_EQ(2, app->OnCellMenuRequest(6, 2));
    EXPECT_EQ(0, app->GetOptions().lemrl2);
}

TEST_F(CellMenuTest, ContentDialogGetsTheCellAndWritesBackOnClose)
{
    Put(2, 1, kMixerTestComposer);
    Select(2, 1);
    CellVariableData& v = Cell(2, 1);
    ASSERT_NE(nullptr, v.composer);
    // Set before opening, since opening copies the cell's values for the dialog to edit.
    v.lengthBars = 3;
    v.repeatBase = 2;
    app->OpenCellContentDialog();
    ASSERT_EQ(1, g_cellMenuRequests);
    EXPECT_STREQ("EP 4ths chord circle", g_cellMenuRequest.titleName.GetText());
    EXPECT_TRUE(g_cellMenuRequest.midiLike);
    EXPECT_STREQ("RarAre 1 (D Major)", g_cellMenuRequest.pakDisplayName.GetText());
    EXPECT_FALSE(g_cellMenuRequest.locked);
    EXPECT_EQ(v.player, g_cellMenuRequest.player);
    ASSERT_EQ(&app->GetCellDialogValues(), g_cellMenuRequest.values);
    EXPECT_EQ(3, g_cellMenuRequest.values->lengthBars);

    // Same lengths: the composer is not touched (a marker survives).
    const std::string lengthBefore = PieceParamText(v.composer, 15);
    // If closing wrote the unchanged length to the composer, it would replace this marker.
    GemvaneDocSetPieceParam(v.composer->GetDocument(), 15, "777");
    app->OnCellContentDialogClosed(1);
    EXPECT_EQ("777", PieceParamText(v.composer, 15));
    // Export (4) and import (6) only write back; a new length reaches the composer.
    BrevlinCellDialogValues& d = app->GetCellDialogValues();
    // The reference leads to the app's own values, so writing here does what the dialog's controls
    // would do.
    d.repeatBase = 5;
    d.repeatRange = 1;
    app->OnCellContentDialogClosed(4);
    EXPECT_EQ(5, v.repeatBase);
    EXPECT_EQ(1, v.repeatRange);
    EXPECT_EQ("777", PieceParamText(v.composer, 15));
    // The cell had 3 bars, so 6 is a real change and replaces the marker in the composer.
    d.lengthBars = 6;
    app->OnCellContentDialogClosed(6);
    EXPECT_EQ(6, v.lengthBars);
    EXPECT_EQ("6", PieceParamText(v.composer, 15));
    EXPECT_STREQ(kMixerTestComposer, v.content.GetText());
    EXPECT_EQ(0, v.cellMode);

    // 8 locks the cell (its track's queued cell), 2 clears it.
    app->OnCellContentDialogClosed(8);
    // The entry for track 2 names cell 1, the selected one; -1 further down means that no cell is
    // queued.
    EXPECT_EQ(1, S().queuedCell[2]);
    // Opened again because the locked flag is read when the request is made.
    app->OpenCellContentDialog();
    EXPECT_TRUE(g_cellMenuRequest.locked);
    app->OnCellContentDialogClosed(2);
    EXPECT_TRUE(v.content.IsEmpty());
    EXPECT_EQ(-1, S().queuedCell[2]);

    // 5 moves to the row's FX cell and opens its dialog.
    app->GetTrackFxCell(2)->vars.content.Assign("<fxm><unit t=\"c/Delay\" p=\"a=1\"/></fxm>");
    Select(2, 1);
    app->OnCellContentDialogClosed(5);
    EXPECT_EQ(S().skin->GetFxColumn(), S().selX);
    EXPECT_EQ(Y(2), S().selY);
    EXPECT_EQ("c/Delay", g_cellMenuFxTitle);
}

TEST_F(CellMenuTest, ATempoChangeReachesComposersAndRedecodesSharedLoops)
{
    Put(0, 0, kMixerTestLoop);
    Put(3, 2, kMixerTestLoop);
    Put(1, 0, kMixerTestComposer);
    // Kept to compare with the new decoding. A beat lasts 60 / 96 = 0.625 s at the old tempo and
    // 60 / 120 = 0.5 s at the new one, so the loop needs fewer bytes.
    const int32_t oldBytes = Cell(0, 0).sampleBytes;
    ASSERT_GT(oldBytes, 0);
    // Both cells share one cached decoding. The change must keep it shared, which is checked again
    // after the new tempo is set.
    ASSERT_EQ(Cell(0, 0).cacheEntry, Cell(3, 2).cacheEntry);
    ASSERT_NE(nullptr, Cell(1, 0).composer);

    app->SetMixTempoAndRoot(120, "E");
    EXPECT_EQ(120, S().tempo.GetBpm());
    EXPECT_STREQ("E", S().rootName->GetText());
    // Both cells hold the new decoding, a bar of 120 bpm shorter than one of 96.
    EXPECT_LT(Cell(0, 0).sampleBytes, oldBytes);
    EXPECT_EQ(Cell(0, 0).sampleBytes, Cell(3, 2).sampleBytes);
    EXPECT_EQ(Cell(0, 0).cacheEntry, Cell(3, 2).cacheEntry);
    EXPECT_STREQ(kMixerTestLoop, Cell(3, 2).content.GetText());
    EXPECT_EQ("120", PieceParamText(Cell(1, 0).composer, 10));
    EXPECT_EQ("E", PieceParamText(Cell(1, 0).composer, 19));
    // The bar length must follow the tempo as well, or the loops and the grid would run apart.
    EXPECT_EQ(SamplesPerBar(S().outputRate, S().tempo), S().barLength.load());

    // Tempos are clamped like mix tempos.
    app->SetMixTempoAndRoot(100000, "D");
    EXPECT_EQ(kBrevlinMaxMixTempo, S().tempo.GetBpm());
    app->SetMixTempoAndRoot(-5, "D");
    EXPECT_EQ(kBrevlinMinMixTempo, S().tempo.GetBpm());
}
