#include "sound/dsp/DspChorus.h"

#include <gtest/gtest.h>

#include <vector>

namespace dsp_chorus_test
{

namespace {

constexpr int32_t kOne = 0x1000000;

// One voice over a line of the given length, phase still at the given 20.12 value.
struct OneVoice
{
    int32_t direction = 0;
    int32_t phase = 0;
    int32_t increment = 0;
    std::vector<int32_t> line;
    DspModDelayState state{};

    OneVoice(int32_t length, int32_t baseOffset, int32_t phase12, int32_t channels = 1)
        : phase(phase12), line(static_cast<size_t>(length * channels), 0)
    {
        state.voiceCount = 1;
        state.direction = &direction;
        state.phase = &phase;
        state.increment = &increment;
        state.depth = 4;
        state.baseOffset = baseOffset;
        state.lineLength = length;
        state.line = line.data();
    }
};

} // namespace

TEST(DspChorus, StillVoiceIsAPlainDelay)
{
    OneVoice v(8, 8 - 3, 0);  // reads 3 samples behind the write index
    std::vector<int32_t> s = {kOne, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    DspChorusMono(s.data(), static_cast<int32_t>(s.size()), &v.state);
    EXPECT_EQ(s, (std::vector<int32_t>{0, 0, 0, kOne, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(v.state.writeIndex, 10 % 8);
}

TEST(DspChorus, HalfSampleFractionInterpolates)
{
    OneVoice v(8, 8 - 3, 0x800);  // 3 samples back, plus half a sample towards the newer one
    std::vector<int32_t> s = {kOne, 0, 0, 0, 0};
    DspChorusMono(s.data(), 5, &v.state);
    EXPECT_EQ(s, (std::vector<int32_t>{0, 0, kOne / 2, kOne / 2, 0}));
}

TEST(DspChorus, FeedbackAndOutputShift)
{
    OneVoice v(4, 0, 0);  // reads the oldest entry: a delay of the line length
    v.state.feedback = kOne / 2;
    v.state.outputShift = 1;
    std::vector<int32_t> s(13, 0);
    s[0] = kOne;
    DspChorusMono(s.data(), 13, &v.state);
    // The echo comes back every 4 samples, halved by the shift and by the feedback.
    EXPECT_EQ(s[4], kOne / 2);
    EXPECT_EQ(s[8], kOne / 8);
    EXPECT_EQ(s[12], kOne / 32);
    EXPECT_EQ(s[5], 0);
}

TEST(DspChorus, TriangleSweepBetweenZeroAndDepth)
{
    OneVoice v(64, 0, 0);
    v.direction = 1;
    v.increment = 4096;  // one sample per sample
    v.state.depth = 2;
    std::vector<int32_t> phases;
    for (int i = 0; i < 9; ++i) {
        int32_t sample = 0;
        DspChorusMono(&sample, 1, &v.state);
        phases.push_back(v.phase);
    }
    EXPECT_EQ(phases, (std::vector<int32_t>{4096, 8192, 4096, 0, 4096, 8192, 4096, 0, 4096}));
}

TEST(DspChorus, StereoDelaysBothChannelsAtOneIndex)
{
    OneVoice v(8, 8 - 2, 0, 2);
    std::vector<int32_t> f = {kOne, -kOne, 0, 0, 0, 0, 0, 0};
    DspChorusStereo(f.data(), 4, &v.state);
    EXPECT_EQ(f, (std::vector<int32_t>{0, 0, 0, 0, kOne, -kOne, 0, 0}));
}

TEST(DspChorus, StereoSevenBitInterpolation)
{
    OneVoice v(8, 8 - 2, 0x800, 2);  // h = 64 of 128
    std::vector<int32_t> f = {kOne, kOne, 0, 0, 0, 0, 0, 0};
    DspChorusStereo(f.data(), 4, &v.state);
    EXPECT_EQ(f[2], kOne / 2);
    EXPECT_EQ(f[4], kOne / 2);
    EXPECT_EQ(f[5], kOne / 2);
}

TEST(DspChorus, UnusableStateChangesNothing)
{
    DspModDelayState empty{};
    std::vector<int32_t> s = {5, 6};
    DspChorusMono(s.data(), 2, &empty);
    DspChorusStereo(s.data(), 1, nullptr);
    EXPECT_EQ(s, (std::vector<int32_t>{5, 6}));
}

}  // namespace dsp_chorus_test
