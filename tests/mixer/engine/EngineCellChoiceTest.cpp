// How a track moves from cell to cell, heard bar by bar: repeats, loop mode,
// the locked column, one-shot triggers, skip cells, and the command answers.
#include "tests/mixer/engine/EngineTestSupport.h"

#include <set>

using namespace engine_test;

namespace
{

// Every test gives the cells constant levels, one level for each cell, so the level heard in a bar
// tells which cell played it. FillTrack loads the row, the test sets modes or sends commands, and
// Bars or a direct look at the output checks the result. Bars can decode only track 0 sounding
// alone, because it reads the summed output.
class CellChoice : public Engine
{
protected:
    // Cells 0..3 of track 0: one bar each of levels 1000, 2000, 3000, 4000.
    void FillTrack()
    {
        for (int32_t c = 0; c < 4; ++c)
        {
            // Levels start at 1000, not 0, because Bars takes a zero output for silence.
            m_samples.push_back(DcSample(kBar, int16_t(1000 * (c + 1))));
            PutSample(0, c, *m_samples.back());
        }
    }
    // The cell heard in the middle of each bar (-1 silence).
    std::vector<int32_t> Bars(int32_t bars)
    {
        RenderFrames(int64_t(bars) * kBar);
        std::vector<int32_t> heard;
        for (int32_t b = 0; b < bars; ++b)
        {
            // Frames count from the start of all output, not from this call. The middle of the bar
            // lies clear of the start fade and of the switches at the bar lines.
            const int32_t v = Left(int64_t(b) * kBar + kBar / 2);
            // For example a level of 3000 gives 3 - 1 = cell 2.
            heard.push_back(v == 0 ? -1 : v / Fixed(1000) - 1);
        }
        return heard;
    }
    // The cells point into the chunks of these samples, so the samples have to live as long as
    // anything is rendered.
    std::vector<std::unique_ptr<Sample>> m_samples;
};

// A base of 2 gives cell 0 two passes, while a base of 0 still gives cell 1 one pass. After cell 3
// the row wraps to cell 0, which gets its two passes again.
TEST_F(CellChoice, RepeatBaseAndRangeSetThePassesOfACell)
{
    FillTrack();
    Cell(0, 0)->vars.repeatBase = 2;
    Cell(0, 1)->vars.repeatBase = 0;
    Start();
    EXPECT_EQ((std::vector<int32_t>{0, 0, 1, 2, 3, 0, 0, 1}), Bars(8));
}

TEST_F(CellChoice, ARangeOfMinusOneGivesOneOrTwoPasses)
{
    FillTrack();
    Cell(0, 0)->vars.repeatBase = 2;
    Cell(0, 0)->vars.repeatRange = -1;
    Start();
    // A round takes four or five bars, so 48 bars hold at least nine finished runs of cell 0,
    // enough draws to expect both lengths.
    const std::vector<int32_t> heard = Bars(48);
    std::set<int32_t> runs;
    int32_t run = 0;
    for (size_t b = 0; b < heard.size(); ++b)
    {
        if (heard[b] == 0) ++run;
        else if (run > 0)
        {
            // A run counts only once another cell follows it, so one cut off by the last bar
            // cannot pass for a short run.
            runs.insert(run);
            run = 0;
        }
    }
    EXPECT_EQ((std::set<int32_t>{1, 2}), runs);
}

TEST_F(CellChoice, LoopModeStopsAfterThePassWithoutAQueuedCellAndLoopsWithOne)
{
    FillTrack();
    m_samples.push_back(DcSample(kBar, 500));
    PutSample(1, 2, *m_samples.back());
    State().playMode[0] = 4;
    // In loop mode a track that queues its own cell goes on repeating it.
    State().queuedCell[0] = 0;
    State().playMode[1] = 4;
    State().queuedCell[1] = 2;
    State().lockedColumn = 1;  // loop mode takes no part in the locked column
    Start();
    EXPECT_EQ(0, State().playingCell[0].load());
    EXPECT_EQ(2, State().playingCell[1].load());
    RenderFrames(kBar / 2);
    // Only the state changes here, without a command: the pass under way still plays to its end,
    // and track 0 drops out from the second bar while track 1 loops on.
    State().queuedCell[0] = -1;
    RenderFrames(3 * kBar);
    EXPECT_EQ(Fixed(1000) + Fixed(500), Left(kBar / 2));
    EXPECT_EQ(Fixed(500), Left(kBar + kBar / 2));
    EXPECT_EQ(Fixed(500), Left(2 * kBar + kBar / 2));
    EXPECT_EQ(-1, State().playingCell[0].load());
    EXPECT_EQ(2, State().playingCell[1].load());
}

TEST_F(CellChoice, ALockedColumnReplaysItsCellAndDrawsTheRepeatAgain)
{
    FillTrack();
    State().lockedColumn = 2;
    Cell(0, 2)->vars.repeatBase = 5;
    Start();
    EXPECT_EQ((std::vector<int32_t>{2, 2, 2, 2}), Bars(4));
    // Had the count run down over the four passes, it would no longer be 5 here.
    EXPECT_EQ(5, server->GetTrack(0)->repeat) << "drawn again on each pass";
}

TEST_F(CellChoice, OneShotIsSilentUntilTriggeredAndASecondTriggerStopsIt)
{
    FillTrack();
    State().playMode[0] = 8;
    Start();
    Render(20);
    EXPECT_TRUE(Silent(0, 20 * kFrames));
    Select(0, 1);
    ASSERT_EQ(0, Command(BrevlinSvr::kTriggerCell));
    EXPECT_EQ(1, State().trigger[0].load());
    // The output is interleaved stereo, so half its size is the next frame to be rendered, the one
    // where the trigger takes effect.
    const int64_t triggered = static_cast<int64_t>(out.size() / 2);
    // Twenty blocks are far shorter than the one-bar sample, so the later silence comes from the
    // second trigger and not from the end of the pass.
    Render(20);
    EXPECT_TRUE(Constant(triggered, triggered + 20 * kFrames, Fixed(2000))) << "at once, from its start";
    ASSERT_EQ(0, Command(BrevlinSvr::kTriggerCell));
    EXPECT_EQ(-1, State().trigger[0].load());
    const int64_t stopped = static_cast<int64_t>(out.size() / 2);
    Render(20);
    EXPECT_TRUE(Silent(stopped, stopped + 20 * kFrames));
}

TEST_F(CellChoice, AOnePassTriggerFallsSilentAtTheEndOfThePass)
{
    FillTrack();
    State().playMode[0] = 8;
    Start();
    Render(2);
    Select(0, 3);
    ASSERT_EQ(0, Command(BrevlinSvr::kTriggerCell));
    const int64_t triggered = static_cast<int64_t>(out.size() / 2);
    RenderFrames(triggered + 2 * kBar);
    // The pass is counted from the trigger and not from the bar grid: it starts two blocks in and
    // ends two blocks after the first bar line.
    EXPECT_TRUE(Constant(triggered, triggered + kBar, Fixed(4000)));
    EXPECT_TRUE(Silent(triggered + kBar, triggered + 2 * kBar));
    EXPECT_EQ(-1, State().trigger[0].load());
}

TEST_F(CellChoice, SkipCellsArePassedOverAndARowWithoutAPlayableCellStops)
{
    FillTrack();
    Cell(0, 1)->vars.cellMode = 1;
    Start();
    EXPECT_EQ((std::vector<int32_t>{0, 2, 3, 0}), Bars(4));
}

TEST_F(CellChoice, NoPlayableCellStopsAfterTwoWrapsAndShowsMinusOne)
{
    FillTrack();
    Start();
    RenderFrames(kBar / 2);
    // Cell 0 is already sounding when it becomes a skip cell. Its pass is finished, and only the
    // choice at the bar line finds nothing to play.
    for (int32_t c = 0; c < 4; ++c) Cell(0, c)->vars.cellMode = 1;
    RenderFrames(3 * kBar);
    EXPECT_EQ(-1, State().playingCell[0].load());
    // The row has cells 0 to 3, so 4 is the position just past the last one.
    EXPECT_EQ(4, server->GetTrack(0)->current) << "the stop position";
    EXPECT_TRUE(Silent(kBar, 3 * kBar));
}

TEST_F(CellChoice, TheStartShowsTheFirstPlayableCell)
{
    FillTrack();
    Cell(0, 0)->vars.cellMode = 1;
    for (int32_t c = 0; c < 4; ++c) Cell(1, c)->vars.cellMode = 1;
    Start();
    EXPECT_EQ(1, State().playingCell[0].load());
    EXPECT_EQ(1, server->GetTrack(0)->current) << "a skip cell is never played first";
    // A row with nothing playable at the start shows 4, unlike a track that runs out of cells
    // while playing, which shows -1.
    EXPECT_EQ(4, State().playingCell[1].load());
    EXPECT_EQ((std::vector<int32_t>{1, 2}), Bars(2));
}

TEST_F(CellChoice, UnknownCommandsAndSkipTargetsAnswerMinusNineNineNine)
{
    FillTrack();
    Cell(0, 2)->vars.cellMode = 1;
    Start();
    Render(3);
    // Kept to show that a refused command leaves the playing cell's countdown and the queued
    // switch untouched.
    const int32_t remaining = server->GetTrack(0)->GetCell(0)->remaining;
    for (int32_t command : {0, 6, 14, 99, -1})
    {
        EXPECT_EQ(-999, Command(command)) << command;
        EXPECT_EQ(remaining, server->GetTrack(0)->GetCell(0)->remaining);
        EXPECT_EQ(-1, server->GetTrack(0)->next);
    }
    Select(0, 2);
    // Cell 2 exists but is a skip cell, which gives -999, while a cell outside the row gives -998
    // below. Neither may leave a switch pending.
    EXPECT_EQ(-999, Command(BrevlinSvr::kQueueCell));
    EXPECT_EQ(-1, server->GetTrack(0)->next);
    EXPECT_FALSE(server->GetTrack(0)->GetCell(0)->switchPending);
    Select(0, 7);
    EXPECT_EQ(-998, Command(BrevlinSvr::kQueueCell)) << "outside the track's cells";
    EXPECT_EQ(-999, Command(BrevlinSvr::kSetFxChain, 13)) << "no such effect slot";
    EXPECT_EQ(-999, BrevlinSvr::Command(nullptr, BrevlinSvr::kStart, 0));
}

TEST_F(CellChoice, StopAtBarEndsTheTrackOnTheBoundary)
{
    FillTrack();
    State().playMode[0] = 4;
    State().queuedCell[0] = 0;
    Start();
    RenderFrames(kBar / 3);
    Select(0, 0);
    // The queued cell is cleared before the command, a third of the way into the bar. The cell
    // still sounds up to the bar line.
    State().queuedCell[0] = -1;
    ASSERT_EQ(0, Command(BrevlinSvr::kStopAtBar));
    RenderFrames(3 * kBar);
    EXPECT_TRUE(Constant(kFrames, kBar, Fixed(1000)));
    EXPECT_TRUE(Silent(kBar, 3 * kBar));
    EXPECT_EQ(-1, State().playingCell[0].load());
}

TEST_F(CellChoice, SwappedCellsKeepTheirContentAndTheCurrentCellFollows)
{
    FillTrack();
    State().playMode[0] = 4;
    State().queuedCell[0] = 0;
    Start();
    RenderFrames(kBar / 2);
    // Kept to check that the swap moves the same player object to the new position, rather than
    // making another one there.
    MmCell* player = server->GetTrack(0)->GetCell(0);
    // The command takes its track and both cells from these state fields, so they are set before
    // it is sent.
    State().swapTrack = 0;
    State().swapCellA = 0;
    State().swapCellB = 3;
    ASSERT_EQ(0, Command(BrevlinSvr::kSwapCells));
    EXPECT_EQ(3, server->GetTrack(0)->current);
    EXPECT_EQ(3, State().playingCell[0].load());
    EXPECT_EQ(player, server->GetTrack(0)->GetCell(3));
    EXPECT_EQ(player, Cell(0, 3)->vars.cellPlayer);
    EXPECT_EQ(m_samples[0]->chunks.data(), Cell(0, 3)->vars.sampleChunks);
    EXPECT_EQ(m_samples[3]->chunks.data(), Cell(0, 0)->vars.sampleChunks);
    RenderFrames(kBar);
    // Cell 3 held the level 4000 before the swap, so an unbroken 1000 shows that the player still
    // reads its own sample.
    EXPECT_TRUE(Constant(kFrames, kBar, Fixed(1000))) << "the playing content plays on";
    State().swapCellB = 9;
    EXPECT_EQ(-998, Command(BrevlinSvr::kSwapCells));
}

}  // namespace
