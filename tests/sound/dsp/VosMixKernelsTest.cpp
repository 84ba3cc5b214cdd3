/*
 * Checks the sample kernels of the mixer: soft clipping, panning, block gains and ramps, PCM
 * conversion, stereo layout, exponential lookup and period search. Samples and gains are 8.24
 * fixed point, with kOne as 1.0 and Fix turning a fraction into that form. Most tests run a table
 * of inputs through one kernel and compare whole buffers, often with a spare element or an odd
 * count to show where writing stops. PanToGains and the lookup tables also supply expected values
 * for the kernels that combine them.
 */
#include "sound/dsp/VosMixKernels.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

#include "base/KxFixed.h"
#include "sound/dsp/VosDspTables.h"

namespace vos_mix_kernels_test
{

namespace {

constexpr int32_t kOne = 0x1000000;

// Truncates towards zero. The value must stay below 128 in size, or the product no longer fits
// int32_t.
int32_t Fix(double v)
{
    return static_cast<int32_t>(v * kOne);
}

}  // namespace

TEST(VosMixKernels, SoftClipCurve)
{
    const struct
    {
        int32_t in;
        double out;     // expected, as a fraction of 1.0
        double within;  // tolerance
    } cases[] = {
        {0, 0.0, 0.0},
        {kSoftClipKnee, 0.8, 1e-7},  // the knees are left alone
        {-kSoftClipKnee, -0.8, 1e-7},
        {Fix(0.5), 0.5, 1e-7},
        {kOne, 0.8588, 1e-4},
        {-kOne, -0.8588, 1e-4},
        {Fix(1.5), 0.9591, 1e-4},
        {Fix(4.0), 0.99299, 1e-5},
        {INT32_MAX, 0.99391, 1e-5},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(c.out, SoftClipSample(c.in) / 16777216.0, c.within) << c.in;

    // One unit above the knee the parabola lands a few units above the line.
    const int32_t aboveKnee = SoftClipSample(kSoftClipKnee + 1);
    // The curve is not quite continuous at the knee: it steps up by more than the one unit of
    // input, but by less than 64.
    EXPECT_GT(aboveKnee, kSoftClipKnee + 1);
    EXPECT_LT(aboveKnee, kSoftClipKnee + 64);

    // Odd symmetric, except that -2^31 lies one unit further out.
    for (int32_t x : {kOne, Fix(1.9), Fix(2.5), Fix(100.0)})
        EXPECT_NEAR(-SoftClipSample(x), SoftClipSample(-x), 1) << x;
    EXPECT_EQ(SoftClipSample(INT32_MIN), -SoftClipSample(INT32_MAX) - 1);

    // Rising and bounded over the whole input range.
    int32_t previous = SoftClipSample(INT32_MIN);
    // The counter is 64-bit because the last addition passes INT32_MAX. The odd stride of 65537
    // also varies the low bits from one probe to the next.
    for (int64_t x = INT32_MIN; x <= INT32_MAX; x += 65537)
    {
        const int32_t y = SoftClipSample(static_cast<int32_t>(x));
        ASSERT_GE(y, previous - 1) << x;  // flat within the 8.24 truncation
        ASSERT_LT(std::abs(static_cast<int64_t>(y)), Fix(0.9940)) << x;
        previous = y;
    }

    std::vector<int32_t> block = {0, kOne, -kOne, INT32_MAX};
    SoftClip(block.data(), 3);
    EXPECT_EQ(SoftClipSample(kOne), block[1]);
    EXPECT_EQ(INT32_MAX, block[3]);  // beyond n: untouched
}

TEST(VosMixKernels, PanToGains)
{
    // The nearer side stays at 1.0 and only the far side is lowered. The two halves are not mirror
    // images: one step from the centre, pan 63 gives 16772163 on the right, while pan 65 gives
    // 16757007 on the left.
    const struct
    {
        int32_t pan;
        int32_t left;
        int32_t right;
    } cases[] = {
        {64, kOne, kOne},
        {0, kOne, 0},
        {127, 0, kOne},
        {32, kOne, 11863282},  // about -3 dB
        {96, 11568570, kOne},
        {65, 16757007, kOne},
        {63, kOne, 16772163},
        {-5, kOne, 0},   // held at the ends
        {500, 0, kOne},
    };
    for (const auto& c : cases)
    {
        // Starting from -1, which is not an expected gain, exposes a right value that was never
        // written.
        int32_t right = -1;
        EXPECT_EQ(c.left, PanToGains(c.pan, &right)) << c.pan;
        EXPECT_EQ(c.right, right) << c.pan;
    }
}

TEST(VosMixKernels, BlockGains)
{
    const std::vector<int32_t> source = {kOne, -Fix(0.5), 1000, 0};

    // Mix-add: 0 leaves the destination alone even with data in the source.
    const struct
    {
        int32_t gain;
        std::vector<int32_t> out;
    } mixAdd[] = {
        {0, {7, 7, 7, 7}},
        {kOne, {kOne + 7, -Fix(0.5) + 7, 1007, 7}},
        {Fix(0.5), {Fix(0.5) + 7, -Fix(0.25) + 7, 507, 7}},
    };
    for (const auto& c : mixAdd)
    {
        // Starting from 7 separates adding from storing: 1000 at half gain must give 507, not 500.
        std::vector<int32_t> d(4, 7);
        VosMixAdd(4, d.data(), source.data(), c.gain);
        EXPECT_EQ(c.out, d) << c.gain;
    }

    const struct
    {
        int32_t gain;
        std::vector<int32_t> out;
    } apply[] = {
        {kOne, source},
        {0, {0, 0, 0, 0}},
        {Fix(0.25), {Fix(0.25), -Fix(0.125), 250, 0}},
        {-kOne, {-kOne, Fix(0.5), -1000, 0}},
    };
    for (const auto& c : apply)
    {
        // VosGainApply works in place, so each gain needs a fresh copy of the source. VosGainCopy
        // must give the same result from a separate source and replace the 99s.
        std::vector<int32_t> d = source;
        VosGainApply(4, d.data(), c.gain);
        EXPECT_EQ(c.out, d) << "apply " << c.gain;
        std::vector<int32_t> copy(4, 99);
        VosGainCopy(4, copy.data(), source.data(), c.gain);
        EXPECT_EQ(c.out, copy) << "copy " << c.gain;
    }
}

TEST(VosMixKernels, GainRamp)
{
    // The gain moves by a quarter of the distance before each of the four samples, so the first is
    // already one step along and the last has reached the end value.
    const struct
    {
        int32_t start;
        int32_t end;
        std::vector<int32_t> out;  // of four samples at 1.0
    } cases[] = {
        {0, kOne, {Fix(0.25), Fix(0.5), Fix(0.75), kOne}},
        {kOne, 0, {Fix(0.75), Fix(0.5), Fix(0.25), 0}},
        {kOne, kOne, {kOne, kOne, kOne, kOne}},
        {0, 0, {0, 0, 0, 0}},
        {Fix(0.5), Fix(0.5), {Fix(0.5), Fix(0.5), Fix(0.5), Fix(0.5)}},
    };
    for (const auto& c : cases)
    {
        std::vector<int32_t> d(4, kOne);
        VosGainRamp(4, d.data(), c.start, c.end);
        EXPECT_EQ(c.out, d) << c.start << " to " << c.end;
    }
}

TEST(VosMixKernels, Pcm16Conversions)
{
    const std::vector<int16_t> pcm = {32767, -32768, 16384, -1, 1};
    // Full scale of 32768 maps to 1.0, so one PCM unit is 512: 32767 becomes 0xFFFE00, and at half
    // gain one unit is 256.
    const struct
    {
        int32_t gain;
        std::vector<int32_t> out;
    } cases[] = {
        {kOne, {0xFFFE00, -kOne, Fix(0.5), -512, 512}},
        {Fix(0.5), {0x7FFF00, -Fix(0.5), Fix(0.25), -256, 256}},
        {0, {0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases)
    {
        std::vector<int32_t> d(6, 99);
        VosPcm16ToFixed(5, d.data(), pcm.data(), c.gain);
        std::vector<int32_t> expected = c.out;
        expected.push_back(99);  // exactly n samples written
        EXPECT_EQ(expected, d) << c.gain;
    }

    // Mono to stereo writes exactly n samples, also for an odd n.
    std::vector<int32_t> d(6, 99);
    // The count is in output samples, not frames: 5 gives two full pairs and only the left half of
    // the third.
    VosPcm16MonoToStereoFixed(5, d.data(), pcm.data(), kOne);
    EXPECT_EQ((std::vector<int32_t>{0xFFFE00, 0xFFFE00, -kOne, -kOne, Fix(0.5), 99}), d);
    // The fifth sample keeps the 0.5 of the call before. Written again at half gain it would be
    // 0.25, so this shows that the kernel stopped at 4.
    VosPcm16MonoToStereoFixed(4, d.data(), pcm.data(), Fix(0.5));
    EXPECT_EQ((std::vector<int32_t>{0x7FFF00, 0x7FFF00, -Fix(0.5), -Fix(0.5), Fix(0.5), 99}), d);
}

TEST(VosMixKernels, StereoLayout)
{
    const std::vector<int32_t> left = {1, 2, 3}, right = {-1, -2, -3};
    std::vector<int32_t> frames(6);
    DspInterleaveStereo(frames.data(), left.data(), right.data(), 3);
    EXPECT_EQ((std::vector<int32_t>{1, -1, 2, -2, 3, -3}), frames);
    std::vector<int32_t> l(3), r(3);
    DspDeinterleaveStereo(frames.data(), l.data(), r.data(), 3);
    EXPECT_EQ(left, l);
    EXPECT_EQ(right, r);

    std::vector<int32_t> mono = {5, 6, 7, 0, 0, 0};
    // The buffer needs room for twice the mono count. Expanding it from the front would overwrite
    // the 6 before it was read.
    EXPECT_EQ(mono.data(), DspMonoToStereoInPlace(3, mono.data()));
    EXPECT_EQ((std::vector<int32_t>{5, 5, 6, 6, 7, 7}), mono);
}

TEST(VosMixKernels, PanAndGainOnStereo)
{
    const struct
    {
        int32_t pan;
        int32_t gain;
        int32_t left;
        int32_t right;
    } cases[] = {
        {64, kOne, kOne, kOne},
        {64, Fix(0.5), Fix(0.5), Fix(0.5)},
        {0, kOne, kOne, 0},
        {127, Fix(0.5), 0, Fix(0.5)},
        {32, kOne, kOne, 11863282},
        {32, 0, 0, 0},
    };
    for (const auto& c : cases)
    {
        std::vector<int32_t> d = {kOne, kOne, kOne, kOne};
        // The count of 4 is in samples, which makes two stereo frames. The overall gain multiplies
        // both pan gains, so a gain of 0 silences either side.
        DspPanGain(4, d.data(), c.pan, c.gain);
        EXPECT_EQ((std::vector<int32_t>{c.left, c.right, c.left, c.right}), d) << c.pan << " " << c.gain;
    }

    // A ramp starts exactly at the start values and stops one step short of the end.
    std::vector<int32_t> d(8, kOne);
    // The end value comes before the start value in both pairs of arguments: here the gain goes
    // from 0 towards kOne over four frames.
    DspPanGainRamp(8, d.data(), 64, 64, kOne, 0);
    EXPECT_EQ((std::vector<int32_t>{0, 0, Fix(0.25), Fix(0.25), Fix(0.5), Fix(0.5), Fix(0.75), Fix(0.75)}), d);

    std::vector<int32_t> p(8, kOne);
    DspPanGainRamp(8, p.data(), 127, 0, kOne, kOne);
    EXPECT_EQ(kOne, p[0]);  // pan 0: left full, right silent
    EXPECT_EQ(0, p[1]);
    int32_t right = 0;
    const int32_t left = PanToGains(95, &right);  // frame 3 of 4: 0 + 127 x 3 / 4
    EXPECT_EQ(left, p[6]);
    EXPECT_EQ(right, p[7]);

    std::vector<int32_t> z(4, kOne);
    // With the gain at 0 throughout, moving the pan must not let any signal through.
    DspPanGainRamp(4, z.data(), 0, 127, 0, 0);
    EXPECT_EQ((std::vector<int32_t>{0, 0, 0, 0}), z);
}

TEST(VosMixKernels, ExpLookup)
{
    const int32_t* neg = GetDspExpNegTable();
    const int32_t* pos = GetDspExpTable();
    // A table step is 1/1024, or 1 << 14 in 8.24. Beyond the table, each full 4.0 is taken as its
    // last entry and the rest is multiplied on: 4.5 becomes entry 4095 times entry 512.
    const struct
    {
        int32_t x;
        int32_t out;
    } cases[] = {
        {0, kOne},
        {1 << 14, pos[1]},
        {-(1 << 24), neg[1024]},
        {0x4D81CA9, 0x7F000000},  // just above ln 127
        {INT32_MAX, 0x7F000000},
        {75497472, FixedMultiply(pos[4095], pos[512])},  // 4.5
        {-75497472, FixedMultiply(neg[4095], neg[512])},
        {-(9 << 24), FixedMultiply(FixedMultiply(neg[4095], neg[4095]), neg[1024])},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.out, DspExpLookup(neg, pos, c.x)) << c.x;
    // The chain approximates e^x; ln 127 itself comes out near 127.
    EXPECT_NEAR(127.0, DspExpLookup(neg, pos, 0x4D81CA8) / 16777216.0, 0.2);
    EXPECT_GE(DspExpLookup(neg, pos, INT32_MIN), 0);
}

TEST(VosMixKernels, FindPeriod)
{
    constexpr int kHistory = 150, kN = 400;
    std::vector<int32_t> signal(kHistory + kN);
    for (size_t i = 0; i < signal.size(); ++i)
        signal[i] = static_cast<int32_t>(Fix(0.5) * std::sin(2.0 * M_PI * static_cast<double>(i) / 100.0)) +
                    static_cast<int32_t>(Fix(0.2) * std::sin(2.0 * M_PI * static_cast<double>(i) / 50.0));
    // The pointer starts 150 samples into the buffer, so the longest lag still finds history
    // before it. The weaker wave repeats after 50 samples, but the stronger one is then in
    // opposite phase, so only 100 fits both.
    EXPECT_EQ(100, DspFindPeriod(signal.data() + kHistory, kN, 50, 150));

    std::vector<int32_t> silence(kHistory + kN, 0);
    // In silence every lag matches equally well, and the shortest one is returned.
    EXPECT_EQ(50, DspFindPeriod(silence.data() + kHistory, kN, 50, 150));

    // Full-scale swings do not overflow the differences.
    std::vector<int32_t> square(kHistory + kN);
    // The sign flips every 30 samples, a period of 60. The difference between the two levels needs
    // more than 32 bits.
    for (size_t i = 0; i < square.size(); ++i)
        square[i] = (i / 30) % 2 ? INT32_MAX : INT32_MIN;
    EXPECT_EQ(60, DspFindPeriod(square.data() + kHistory, kN, 50, 70));
}

}  // namespace vos_mix_kernels_test
