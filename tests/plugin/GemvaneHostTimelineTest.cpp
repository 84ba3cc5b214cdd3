// Where the host is, from what it reports block by block: positions it
// leaves out, repeats, never moves or cannot advance, jumps, its pace
// without its tempo, and bars.
#include "plugin/GemvaneHostTimeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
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

TEST(GemvaneHostTimeline, AJumpSeenLateIsLateByWhatTheHostCouldNotHaveShown)
{
    // A 2-beat loop from beat 0 at 120 bpm, its way back at a call's start
    // (the call reaching its end is split there). Each host reports where it
    // truly is on a refresh; between refreshes it repeats its report or runs
    // on by its own estimate (past the loop's end until it refreshes). At
    // each jump: how late the way back is seen, and what the timeline allows.
    struct Case
    {
        const char* what;
        int every;       // a refresh every this many calls
        bool estimates;  // between refreshes: run on (else repeated)
    };
    const Case cases[] = {
        {"sample-exact", 1, false},
        {"repeated every 4 calls", 4, false},
        {"repeated every 3 calls", 3, false},
        {"estimated every 4 calls", 4, true},
    };
    constexpr double kLoop = 2.0;
    for (const Case& c : cases)
    {
        GemvaneHostTimeline timeline;
        double truth = 0.0, refreshed = 0.0, estimate = 0.0;
        int64_t epoch = 0;
        int passes = 0, jumps = 0;
        bool landedOnTime = false;
        for (int i = 0; i < 600; ++i)
        {
            if (i > 0)
            {
                truth += kBeatsPerBlock;
                estimate += kBeatsPerBlock;
                if (truth >= kLoop)
                {
                    truth = 0.0;
                    ++passes;
                }
            }
            if (i % c.every == 0)
                refreshed = estimate = truth;
            timeline.Block(Report(c.estimates ? estimate : refreshed), kBlockMs);
            if (i == 0)
                epoch = timeline.GetEpoch();
            if (timeline.GetEpoch() == epoch)
            {
                EXPECT_EQ(timeline.GetLateBeats(), 0.0) << c.what << ", block " << i << ": no jump, nothing late";
                continue;
            }
            epoch = timeline.GetEpoch();
            ++jumps;
            ASSERT_TRUE(timeline.Jumped()) << c.what;
            // Since the way back the host truly moved `truth`.
            const double late = timeline.GetLateBeats();
            if (landedOnTime)
                EXPECT_NEAR(late, truth, 1e-9) << c.what << ", pass " << passes << ": the loop's start sounds, that late";
            else if (!c.estimates)
                EXPECT_GE(late, truth - 1e-9) << c.what << ", pass " << passes << ": the loop's start sounds";
            EXPECT_LE(late, 3 * kBeatsPerBlock + 1e-9) << c.what << ", pass " << passes << ": never more than its staleness";
            landedOnTime = landedOnTime || truth == 0.0;
        }
        EXPECT_EQ(jumps, passes) << c.what << ": one jump a pass";
        EXPECT_GE(passes, 5) << c.what;
    }
}

TEST(GemvaneHostTimeline, AMoveOfAQuarterBeatOrMoreStartsAnEpochLessIsFollowedAsDrift)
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
        {"12 ms ahead (its jitter)", on + 12 * ms, false},
        {"12 ms behind", on - 12 * ms, false},
        {"two blocks behind", on - 2 * kBeatsPerBlock, false},
        {"just under a quarter beat behind", on - 0.2499, false},
        {"a quarter beat behind (a loop of a quarter beat)", on - 0.25, true},
        {"a quarter beat ahead", on + 0.25, true},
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
        EXPECT_EQ(timeline.Jumped(), c.jump) << c.what;
        if (c.jump)
            EXPECT_EQ(timeline.GetBeats(), c.next) << c.what;
        else
        {
            // A step toward the report, never past it nor more than a part of a block.
            const double moved = timeline.GetBeats() - on;
            EXPECT_LE(std::fabs(moved), std::fabs(c.next - on) + 1e-12) << c.what;
            EXPECT_LE(std::fabs(moved), GemvaneHostTimeline::kDriftSlewPerBlock * kBeatsPerBlock + 1e-12) << c.what;
            EXPECT_GE(moved * (c.next - on), 0.0) << c.what;
        }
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

