/*
 * Checks the looped sample player, which interpolates between the samples at previous and current,
 * scales by a gain and adds the result to the output. Playing sets up a state, each test changes
 * the fields it needs, and after a call the tests check both the output and the state left for the
 * next call. The hand-worked cases cover the loop seam, the stop flags, gain ramps and 8-bit
 * input. The last test compares thousands of random states with a plain loop, with the wide
 * kernels on and off.
 */
#include "sound/dsp/DspLoopPlay.h"
#include "sound/dsp/DspWideKernels.h"

#include <gtest/gtest.h>

#include <vector>

namespace dsp_loop_play_test
{

namespace {

constexpr int32_t kOne = 0x1000000;

// sample[i] = i, as 16-bit samples (8.24 value i << 9).
std::vector<int16_t> Ramp(int n)
{
    std::vector<int16_t> s(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        s[static_cast<size_t>(i)] = static_cast<int16_t>(i);
    return s;
}

// Unit speed and gain in a loop over samples 900 to 999; loopEnd is exclusive. With a zero
// fraction the output is the sample at previous, so starting at 998 the first value is 997.
DspLoopPlayState Playing(int32_t current, int32_t frames)
{
    DspLoopPlayState st{};
    st.current = current;
    st.previous = current - 1;
    st.stepInteger = 1;
    st.frames = frames;
    st.gain = kOne;
    st.loopLength = 100;
    st.loopEnd = 1000;
    return st;
}

// Output values back in sample units (gain 1.0).
std::vector<int32_t> Units(const std::vector<int32_t>& out)
{
    // Dividing by 512 undoes the widening by 9 bits. It drops any fraction, so half-sample values
    // are checked on the raw output instead.
    std::vector<int32_t> u;
    for (int32_t v : out)
        u.push_back(v / 512);
    return u;
}

} // namespace

TEST(DspLoopPlay, WrapsFromTheLoopEndToItsStart)
{
    const std::vector<int16_t> s = Ramp(1000);
    DspLoopPlayState st = Playing(998, 5);
    std::vector<int32_t> out(5, 0);
    EXPECT_EQ(DspLoopPlay16(out.data(), s.data(), &st), DSP_LOOP_PLAYING);
    // After index 999 the next index is 900; the value there is interpolated from sample 999.
    EXPECT_EQ(Units(out), (std::vector<int32_t>{997, 998, 999, 900, 901}));
    // 998 + 5 = 1003, less the loop length of 100.
    EXPECT_EQ(st.current, 903);
    EXPECT_EQ(st.previous, 902);
}

TEST(DspLoopPlay, LoopJoinsItsLastSampleToItsFirst)
{
    const std::vector<int16_t> s = Ramp(1000);
    DspLoopPlayState st = Playing(999, 3);
    st.positionFraction = 0x800000;  // halfway between previous and current
    std::vector<int32_t> out(3, 0);
    DspLoopPlay16(out.data(), s.data(), &st);
    // 998.5, then halfway from 999 to 900 (949.5), then 900.5.
    EXPECT_EQ(out[0], 998 * 512 + 256);
    EXPECT_EQ(out[1], 999 * 512 + (900 - 999) * 256);
    EXPECT_EQ(out[2], 900 * 512 + 256);
}

TEST(DspLoopPlay, LargeStepsWrapByTheLoopLength)
{
    const std::vector<int16_t> s = Ramp(1000);
    DspLoopPlayState st = Playing(990, 1);
    st.stepInteger = 15;
    std::vector<int32_t> out(2, 0);
    DspLoopPlay16(out.data(), s.data(), &st);
    // A step that overshoots the end leaves previous directly behind current. Only landing exactly
    // on loopEnd joins the last sample to the loop's first.
    EXPECT_EQ(st.current, 905);  // 990 + 15 = 1005 -> 905
    EXPECT_EQ(st.previous, 904);
}

struct StopCase
{
    const char* name;
    int32_t stopAtEnd, holdUntilRelease, released;
    int32_t result;
};

// stopAtEnd alone ends playback at the loop end; with holdUntilRelease it keeps looping until
// released is set.
TEST(DspLoopPlay, StopsAtTheEndAsFlagged)
{
    const std::vector<StopCase> cases = {
        {"loops forever", 0, 0, 0, DSP_LOOP_PLAYING},
        {"stops at the end", 1, 0, 0, DSP_LOOP_FINISHED},
        {"holds until release", 1, 1, 0, DSP_LOOP_PLAYING},
        {"released, then stops", 1, 1, 1, DSP_LOOP_FINISHED},
    };
    const std::vector<int16_t> s = Ramp(1000);
    for (const StopCase& c : cases) {
        DspLoopPlayState st = Playing(998, 6);
        st.stopAtEnd = c.stopAtEnd;
        st.holdUntilRelease = c.holdUntilRelease;
        st.released = c.released;
        // Filled with -1 rather than 0 to show two things: rendered frames are added to what is
        // there, and frames after the stop aren't written.
        std::vector<int32_t> out(6, -1);
        EXPECT_EQ(DspLoopPlay16(out.data(), s.data(), &st), c.result) << c.name;
        if (c.result == DSP_LOOP_FINISHED) {
            // Two frames rendered (997 and 998), the rest left untouched.
            EXPECT_EQ(out[1], 998 * 512 - 1) << c.name;
            EXPECT_EQ(out[2], -1) << c.name;
            EXPECT_EQ(out[5], -1) << c.name;
            // The position is left unwrapped at the loop end when playback stops.
            EXPECT_EQ(st.current, 1000) << c.name;
        }
    }
}

TEST(DspLoopPlay, ZeroLoopLengthFinishesInsteadOfSpinning)
{
    const std::vector<int16_t> s = Ramp(1000);
    DspLoopPlayState st = Playing(998, 4);
    // Subtracting a length of 0 would never bring the index below loopEnd, so this must finish
    // even with stopAtEnd clear.
    st.loopLength = 0;
    std::vector<int32_t> out(4, 0);
    EXPECT_EQ(DspLoopPlay16(out.data(), s.data(), &st), DSP_LOOP_FINISHED);
}

TEST(DspLoopPlay, GainRampsAndFractionalSteps)
{
    // Equal samples make interpolation irrelevant, so the output shows the gain alone. It is
    // applied before it steps: 1, 0.75, 0.5, 0.25, leaving 0.
    const std::vector<int16_t> s(16, 1000);
    DspLoopPlayState st = Playing(1, 4);
    st.loopEnd = 16;
    st.loopLength = 15;
    st.stepInteger = 0;
    st.stepFraction = 0x800000;  // half speed
    st.gain = kOne;
    st.gainStep = -kOne / 4;
    std::vector<int32_t> out(4, 0);
    DspLoopPlay16(out.data(), s.data(), &st);
    EXPECT_EQ(out, (std::vector<int32_t>{1000 * 512, 750 * 512, 500 * 512, 250 * 512}));
    EXPECT_EQ(st.gain, 0);
    // Four half steps from index 1 are two whole samples.
    EXPECT_EQ(st.current, 3);
    EXPECT_EQ(st.positionFraction, 0);
}

TEST(DspLoopPlay, EightBitSamplesAreUnsigned)
{
    // 128 is silence in unsigned 8-bit samples. Less that bias, 255 becomes 127 and 0 becomes
    // -128, each widened by 17 bits so that 128 would be 1.0.
    std::vector<uint8_t> s(1000, 128);
    s[997] = 255;
    s[998] = 0;
    DspLoopPlayState st = Playing(998, 2);
    std::vector<int32_t> out(2, 0);
    DspLoopPlay8(out.data(), s.data(), &st);
    EXPECT_EQ(out[0], 127 << 17);
    EXPECT_EQ(out[1], -128 * (1 << 17));
}

namespace {

// The frame by frame loop the kernel's stretches must match exactly.
template <typename Sample>
int32_t ReferencePlay(int32_t* output, const Sample* samples, DspLoopPlayState* st, int32_t shift, int32_t bias)
{
    const auto widen = [&](int32_t i) { return (static_cast<int32_t>(samples[i]) - bias) * (1 << shift); };
    int32_t current = st->current, previous = st->previous, fraction = st->positionFraction, gain = st->gain;
    int32_t before = widen(previous), difference = widen(current) - before;
    // Can be settled once, since the flags don't change during a call. A loop length below 1
    // counts as a stop, which keeps the wrapping loop below from running forever.
    const bool stops = st->loopLength < 1 || (st->stopAtEnd && (!st->holdUntilRelease || st->released));
    for (int32_t i = 0; i < st->frames; ++i) {
        // Seven bits of fraction times the reduced difference stay within 32 bits. For neighbours
        // one 16-bit unit apart at half way: (512 >> 7) x 64 = 256. The kernel must drop the same
        // low bits to match.
        const int32_t value = before + (difference >> 7) * (fraction >> 17);
        output[i] = static_cast<int32_t>(static_cast<uint32_t>(output[i]) +
                                         static_cast<uint32_t>(static_cast<int32_t>((int64_t(gain) * value) >> 24)));
        gain = static_cast<int32_t>(static_cast<uint32_t>(gain) + static_cast<uint32_t>(st->gainStep));
        // Both parts are below 2^24, so the sum carries at most one whole sample into the advance.
        const int32_t sum = st->stepFraction + fraction;
        const int32_t advance = st->stepInteger + (sum >> 24);
        fraction = sum & 0xFFFFFF;
        // No whole step was made, so the same pair of samples stays in use.
        if (advance <= 0)
            continue;
        current += advance;
        previous = current - 1;
        // Repeats because a step can be longer than the loop. The samples are read only after
        // this, when current is back below loopEnd.
        while (current >= st->loopEnd) {
            if (stops) {
                // The frame just mixed counts as played: the fraction and gain stored have already
                // moved on, while current stays at or past loopEnd.
                st->current = current;
                st->previous = previous;
                st->positionFraction = fraction;
                st->gain = gain;
                return DSP_LOOP_FINISHED;
            }
            // Must be decided before the subtraction changes current.
            const bool onEnd = current == st->loopEnd;
            current -= st->loopLength;
            previous = onEnd ? st->loopEnd - 1 : current - 1;
        }
        before = widen(previous);
        difference = widen(current) - before;
    }
    st->current = current;
    st->previous = previous;
    st->positionFraction = fraction;
    st->gain = gain;
    return DSP_LOOP_PLAYING;
}

} // namespace

// Random steps (slower and faster than the wave, whole and fractional),
// loops, gain ramps that wrap, positions on and next to the loop's ends:
// every output frame and the state left behind match the frame by frame loop.
TEST(DspLoopPlay, MatchesTheFrameByFrameLoopExactly)
{
  for (const bool wide : {true, false}) {
    DspUseWideKernels(wide);
    // Seeded afresh for each switch setting, so both play the same samples and rounds.
    uint32_t seed = 12345;
    const auto next = [&seed](uint32_t range) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % range;
    };
    std::vector<int16_t> s16(3000);
    std::vector<uint8_t> s8(3000);
    for (size_t i = 0; i < s16.size(); ++i) {
        s16[i] = static_cast<int16_t>(static_cast<int32_t>(next(65536)) - 32768);
        s8[i] = static_cast<uint8_t>(next(256));
    }
    for (int round = 0; round < 4000; ++round) {
        DspLoopPlayState st{};
        // At most 2999, inside the 3000 samples. The length is at most loopEnd, so a wrap can't go
        // below index 0; every 50th round uses length 0.
        st.loopEnd = 2 + static_cast<int32_t>(next(2998));
        st.loopLength = round % 50 == 0 ? 0 : 1 + static_cast<int32_t>(next(static_cast<uint32_t>(st.loopEnd)));
        const uint32_t where = next(4);
        st.current = where == 0 ? 0 : (where == 1 ? st.loopEnd - 1 : static_cast<int32_t>(next(st.loopEnd)));
        // Every third round starts as if it had just wrapped exactly, with previous on the loop's
        // last sample.
        st.previous = round % 3 == 0 ? st.loopEnd - 1 : (st.current > 0 ? st.current - 1 : 0);
        st.positionFraction = static_cast<int32_t>(next(1u << 24));
        const uint32_t kind = next(5);
        // The step is drawn in 12.20: exactly 1, below 1, below 8, a whole number up to 63, or
        // standing still.
        const int32_t step = kind == 0   ? 0x100000
                             : kind == 1 ? static_cast<int32_t>(next(0x100000))
                             : kind == 2 ? static_cast<int32_t>(next(8u << 20))
                             : kind == 3 ? (static_cast<int32_t>(next(64)) << 20)
                                         : 0;
        // Splits 12.20 into whole samples and a 24-bit fraction: 0x180000 gives 1 and 0x800000.
        st.stepInteger = step >> 20;
        st.stepFraction = (step & 0xFFFFF) << 4;
        st.frames = 1 + static_cast<int32_t>(next(1100));
        st.gain = static_cast<int32_t>(next(0x4000000)) - 0x1000000;
        st.gainStep = static_cast<int32_t>(next(0x2000)) - 0x1000;
        if (round % 7 == 0)
            st.gainStep = INT32_MAX / 3;  // wraps
        st.stopAtEnd = static_cast<int32_t>(next(2));
        st.holdUntilRelease = static_cast<int32_t>(next(2));
        st.released = static_cast<int32_t>(next(2));
        const bool eight = round % 4 == 3;
        std::vector<int32_t> out(static_cast<size_t>(st.frames), 7), expected(out);
        // Separate copies, because each player writes its end position and gain back into the
        // state it is given.
        DspLoopPlayState mine = st, theirs = st;
        const int32_t got = eight ? DspLoopPlay8(out.data(), s8.data(), &mine)
                                  : DspLoopPlay16(out.data(), s16.data(), &mine);
        const int32_t want = eight ? ReferencePlay(expected.data(), s8.data(), &theirs, 17, 128)
                                   : ReferencePlay(expected.data(), s16.data(), &theirs, 9, 0);
        ASSERT_EQ(got, want) << "round " << round;
        ASSERT_EQ(out, expected) << "round " << round;
        ASSERT_EQ(mine.current, theirs.current) << "round " << round;
        ASSERT_EQ(mine.previous, theirs.previous) << "round " << round;
        ASSERT_EQ(mine.positionFraction, theirs.positionFraction) << "round " << round;
        ASSERT_EQ(mine.gain, theirs.gain) << "round " << round;
    }
  }
    // The switch outlives this test, so the wide kernels are turned back on for those that follow.
    DspUseWideKernels(true);
}

}  // namespace dsp_loop_play_test
