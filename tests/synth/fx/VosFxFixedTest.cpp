// Fixed-point helpers of the units: the edge values their users rely on.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "synth/fx/VosFxFixed.h"

namespace {

// 1.0 in 8.24 fixed point, the scale of most values here. The tests pin the gain, clamp, multiply,
// ratio, random and velocity helpers at the edges: saturation, rounding of negative values,
// division by zero and the ends of each range. They share nothing but this constant, and each
// random test value follows from the seed set before it.
constexpr int32_t kOne = 0x1000000;

TEST(VosFxFixed, DecibelsToGain)
{
    struct Case
    {
        double decibels;
        double gain;
        double tolerance;
    };
    // At 60 dB the true gain is 1000, but 8.24 ends just below 128, so the result stops there.
    const Case cases[] = {
        {0.0, 1.0, 0.0},  // exactly 1.0
        {6.0, 1.9953, 0.002},
        {-10.0, 0.3162, 0.001},
        {-20.0, 0.1, 0.001},
        {20.0, 10.0, 0.01},
        {-120.0, 0.000001, 0.0000005},
        {60.0, 128.0, 0.000001},  // saturates
    };
    for (const Case& c : cases)
    {
        const int32_t gain = DbToGainFixed(static_cast<int32_t>(c.decibels * kOne));
        EXPECT_NEAR(c.gain, gain / double(kOne), c.tolerance) << c.decibels << " dB";
    }
    EXPECT_EQ(kOne, DbToGainFixed(0));
    EXPECT_EQ(INT32_MAX, DbToGainFixed(INT32_MAX));
    // 8.24 ends at -128 dB, above the -144 dB where the gain reaches 0.
    EXPECT_LE(DbToGainFixed(INT32_MIN), 8);
    // The true gain at -128 dB is about 6.7 steps of 8.24, which the bounds 0 and 8 enclose.
    EXPECT_GE(DbToGainFixed(INT32_MIN), 0);
}

TEST(VosFxFixed, ClampsAndConversions)
{
    EXPECT_EQ(0, ClampFixed100(-1));
    // 0x64000000 is 100.0, the upper end of the clamp.
    EXPECT_EQ(0x64000000, ClampFixed100(0x64000001));
    EXPECT_EQ(0x64000000, ClampFixed100(INT32_MAX));
    EXPECT_EQ(5 * kOne, ClampFixed100(5 * kOne));

    EXPECT_EQ(3 << 20, IntToFixed20(3));
    EXPECT_EQ(-(3 << 20), IntToFixed20(-3));
    EXPECT_EQ(0x100000, Fixed24To20(kOne));
    EXPECT_EQ(-1, Fixed24To20(-1));  // arithmetic shift
    EXPECT_EQ(50, MulIntByFixed(100, kOne / 2));
    EXPECT_EQ(-50, MulIntByFixed(-100, kOne / 2));
    EXPECT_EQ(33, MulIntByFixed(100, kOne / 3));  // truncated toward zero
    // The full product shifted down is near 2^38, too large for 32 bits, so it saturates instead
    // of wrapping.
    EXPECT_EQ(INT32_MAX, MulIntByFixed(INT32_MAX, INT32_MAX));
    EXPECT_EQ(7.0f, IntToFloat(7));
}

TEST(VosFxFixed, WideMultipliesAndRatios)
{
    EXPECT_EQ(-1, MulFixed24(-1, 1));  // rounds toward minus infinity
    EXPECT_EQ(int64_t(3) << 40, MulFixed24(int64_t(3) << 40, kOne));
    // The product is 2^74 before the shift by 24, so it needs more than 64 bits on the way to
    // 2^50.
    EXPECT_EQ(int64_t(1) << 50, MulFixed24Wide(int64_t(1) << 40, int64_t(1) << 34));
    EXPECT_EQ(-1, MulFixed24Wide(-1, 1));
    MulFixed24Wide(INT64_MAX, INT64_MAX);  // defined, whatever it keeps

    EXPECT_EQ(0x8000, RatioFixed16(1, 2));
    EXPECT_EQ(-0x5555, RatioFixed16(-1, 3));  // toward zero
    EXPECT_EQ(0x800, RatioFixed12(1, 2));
    EXPECT_EQ(44100 * 16, RatioFixed12(44100, 256));
    // A zero divisor gives the limit with the numerator's sign, and 0 over 0 gives 0.
    EXPECT_EQ(INT32_MAX, RatioFixed16(5, 0));
    EXPECT_EQ(INT32_MIN, RatioFixed12(-5, 0));
    EXPECT_EQ(0, RatioFixed16(0, 0));
}

TEST(VosFxFixed, RandomValues)
{
    KxRandom g;
    g.SetSeed(3958748960u);  // the next state is 0x00FFFFFF
    EXPECT_EQ(0xFFFFFF, RandomUnit24(g));
    g.SetSeed(634785765u);  // the next state is 0
    EXPECT_EQ(-kOne, RandomBipolar24(g));
    EXPECT_EQ(g.GetState(), 0u);

    g.SetSeed(12345);
    for (int i = 0; i < 10000; ++i)
    {
        const int32_t u = RandomUnit24(g);
        ASSERT_GE(u, 0);
        ASSERT_LT(u, kOne);
        const int32_t b = RandomBipolar24(g);
        ASSERT_GE(b, -kOne);
        ASSERT_LT(b, kOne);
        // The bipolar value has 2^25 steps, so -1.0 comes exactly when the state's low 25 bits are
        // all 0.
        ASSERT_EQ(b == -kOne, (g.GetState() & 0x1FFFFFF) == 0);
    }
}

TEST(VosFxFixed, VelocityCurve)
{
    // Velocities outside 0 to 127 are held at the nearer end.
    EXPECT_EQ(kOne, VelocityToGain(127));
    EXPECT_EQ(kOne, VelocityToGain(200));
    EXPECT_EQ(0, VelocityToGain(0));
    EXPECT_EQ(0, VelocityToGain(-5));
    EXPECT_EQ(4240613, VelocityToGain(64));
    const int32_t* curve = GetVelocityCurve();
    // Starts at 1 because the logarithm of 0 has no finite value.
    for (int v = 1; v < 128; ++v)
    {
        // The curve is 40 log10(v/127) dB with 6 dB taken as a factor of two. Velocity 64 is about
        // -11.9 dB, a gain of 0.2528, or 4240613.
        const double expected = std::floor(16777216.0 * std::pow(2.0, 40.0 * std::log10(v / 127.0) / 6.0));
        EXPECT_NEAR(expected, curve[v], 1.0) << v;
        if (v > 1)
            EXPECT_GT(curve[v], curve[v - 1]);
    }
}

} // namespace