// A tempo change inside a block (the host's next report is off where the old
// tempo put it by a part of a block): no jump, and the place is where the
// host says at once, not halfway there (a piece half a block off the host's
// grid for bars after a change); a ramp's small steps stay drift.
TEST(GemvaneHostTimeline, ATempoChangeInsideABlockIsTakenAsTheHostSaysIt)
{
    struct Case
    {
        const char* what;
        double from, to;
        double partAtOld;  // of the block played at the old tempo
    };
    const Case cases[] = {
        {"120 to 180 a third into the block", 120, 180, 1.0 / 3},
        {"180 to 120 half into the block", 180, 120, 0.5},
        {"120 to 60 at its start", 120, 60, 0.0},
        {"120 to 240 near its end", 120, 240, 0.9},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        GemvaneHostTimeline timeline;
        double truth = 4.0;
        for (int i = 0; i < 20; ++i, truth += kBlockMs * c.from / 60000)
            timeline.Block(Report(truth, c.from), kBlockMs);
        const int64_t epoch = timeline.GetEpoch();
        truth = timeline.GetBeats() + kBlockMs * (c.partAtOld * c.from + (1 - c.partAtOld) * c.to) / 60000;
        for (int i = 0; i < 20; ++i, truth += kBlockMs * c.to / 60000)
        {
            timeline.Block(Report(truth, c.to), kBlockMs);
            EXPECT_NEAR(timeline.GetBeats(), truth, 1e-9) << "block " << i;
        }
        EXPECT_EQ(timeline.GetEpoch(), epoch);
    }
}

// Hosts whose position is not sample-exact (jitter, a MIDI clock's grid, a
// steady lag, a clock drifting from the sample count): never a jump, and
// where the host truly is within a few ms once the first second has shown
// its wobble (a lag it cannot tell: there within a ms of where it says).
TEST(GemvaneHostTimeline, AHostsWobbleIsFollowedAsDrift)
{
    enum Kind { kJitter, kRounded, kLag, kDrift };
    struct Case
    {
        const char* what;
        Kind kind;
        double amount;  // blocks of jitter or lag, the grid's divisions of a beat, the drift's ratio
        double bpm;
        double withinMs;
    };
    const Case cases[] = {
        {"jitter of a quarter block", kJitter, 0.25, 120, 2},
        {"jitter of half a block", kJitter, 0.5, 120, 3},
        {"jitter of a block", kJitter, 1, 120, 5},
        {"jitter of two blocks", kJitter, 2, 120, 8},
        {"jitter of two blocks at 40 bpm", kJitter, 2, 40, 8},
        {"rounded to 1/24 beat at 40 bpm", kRounded, 24, 40, 6},
        {"rounded to 1/24 beat at 90 bpm", kRounded, 24, 90, 6},
        {"rounded to 1/24 beat at 180 bpm", kRounded, 24, 180, 6},
        {"rounded to 1/48 beat at 120 bpm", kRounded, 48, 120, 6},
        {"rounded to 1/96 beat at 180 bpm", kRounded, 96, 180, 6},
        {"a lag of a block", kLag, 1, 120, 1},
        {"drifting 0.1 % from the sample count", kDrift, 0.001, 120, 2},
        {"drifting 1 % from the sample count", kDrift, 0.01, 120, 4},
        {"drifting -1 % from the sample count", kDrift, -0.01, 120, 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        GemvaneHostTimeline timeline;
        uint32_t draws = 12345;
        auto uniform = [&draws] {
            draws = draws * 1103515245u + 12345u;
            return ((draws >> 8) & 0xFFFF) / 65535.0 * 2.0 - 1.0;
        };
        const double beatsPerBlock = kBlockMs * c.bpm / 60000;
        const double perMs = c.bpm / 60000;
        const double start = 1.3;
        int64_t epoch = 0;
        double worst = 0;
        for (int i = 0; i < 2000; ++i)
        {
            double truth = start + i * beatsPerBlock;
            if (c.kind == kDrift)
                truth = start + i * beatsPerBlock * (1 + c.amount);
            double reported = truth;
            if (c.kind == kJitter)
                reported += uniform() * c.amount * beatsPerBlock;
            else if (c.kind == kRounded)
                reported = std::floor(truth * c.amount) / c.amount;
            else if (c.kind == kLag)
                reported -= c.amount * beatsPerBlock;
            timeline.Block(Report(reported, c.bpm), kBlockMs);
            if (i == 0)
                epoch = timeline.GetEpoch();
            ASSERT_EQ(timeline.GetEpoch(), epoch) << "block " << i;
            const double expected = c.kind == kLag ? truth - c.amount * beatsPerBlock : truth;
            if (i * kBlockMs >= 1000)
                worst = std::max(worst, std::fabs(timeline.GetBeats() - expected) / perMs);
        }
        EXPECT_LE(worst, c.withinMs);
    }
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
