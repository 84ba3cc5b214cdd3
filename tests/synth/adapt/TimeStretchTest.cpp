#include "synth/adapt/VosTimeStretch.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "../SignalMeasure.h"

namespace time_stretch_test
{

namespace {

using signal_measure::Cents;
using signal_measure::Frequency;
using signal_measure::Sine;

constexpr int32_t kRate = 44100;

TEST(TimeStretch, EqualLengthAndPitchOneCopies)
{
    const auto in = Sine(1000.0, kRate, 4410);
    std::vector<int32_t> out(in.size(), 5);
    ASSERT_TRUE(VosTimePitchStretch(in.data(), 4410, 1, out.data(), 4410, kRate, 1.0f));
    EXPECT_EQ(in, out);
}

struct StretchCase
{
    const char* name;
    int32_t outputFrames;
    float pitch;
    double expectedHz;
};

// A 1 kHz sine of one second: the duration follows the output length, the
// pitch only the pitch ratio. Measured away from the fade-in at the start and
// the partial last period.
TEST(TimeStretch, KeepsPitchOrShiftsItByTheRatio)
{
    const StretchCase cases[] = {
        {"twice as long", 88200, 1.0f, 1000.0},
        {"half as long", 22050, 1.0f, 1000.0},
        {"octave up, same length", 44100, 2.0f, 2000.0},
        {"octave down, same length", 44100, 0.5f, 500.0},
    };
    const auto in = Sine(1000.0, kRate, kRate);
    for (const auto& c : cases)
    {
        std::vector<int32_t> out(static_cast<size_t>(c.outputFrames), 0);
        ASSERT_TRUE(VosTimePitchStretch(in.data(), kRate, 1, out.data(), c.outputFrames, kRate, c.pitch)) << c.name;
        const size_t edge = 2048;
        const double hz = Frequency(out, kRate, edge, out.size() - edge);
        EXPECT_NEAR(0.0, Cents(hz, c.expectedHz), 1.0) << c.name << ": " << hz << " Hz";
        std::printf("[ measured ] %s: %.4f Hz (%.4f cents), %zu frames\n", c.name, hz, Cents(hz, c.expectedHz),
                    out.size());
        // Sound all the way: no stretch of silence in the middle or at the end.
        const double rms = signal_measure::Rms(out, out.size() - 4 * edge, out.size() - edge);
        EXPECT_NEAR(0.5 / std::sqrt(2.0), rms, 0.05) << c.name;
    }
}

TEST(TimeStretch, StereoChannelsStayApart)
{
    const auto left = Sine(1000.0, kRate, 22050);
    const auto right = Sine(1500.0, kRate, 22050);
    std::vector<int32_t> in(44100), out(88200);
    for (size_t i = 0; i < left.size(); ++i)
    {
        in[2 * i] = left[i];
        in[2 * i + 1] = right[i];
    }
    ASSERT_TRUE(VosTimePitchStretch(in.data(), 22050, 2, out.data(), 44100, kRate, 1.0f));
    std::vector<int32_t> l(44100), r(44100);
    for (size_t i = 0; i < l.size(); ++i)
    {
        l[i] = out[2 * i];
        r[i] = out[2 * i + 1];
    }
    EXPECT_NEAR(0.0, Cents(Frequency(l, kRate, 2048, 40000), 1000.0), 1.0);
    EXPECT_NEAR(0.0, Cents(Frequency(r, kRate, 2048, 40000), 1500.0), 1.0);
}

TEST(TimeStretch, SilenceStaysSilent)
{
    std::vector<int32_t> in(10000, 0), out(15000, 3);
    ASSERT_TRUE(VosTimePitchStretch(in.data(), 10000, 1, out.data(), 15000, kRate, 1.5f));
    for (int32_t v : out)
        ASSERT_EQ(0, v);
}

// The caller's capacity bounds every write, whatever the ratio asks for.
TEST(TimeStretch, NeverWritesPastTheOutputCapacity)
{
    const auto in = Sine(440.0, kRate, 8000);
    const int32_t ratios[] = {0x2000000, 0x1800000, 0x0800000, 0x0C00000, 0x1000000, 0x7000000};
    const int32_t capacities[] = {1, 100, 5000, 7999, 8000};
    for (int32_t ratio : ratios)
        for (int32_t capacity : capacities)
        {
            std::vector<int32_t> out(static_cast<size_t>(capacity) + 64, 0x5A5A5A5A);
            const int32_t written = VosTimeStretch(in.data(), 8000, out.data(), capacity, 441, 882, ratio);
            EXPECT_LE(written, capacity);
            for (size_t i = static_cast<size_t>(capacity); i < out.size(); ++i)
                ASSERT_EQ(0x5A5A5A5A, out[i]) << ratio << " " << capacity;
        }
}

TEST(TimeStretch, TargetLengthIsTheRatioTimesTheInput)
{
    const auto in = Sine(440.0, kRate, 8000);
    std::vector<int32_t> out(40000);
    EXPECT_EQ(8000, VosTimeStretch(in.data(), 8000, out.data(), 40000, 441, 882, 0x1000000));
    const int32_t doubled = VosTimeStretch(in.data(), 8000, out.data(), 40000, 441, 882, 0x2000000);
    EXPECT_LE(doubled, 16000);
    EXPECT_GE(doubled, 16000 - 882);
    const int32_t halved = VosTimeStretch(in.data(), 8000, out.data(), 40000, 441, 882, 0x0800000);
    EXPECT_LE(halved, 4000);
    EXPECT_GE(halved, 4000 - 882);
}

struct ShortCase
{
    int32_t inputFrames, channels, outputFrames;
    float pitch;
    int32_t sounding;  // frames the resampled input takes; silence after them
};

// Input shorter than two longest periods (1764 frames at 44.1 kHz, after a
// pitch fall lengthens it) is only resampled: frame j is the input at j x
// pitch, for inputFrames / pitch frames of the output.
TEST(TimeStretch, ShortInputIsResampledToThePitch)
{
    const ShortCase cases[] = {
        {300, 1, 300, 2.0f, 150},   {300, 2, 300, 2.0f, 150},  {300, 1, 300, 0.5f, 300},
        {512, 1, 512, 0.8909f, 512}, {1, 1, 1, 1.4142f, 1},     {2, 2, 2, 0.7071f, 2},
        {1200, 1, 1000, 0.7071f, 1000},
    };
    for (const auto& c : cases)
    {
        std::vector<int32_t> in(size_t(c.inputFrames) * c.channels);
        for (size_t i = 0; i < in.size(); ++i) in[i] = int32_t(1000 + 10 * (i / c.channels) + 5 * (i % c.channels));
        std::vector<int32_t> out(size_t(c.outputFrames) * c.channels, 7);
        ASSERT_TRUE(VosTimePitchStretch(in.data(), c.inputFrames, c.channels, out.data(), c.outputFrames, kRate,
                                        c.pitch));
        for (int32_t j = 0; j < c.outputFrames; ++j)
            for (int32_t ch = 0; ch < c.channels; ++ch)
            {
                const double at = j * double(c.pitch);
                const int32_t want = j < c.sounding ? int32_t(1000 + 10 * at + 5 * ch) : 0;
                ASSERT_NEAR(want, out[size_t(j) * c.channels + ch], j + 1 == c.sounding ? 10 : 1)
                    << c.inputFrames << " frames, pitch " << c.pitch << ", frame " << j;
            }
    }
}

struct RefusalCase
{
    const char* name;
    int32_t inputFrames, channels, outputFrames, rate;
    float pitch;
};

TEST(TimeStretch, RefusesArgumentsOutsideItsBoundsAndWritesNothing)
{
    const RefusalCase cases[] = {
        {"no input", 0, 1, 100, kRate, 1.0f},
        {"no output", 100, 1, 0, kRate, 1.0f},
        {"three channels", 100, 3, 100, kRate, 1.0f},
        {"rate below 100", 100, 1, 100, 50, 1.0f},
        {"pitch 0", 100, 1, 100, kRate, 0.0f},
        {"pitch NaN", 100, 1, 100, kRate, NAN},
        {"pitch beyond 16", 100, 1, 100, kRate, 100.0f},
        {"output beyond the frame bound", 100, 1, kVosStretchMaxFrames + 1, kRate, 1.0f},
    };
    std::vector<int32_t> in(400, 1000), out(400, 7);
    for (const auto& c : cases)
    {
        EXPECT_FALSE(VosTimePitchStretch(in.data(), c.inputFrames, c.channels, out.data(), c.outputFrames, c.rate,
                                         c.pitch))
            << c.name;
        for (int32_t v : out)
            ASSERT_EQ(7, v) << c.name;
    }
}

}  // namespace

}  // namespace time_stretch_test
