#include "sound/dsp/DspLoopPlay.h"

#include <gtest/gtest.h>

#include <vector>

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
    EXPECT_EQ(st.current, 905);  // 990 + 15 = 1005 -> 905
    EXPECT_EQ(st.previous, 904);
}

struct StopCase
{
    const char* name;
    int32_t stopAtEnd, holdUntilRelease, released;
    int32_t result;
};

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
        std::vector<int32_t> out(6, -1);
        EXPECT_EQ(DspLoopPlay16(out.data(), s.data(), &st), c.result) << c.name;
        if (c.result == DSP_LOOP_FINISHED) {
            // Two frames rendered (997 and 998), the rest left untouched.
            EXPECT_EQ(out[1], 998 * 512 - 1) << c.name;
            EXPECT_EQ(out[2], -1) << c.name;
            EXPECT_EQ(out[5], -1) << c.name;
            EXPECT_EQ(st.current, 1000) << c.name;
        }
    }
}

TEST(DspLoopPlay, ZeroLoopLengthFinishesInsteadOfSpinning)
{
    const std::vector<int16_t> s = Ramp(1000);
    DspLoopPlayState st = Playing(998, 4);
    st.loopLength = 0;
    std::vector<int32_t> out(4, 0);
    EXPECT_EQ(DspLoopPlay16(out.data(), s.data(), &st), DSP_LOOP_FINISHED);
}

TEST(DspLoopPlay, GainRampsAndFractionalSteps)
{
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
    EXPECT_EQ(st.current, 3);
    EXPECT_EQ(st.positionFraction, 0);
}

TEST(DspLoopPlay, EightBitSamplesAreUnsigned)
{
    std::vector<uint8_t> s(1000, 128);
    s[997] = 255;
    s[998] = 0;
    DspLoopPlayState st = Playing(998, 2);
    std::vector<int32_t> out(2, 0);
    DspLoopPlay8(out.data(), s.data(), &st);
    EXPECT_EQ(out[0], 127 << 17);
    EXPECT_EQ(out[1], -128 * (1 << 17));
}
