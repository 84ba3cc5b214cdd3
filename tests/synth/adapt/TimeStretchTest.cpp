#include "synth/adapt/VosTimeStretch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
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
// pitch, for inputFrames / pitch frames of the output, cut or followed by
// silence. A rising ramp cut lower than its own end is not faded.
TEST(TimeStretch, ShortInputIsResampledToThePitch)
{
    const ShortCase cases[] = {
        {300, 1, 300, 2.0f, 150},   {300, 2, 300, 2.0f, 150}, {300, 1, 300, 0.5f, 300},
        {512, 1, 512, 0.8909f, 512}, {1, 1, 1, 1.4142f, 1},    {2, 2, 2, 0.7071f, 2},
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

// A resampled sound cut where it would end in a click (a tone at full level
// lowered into its own length) fades out over its last 3 ms, at most a
// sixteenth of it, to 0; given its whole length it keeps its own end.
TEST(TimeStretch, ACutThatWouldClickFadesOut)
{
    struct Case
    {
        int32_t inputFrames, outputFrames;
        float pitch;
        int32_t faded;
    } cases[] = {{1000, 1000, 0.7071f, 62}, {1000, 1415, 0.7071f, 0}, {1000, 2000, 0.7071f, 0},
                 {1500, 1600, 0.8909f, 100}, {200, 200, 0.5f, 12}};
    for (const Case& c : cases)
    {
        std::vector<int32_t> in(size_t(c.inputFrames));
        for (int32_t i = 0; i < c.inputFrames; ++i)
        {
            const double g = std::min(1.0, (c.inputFrames - 1 - i) / 100.0);  // to 0 at its last frame
            in[size_t(i)] = int32_t(0.5 * g * 16777216.0 * std::sin(2 * M_PI * 1000.0 * i / kRate));
        }
        std::vector<int32_t> plain(size_t(c.outputFrames)), out(size_t(c.outputFrames));
        for (int32_t j = 0; j < c.outputFrames; ++j)
        {
            const double at = j * double(c.pitch);
            const int32_t k = std::min(int32_t(at), c.inputFrames - 1);
            const double b = k + 1 < c.inputFrames ? in[size_t(k) + 1] : 0.0;
            plain[size_t(j)] = j < std::ceil(c.inputFrames / double(c.pitch)) ? int32_t(in[size_t(k)] + (b - in[size_t(k)]) * (at - k)) : 0;
        }
        ASSERT_TRUE(VosTimePitchStretch(in.data(), c.inputFrames, 1, out.data(), c.outputFrames, kRate, c.pitch));
        for (int32_t j = 0; j < c.outputFrames - c.faded; ++j)
            ASSERT_NEAR(plain[size_t(j)], out[size_t(j)], 1) << c.inputFrames << " into " << c.outputFrames << ", frame " << j;
        for (int32_t j = c.outputFrames - c.faded; j < c.outputFrames; ++j)
            ASSERT_LE(std::abs(out[size_t(j)]), std::abs(plain[size_t(j)])) << c.inputFrames << " into " << c.outputFrames
                                                                             << ", faded frame " << j;
        if (c.faded)
        {
            EXPECT_EQ(0, out.back());
            EXPECT_LT(std::abs(out[out.size() - 2]), 16777216 / 100);
        }
    }
}

// A loop a frame longer than its bars (what a 22.05 kHz loop decodes to at
// 44.1 kHz) keeps its own start and end: it loses only its last frame, with no
// fade in or out.
TEST(TimeStretch, ALoopAFrameTooLongLosesOnlyItsLastFrame)
{
    for (int32_t frames : {88200, 105840})
    {
        std::vector<int32_t> in(size_t(frames) + 1);
        for (size_t i = 0; i < in.size(); ++i)
        {
            const double t = double(i) / kRate;
            in[i] = int32_t(16777216.0 * (0.3 * std::sin(2 * M_PI * 220.0 * t) + 0.2 * std::sin(2 * M_PI * 330.0 * t)));
        }
        std::vector<int32_t> out(size_t(frames), 0);
        ASSERT_TRUE(VosTimePitchStretch(in.data(), frames + 1, 1, out.data(), frames, kRate, 1.0f));
        EXPECT_TRUE(std::equal(out.begin(), out.end(), in.begin())) << frames;
    }
}

// The length a sound keeps when only transposed: resampled input takes
// input / pitch frames (rounded up), longer input keeps its length.
TEST(TimeStretch, TheLengthOfATranspositionAlone)
{
    struct Case
    {
        int32_t frames, rate;
        float pitch;
        int32_t length;
    } cases[] = {
        {1000, kRate, 0.7071f, 1415}, {1000, kRate, 1.4142f, 708}, {1247, kRate, 0.7071f, 1764},
        {1248, kRate, 0.7071f, 1248}, {1763, kRate, 1.0f, 1763},   {1764, kRate, 1.0f, 1764},
        {3839, 96000, 1.0f, 3839},    {1000, 22050, 0.9f, 1000},   {780, 22050, 0.9f, 867},
        {1000, 50, 0.5f, 1000},       {1000, kRate, NAN, 1000},    {0, kRate, 0.5f, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.length, VosTimePitchLength(c.frames, c.rate, c.pitch)) << c.frames << " " << c.rate << " " << c.pitch;
}

// Sounds for the stretch's own output: a tone with 5 ms fades, two tones
// that loop seamlessly over 2 s (and do not over 30000 frames), a pluck that
// starts at full level and decays, and decaying noise.
std::vector<int32_t> StretchSound(const std::string& kind, int32_t frames, int32_t rate)
{
    std::vector<int32_t> x(static_cast<size_t>(frames));
    uint32_t seed = 99;
    for (int32_t i = 0; i < frames; ++i)
    {
        const double t = double(i) / rate;
        double v = 0.0;
        if (kind == "tone")
        {
            const int32_t fade = std::min(rate / 200, frames / 4);
            double g = 1.0;
            if (i < fade) g = 0.5 - 0.5 * std::cos(M_PI * (i + 0.5) / fade);
            if (frames - 1 - i < fade) g = 0.5 - 0.5 * std::cos(M_PI * (frames - 1 - i + 0.5) / fade);
            v = 0.5 * g * std::sin(2 * M_PI * 1000.0 * t);
        }
        else if (kind == "pad")
        {
            v = 0.3 * std::sin(2 * M_PI * 220.0 * t) + 0.2 * std::sin(2 * M_PI * 330.0 * t);
        }
        else if (kind == "pluck")
        {
            const double decay = std::exp(-4.6 * i / frames);  // -40 dB by the end
            for (int h = 1; h <= 4; ++h) v += 0.5 / h * std::cos(2 * M_PI * 440.0 * h * t);
            v *= 0.5 * decay;
        }
        else
        {
            seed = seed * 1664525u + 1013904223u;
            v = 0.5 * std::exp(-4.6 * i / frames) * (int32_t(seed >> 8) / double(1 << 23) - 1.0);
        }
        x[size_t(i)] = static_cast<int32_t>(v * 16777216.0);
    }
    return x;
}

// The input resampled by pitch (linear): what a transposition alone sounds like.
std::vector<int32_t> Transposed(const std::vector<int32_t>& x, double pitch)
{
    std::vector<int32_t> y(static_cast<size_t>(std::ceil(x.size() / pitch)));
    for (size_t j = 0; j < y.size(); ++j)
    {
        const double at = j * pitch;
        const size_t k = std::min(static_cast<size_t>(at), x.size() - 1);
        const double b = k + 1 < x.size() ? x[k + 1] : 0.0;
        y[j] = static_cast<int32_t>(x[k] + (b - x[k]) * (at - k));
    }
    return y;
}

double Peak(const std::vector<int32_t>& x)
{
    double peak = 0;
    for (int32_t v : x) peak = std::max(peak, std::fabs(double(v)));
    return peak;
}

// The largest step between neighbouring samples of [begin, end], silence
// before and after the sound.
double LargestStep(const std::vector<int32_t>& x, size_t begin, size_t end)
{
    double step = 0;
    for (size_t i = begin; i <= end; ++i)
        step = std::max(step, std::fabs((i < x.size() ? double(x[i]) : 0.0) - (i > 0 ? double(x[i - 1]) : 0.0)));
    return step;
}

// Fitted to other lengths and transposed, the stretch's output starts with
// the input's own start (no repeat of, or fade from, the silence before it),
// sounds all the way to its end without a gap, holds no step larger than the
// transposed sound's own, and ends without a step unless the sound itself
// ends at that level.
TEST(TimeStretch, OutputStartsWithTheInputSoundsToItsEndAndHoldsNoStep)
{
    const std::pair<const char*, int32_t> sounds[] = {{"tone", 700},   {"tone", 1800},   {"tone", 4000},
                                                      {"tone", 20000}, {"pad", 88200},   {"pad", 30000},
                                                      {"pluck", 3000}, {"pluck", 20000}, {"noise", 6000}};
    const double times[] = {0.5, 0.8, 1.0, 1.25, 1.9};
    const float pitches[] = {0.7071f, 0.7492f, 0.8909f, 1.0f, 1.1225f, 1.4142f};
    double worstEnd = 0, worstInside = 0;
    for (int32_t rate : {22050, kRate})
        for (const auto& [kind, frames] : sounds)
        {
            const std::vector<int32_t> in = StretchSound(kind, frames, rate);
            for (double time : times)
                for (float pitch : pitches)
                {
                    const int32_t outFrames = int32_t(frames * time);
                    std::vector<int32_t> out(size_t(outFrames), 0);
                    ASSERT_TRUE(VosTimePitchStretch(in.data(), frames, 1, out.data(), outFrames, rate, pitch));
                    const std::string name = std::string(kind) + " " + std::to_string(frames) + " at " +
                                             std::to_string(rate) + " x" + std::to_string(time) + " pitch " +
                                             std::to_string(pitch);
                    const std::vector<int32_t> ideal = Transposed(in, pitch);
                    const double peak = Peak(out);
                    ASSERT_GT(peak, 0.1 * Peak(in)) << name;
                    if (pitch == 1.0f)
                        for (int32_t i = 0; i < 16; ++i)
                            ASSERT_EQ(in[size_t(i)], out[size_t(i)]) << name << ": frame " << i;
                    // No gap: nowhere before the last 3 ms a millisecond of silence (for
                    // input too short to stretch, before the resampled sound ends).
                    const int32_t fade = std::min(rate * 3 / 1000, outFrames / 16);
                    const bool resampled = (pitch < 1.0f ? frames / pitch : frames) < 2.0 * (rate / 50);
                    const int32_t sounding =
                        std::min<int32_t>(outFrames - fade, resampled ? int32_t(ideal.size()) - rate / 1000 : outFrames);
                    int32_t quiet = 0;
                    for (int32_t i = 0; i < sounding; ++i)
                    {
                        quiet = std::fabs(double(out[size_t(i)])) < peak / 1000 ? quiet + 1 : 0;
                        ASSERT_LT(quiet, rate / 1000) << name << ": silent up to frame " << i;
                    }
                    // Steps: inside, none beyond the transposed sound's own; at the end, at
                    // most 0.15 of the peak or the level the sound itself ends at (its
                    // last millisecond).
                    const double own = LargestStep(ideal, 0, ideal.size() - 1);
                    const double inside = LargestStep(out, 0, out.size() - 1);
                    EXPECT_LE(inside, 1.25 * own + 0.01 * peak) << name;
                    const double end = LargestStep(out, out.size() - 2, out.size());
                    const double ownEnd =
                        Peak(std::vector<int32_t>(in.end() - std::min<int32_t>(frames, rate / 1000), in.end()));
                    EXPECT_LE(end, std::max(0.15 * peak, 1.25 * ownEnd + 0.02 * Peak(in))) << name;
                    worstInside = std::max(worstInside, inside / std::max(own, 1.0));
                    if (ownEnd < 0.15 * peak) worstEnd = std::max(worstEnd, end / peak);
                }
        }
    std::printf("[ measured ] largest step inside %.2f x the transposed sound's own; at a faded end %.3f of the peak\n",
                worstInside, worstEnd);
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
