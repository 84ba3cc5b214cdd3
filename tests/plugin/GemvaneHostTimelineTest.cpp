// Where the host is, from what it reports block by block: positions it
// leaves out, repeats, never moves or cannot advance, jumps, its pace
// without its tempo, and bars.
#include "plugin/GemvaneHostTimeline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "plugin/GemvanePluginLimits.h"

namespace {

constexpr double kBlockMs = 1000.0 * 512 / 48000;  // 10.67 ms
constexpr double kBeatsPerBlock = kBlockMs / 500;  // at 120 bpm

GemvaneHostReport Report(double ppq, double bpm = 120.0)
{
    GemvaneHostReport r;
    r.hasPpq = true;
    r.ppq = ppq;
    r.bpm = bpm;
    return r;
}

}  // namespace

TEST(GemvaneHostTimeline, FollowsOnlyAUsablePositionWithATempo)
{
    struct Case
    {
        const char* what;
        GemvaneHostReport report;
        bool following;
    };
    GemvaneHostReport none = Report(3.0);
    none.hasPpq = false;
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {"a moving position", Report(3.0), true},
        {"no position", none, false},
        {"NaN", Report(std::nan("")), false},
        {"infinity", Report(inf), false},
        {"minus infinity", Report(-inf), false},
        {"1e18, too large to advance", Report(1e18), false},
        {"at the bound", Report(kGemvaneMaxHostPositionBeats), true},
        {"past the bound", Report(std::nextafter(kGemvaneMaxHostPositionBeats, inf)), false},
        {"before the bound's other end", Report(-kGemvaneMaxHostPositionBeats), true},
        {"a negative position (a pre-roll)", Report(-2.5), true},
        {"no tempo", Report(3.0, 0.0), false},
        {"a NaN tempo", Report(3.0, std::nan("")), false},
    };
    for (const Case& c : cases)
    {
        GemvaneHostTimeline timeline;
        timeline.Block(c.report, kBlockMs);
        EXPECT_EQ(timeline.IsFollowing(), c.following) << c.what;
        if (c.following)
            EXPECT_EQ(timeline.GetBeats(), c.report.ppq) << c.what;
    }
}

TEST(GemvaneHostTimeline, ARepeatedPositionRunsOnAtTheHostsTempo)
{
    // Refreshed every N calls, or never after the first: where the host truly is, each block.
    for (int every : {1, 4, 8, 16, 1000000})
    {
        GemvaneHostTimeline timeline;
        int64_t epoch = 0;
        double reported = 0.0;
        for (int i = 0; i < 200; ++i)
        {
            const double truth = 2.0 + i * kBeatsPerBlock;
            if (i % every == 0)
                reported = truth;
            timeline.Block(Report(reported), kBlockMs);
            ASSERT_TRUE(timeline.IsFollowing());
            ASSERT_NEAR(timeline.GetBeats(), truth, 1e-9) << "every " << every << ", block " << i;
            if (i == 0)
                epoch = timeline.GetEpoch();
        }
        EXPECT_EQ(timeline.GetEpoch(), epoch) << "no jump, every " << every;
    }
    // A tempo change while the position repeats: each block on at its own tempo.
    GemvaneHostTimeline timeline;
    timeline.Block(Report(8.0, 120.0), kBlockMs);
    timeline.Block(Report(8.0, 180.0), kBlockMs);
    timeline.Block(Report(8.0, 60.0), kBlockMs);
    EXPECT_NEAR(timeline.GetBeats(), 8.0 + kBlockMs / 60000 * (120.0 + 180.0), 1e-12);
}

TEST(GemvaneHostTimeline, AMoveBackOrForwardPastTheHostsRoundingStartsAnEpoch)
{
    struct Case
    {
        const char* what;
        double next;  // reported in the second block, the host having played one block from beat 8
        bool jump;
    };
    const double on = 8.0 + kBeatsPerBlock;
    const double ms = 120.0 / 60000;  // beats in a ms at 120 bpm
    const Case cases[] = {
        {"on", on, false},
        {"5 ms ahead (its rounding)", on + 5 * ms, false},
        {"5 ms behind", on - 5 * ms, false},
        {"12 ms ahead", on + 12 * ms, true},
        {"12 ms behind (a loop of a few ms)", on - 12 * ms, true},
        {"half a beat ahead", on + 0.5, true},
        {"half a beat behind (a loop of half a beat)", on - 0.5, true},
        {"a locate forward", on + 1.01, true},
        {"a loop back", 0.0, true},
        {"a locate far away", 1e6, true},
    };
    for (const Case& c : cases)
    {
        GemvaneHostTimeline timeline;
        timeline.Block(Report(8.0), kBlockMs);
        const int64_t epoch = timeline.GetEpoch();
        timeline.Block(Report(c.next), kBlockMs);
        EXPECT_EQ(timeline.GetEpoch() != epoch, c.jump) << c.what;
        EXPECT_EQ(timeline.GetBeats(), c.next) << c.what;
    }
    // Following begins anew after blocks without a position: a new epoch too.
    GemvaneHostTimeline timeline;
    timeline.Block(Report(8.0), kBlockMs);
    GemvaneHostReport none;
    timeline.Block(none, kBlockMs);
    EXPECT_FALSE(timeline.IsFollowing());
    const int64_t epoch = timeline.GetEpoch();
    timeline.Block(Report(8.0 + 2 * kBeatsPerBlock), kBlockMs);
    EXPECT_TRUE(timeline.IsFollowing());
    EXPECT_NE(timeline.GetEpoch(), epoch);
    // And after a stopped transport's reset, a position equal to the last is taken as it comes.
    timeline.Reset();
    timeline.Block(Report(8.0 + 2 * kBeatsPerBlock), kBlockMs);
    EXPECT_EQ(timeline.GetBeats(), 8.0 + 2 * kBeatsPerBlock);
}

// A host that gives its position but not its tempo: the pace its position
// moves at is the tempo, from the second block, also refreshed every few
// calls; a tempo change it makes is taken within a few calls and is no jump;
// a jump keeps the pace; a position that never moves gives none.
TEST(GemvaneHostTimeline, WithoutItsTempoAHostsPaceIsTheTempo)
{
    struct Case
    {
        const char* what;
        int every;        // the position refreshed every this many calls
        double bpm, then;  // its tempo, and from block 100 on
        double jumpBy;    // beats it jumps at block 150 (0: none)
    };
    const Case cases[] = {
        {"90 bpm", 1, 90, 90, 0},
        {"90 bpm refreshed every 4 calls", 4, 90, 90, 0},
        {"90 to 133.5 bpm", 1, 90, 133.5, 0},
        {"90 to 60 bpm, refreshed every 4 calls", 4, 90, 60, 0},
        {"90 bpm, a loop back of a beat", 1, 90, 90, -1},
        {"90 bpm, a locate 9 beats on", 1, 90, 90, 9},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        GemvaneHostTimeline timeline;
        double truth = 3.0, reported = 3.0;
        int64_t epoch = 0;
        int jumps = 0;
        for (int i = 0; i < 200; ++i)
        {
            const double bpm = i < 100 ? c.bpm : c.then;
            if (i == 150 && c.jumpBy != 0)
                truth += c.jumpBy;
            if (i % c.every == 0 || i == 150)
                reported = truth;
            GemvaneHostReport r = Report(reported, 0.0);
            timeline.Block(r, kBlockMs);
            if (i == 0)
            {
                EXPECT_FALSE(timeline.IsFollowing()) << "no pace from one report";
                truth += kBlockMs * bpm / 60000;
                continue;
            }
            if (i >= c.every)
            {
                ASSERT_TRUE(timeline.IsFollowing()) << i;
                if (i == c.every)
                    epoch = timeline.GetEpoch();
                jumps += timeline.GetEpoch() != epoch;
                epoch = timeline.GetEpoch();
                // Where the host is within a ms of its time, and its tempo within a hundredth of a bpm,
                // once it had a few calls at it.
                if (i < 100 || i > 100 + 3 * c.every)
                {
                    EXPECT_NEAR(timeline.GetBeats(), truth, bpm / 60000) << i;
                    EXPECT_NEAR(timeline.GetBpm(), bpm, 0.01) << i;
                }
            }
            truth += kBlockMs * bpm / 60000;
        }
        EXPECT_EQ(jumps, c.jumpBy != 0 ? 1 : 0);
    }
    // A position that never moves has no pace: the piece plays by its own tempo.
    GemvaneHostTimeline still;
    for (int i = 0; i < 50; ++i)
        still.Block(Report(3.0, 0.0), kBlockMs);
    EXPECT_FALSE(still.IsFollowing());
    EXPECT_EQ(still.GetBpm(), 0.0);
}

TEST(GemvaneHostTimeline, BarsFromTheHostsSignatureAndBarStartWhereUsable)
{
    struct Case
    {
        int32_t numerator, denominator;
        double barBeats;  // 0: the piece's meter
    };
    const Case cases[] = {
        {4, 4, 4.0},   {3, 4, 3.0},  {6, 8, 3.0},   {7, 16, 1.75},
        {kGemvaneMaxHostSignatureValue, kGemvaneMaxHostSignatureValue, 4.0},
        {0, 4, 0.0},   {-3, 4, 0.0}, {kGemvaneMaxHostSignatureValue + 1, 4, 0.0},
        {4, 0, 0.0},   {4, 3, 0.0},  {4, 2 * kGemvaneMaxHostSignatureValue, 0.0},
        {4, -4, 0.0},
    };
    for (const Case& c : cases)
    {
        GemvaneHostReport r = Report(9.0);
        r.hasSignature = true;
        r.numerator = c.numerator;
        r.denominator = c.denominator;
        GemvaneHostTimeline timeline;
        timeline.Block(r, kBlockMs);
        EXPECT_EQ(timeline.GetBarBeats(), c.barBeats) << c.numerator << "/" << c.denominator;
    }
    GemvaneHostReport r = Report(9.0);
    GemvaneHostTimeline timeline;
    timeline.Block(r, kBlockMs);
    EXPECT_EQ(timeline.GetBarBeats(), 0.0) << "no signature: the piece's meter";
    EXPECT_EQ(timeline.GetBarOrigin(), 0.0) << "no bar start: bars from the song's start";
    for (double start : {7.5, std::nan(""), 1e18})
    {
        r.hasBarStart = true;
        r.barStart = start;
        r.ppq += kBeatsPerBlock;
        timeline.Block(r, kBlockMs);
        EXPECT_EQ(timeline.GetBarOrigin(), std::isfinite(start) && start < 1e9 ? start : 0.0) << start;
    }
}
