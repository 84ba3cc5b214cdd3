/*
 * Checks the fixed-point functions on 8.24 numbers, the interpolated power of two with its 12.20
 * result, the frame scaler and the IIR filter. Tables of function pointers cover single values, by
 * tolerance or to the bit, and sweeps compare whole ranges with the standard library. The filter
 * is run on short signals worked out by hand, then on random ones against a direct sum. That last
 * test flips the global wide-kernel switch and has to turn it back on for the tests after it.
 */
#include "sound/dsp/DspFixedMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sound/dsp/DspIirFilter.h"
#include "sound/dsp/DspWideKernels.h"

namespace dsp_fixed_math_test
{

namespace {

constexpr int32_t kOne = 0x1000000;

// Rounds to the nearest 8.24 step, so 1.5 becomes 25165824. x must lie in [-128, 128), or the
// result doesn't fit in 32 bits.
int32_t Fix(double x)
{
    return static_cast<int32_t>(std::lround(x * kOne));
}

double Real(int32_t x)
{
    return x / double(kOne);
}

} // namespace

struct MathCase
{
    const char* name;
    int32_t (*function)(int32_t);
    int32_t input;
    double expected;
    double tolerance;
};

TEST(DspFixedMath, CheckValues)
{
    // The expected values are what the approximations give, not the true results: the square root
    // of 1 reads 1.00929. A tolerance of 0.0 demands equality, so zero and negative inputs must
    // give exactly 0.
    const std::vector<MathCase> cases = {
        {"sqrt 0", FixedSqrt, 0, 0.0, 0.0},
        {"sqrt -1", FixedSqrt, -kOne, 0.0, 0.0},
        {"sqrt 0.25", FixedSqrt, kOne / 4, 0.50465, 5e-5},
        {"sqrt 1", FixedSqrt, kOne, 1.00929, 5e-5},
        {"sqrt 2", FixedSqrt, 2 * kOne, 1.42736, 5e-5},
        {"sqrt 100", FixedSqrt, 100 * kOne, 10.0063, 5e-4},
        {"exp2 0.5", Exp2Fixed, kOne / 2, 1.414212, 5e-6},
        {"exp2 -0.5", Exp2Fixed, -kOne / 2, 0.707106, 5e-6},
        {"exp2 6.99", Exp2Fixed, Fix(6.99), 127.116, 5e-3},
        {"log2 1", Log2Fixed, kOne, 0.02042, 5e-5},
        {"log2 2", Log2Fixed, 2 * kOne, 1.02042, 5e-5},
        {"log2 0.5", Log2Fixed, kOne / 2, -0.97958, 5e-5},
        {"log2 1.5", Log2Fixed, Fix(1.5), 0.58612, 5e-5},
        {"log2 of the smallest value", Log2Fixed, 1, -23.9796, 5e-4},
    };
    for (const MathCase& c : cases)
        EXPECT_NEAR(Real(c.function(c.input)), c.expected, c.tolerance) << c.name;
}

struct ExactCase
{
    const char* name;
    int32_t (*function)(int32_t);
    int32_t input;
    int32_t expected;
};

TEST(DspFixedMath, ExactValuesAndLimits)
{
    // The edges of 8.24: 2^7 = 128 is just too large and saturates, 2^-24 is the smallest step,
    // raw 1, and anything below gives 0. Log2Fixed answers INT32_MIN where no logarithm exists.
    const std::vector<ExactCase> cases = {
        {"exp2 0", Exp2Fixed, 0, 16777216},
        {"exp2 1", Exp2Fixed, kOne, 33554432},
        {"exp2 -1", Exp2Fixed, -kOne, 8388608},
        {"exp2 7 saturates", Exp2Fixed, 7 * kOne, 0x7FFFFFFF},
        {"exp2 far above", Exp2Fixed, 0x7FFFFFFF, 0x7FFFFFFF},
        {"exp2 -24", Exp2Fixed, -24 * kOne, 1},
        {"exp2 just below -24", Exp2Fixed, -24 * kOne - 1, 0},
        {"exp2 most negative", Exp2Fixed, INT32_MIN, 0},
        {"log2 0", Log2Fixed, 0, INT32_MIN},
        {"log2 negative", Log2Fixed, -5, INT32_MIN},
        {"sqrt 0", FixedSqrt, 0, 0},
    };
    for (const ExactCase& c : cases)
        EXPECT_EQ(c.function(c.input), c.expected) << c.name;
}

TEST(DspFixedMath, FunctionsFollowTheirCurvesOverTheRange)
{
    // The polynomials' own accuracy: sqrt within 1 %, log2 reads up to 0.021
    // high (0.0204 at powers of two), exp2 within 1e-4 where 8.24 can hold it.
    for (double x = 0.001; x < 120.0; x *= 1.37) {
        EXPECT_NEAR(Real(FixedSqrt(Fix(x))) / std::sqrt(x), 1.0, 0.0095) << x;
        // A difference and not a ratio, because the logarithm passes through zero at x = 1. The
        // error is one-sided, hence the two separate bounds.
        const double above = Real(Log2Fixed(Fix(x))) - std::log2(x);
        EXPECT_GT(above, -1e-4) << x;
        EXPECT_LT(above, 0.021) << x;
    }
    // Stops short of 7, where the result saturates. At -10 the result is about 16384 raw, so one
    // lost unit is 6e-5, still within 1e-4.
    for (double x = -10.0; x < 6.9; x += 0.37)
        EXPECT_NEAR(Real(Exp2Fixed(Fix(x))) / std::exp2(x), 1.0, 1e-4) << x;
}

TEST(Exp2Interpolated, TableAndValues)
{
    EXPECT_EQ(Exp2Interpolated(0.0), 1048576);
    EXPECT_EQ(Exp2Interpolated(1.0), 2097152);
    EXPECT_EQ(Exp2Interpolated(-1.0), 524288);
    EXPECT_EQ(Exp2Interpolated(0.5), 1482910);  // T(32)
    EXPECT_EQ(Exp2Interpolated(-2.0), 262144);
    // The cast truncates, so the table entries must be rounded down, not to nearest: entry 32 is
    // 1482910.4 and reads 1482910.
    for (int i = 0; i < 64; ++i)  // every table entry, against 2^(i/64) x 2^20
        EXPECT_EQ(Exp2Interpolated(i / 64.0), static_cast<int32_t>(std::pow(2.0, i / 64.0) * 1048576.0)) << i;
    for (double x = -8.0; x < 10.0; x += 0.173)
        EXPECT_NEAR(Exp2Interpolated(x) / (std::exp2(x) * 1048576.0), 1.0, 3e-4) << x;
}

TEST(Exp2Interpolated, SaturatesOutsideTwelvePointTwenty)
{
    // 2^11 x 2^20 is 2^31, one more than an int32_t can hold. NaN needs its own answer, since
    // converting it to an integer is undefined.
    EXPECT_EQ(Exp2Interpolated(11.0), 0x7FFFFFFF);
    EXPECT_EQ(Exp2Interpolated(1e300), 0x7FFFFFFF);
    EXPECT_EQ(Exp2Interpolated(-1e300), 0);
    EXPECT_EQ(Exp2Interpolated(std::nan("")), 0);
    EXPECT_GT(Exp2Interpolated(10.99), 2000 << 20);
}

TEST(DspScaleFrames, ScalesByChannelCount)
{
    std::vector<int32_t> s(6, kOne);
    // Two stereo frames are four samples, so the last two must keep their value.
    DspScaleFrames(s.data(), 2, kOne / 2, 2);
    EXPECT_EQ(s, (std::vector<int32_t>{kOne / 2, kOne / 2, kOne / 2, kOne / 2, kOne, kOne}));
    std::vector<int32_t> m(4, kOne);
    DspScaleFrames(m.data(), 2, kOne / 4, 1);
    EXPECT_EQ(m, (std::vector<int32_t>{kOne / 4, kOne / 4, kOne, kOne}));
    DspScaleFrames(m.data(), 1, 0, 5);  // other channel counts scale frames samples
    EXPECT_EQ(m[0], 0);
    EXPECT_EQ(m[1], kOne / 4);
}

TEST(IirFilter, OnePoleImpulseResponseAndHistory)
{
    // y[j] = 0.5 x[j] + 0.5 y[j-1]; the history before the first output is read.
    const int32_t b[] = {kOne / 2};
    // Feedback taps start at a[1] and are subtracted, so -0.5 here adds half of the previous
    // output.
    const int32_t a[] = {0, -kOne / 2};
    std::vector<int32_t> x = {kOne, 0, 0, 0, 0};
    std::vector<int32_t> y(6, 0);
    y[0] = kOne;  // y[-1]
    // The output pointer starts one past the front of y, because the filter reads y[-1]. First
    // output: 0.5 x 1 + 0.5 x 1 = 1, then it halves each time.
    IirFilter f{x.data(), y.data() + 1, a, b, 1, 0, 5};
    EXPECT_EQ(IirFilter::Run(&f), 0);
    EXPECT_EQ(std::vector<int32_t>(y.begin() + 1, y.end()),
              (std::vector<int32_t>{kOne, kOne / 2, kOne / 4, kOne / 8, kOne / 16}));
}

TEST(IirFilter, FeedForwardReadsInputHistory)
{
    // Two-tap average: y[j] = 0.5 x[j] + 0.5 x[j-1], x[-1] = 1.0.
    const int32_t b[] = {kOne / 2, kOne / 2};
    std::vector<int32_t> x = {kOne, 0, kOne, kOne};
    std::vector<int32_t> y(3, 7);
    // With no feedback taps the a pointer may be null, and the old 7s in y must not reach the
    // result.
    IirFilter f{x.data() + 1, y.data(), nullptr, b, 0, 1, 3};
    IirFilter::Run(&f);
    EXPECT_EQ(y, (std::vector<int32_t>{kOne / 2, kOne / 2, kOne}));
}

// The biquad's own path (separate buffers, two and two taps) against the
// textbook sum on full-scale random signals and coefficients whose products
// and sums wrap, with the wide kernels on and off.
TEST(IirFilter, BiquadMatchesTheDirectSumExactly)
{
    uint32_t seed = 99;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int32_t>(seed);
    };
    for (const bool wide : {true, false}) {
        DspUseWideKernels(wide);
        for (int32_t count : {1, 7, 8, 9, 441, 1000}) {
            int32_t b[3], a[3] = {0, next(), next()};
            for (int32_t& c : b)
                c = next();
            std::vector<int32_t> x(static_cast<size_t>(count) + 2), y(x.size()), expected(x.size());
            // The 441-sample run gets input within -0.5 to 0.5; the others use the full 32-bit
            // range.
            for (int32_t& v : x)
                v = count == 441 ? next() >> 8 : next();
            y[0] = expected[0] = next();
            y[1] = expected[1] = next();
            // Each product is shifted in 64 bits and cut to 32. Returning it unsigned lets the
            // sums below wrap, where signed overflow would be undefined.
            const auto product = [](int32_t c, int32_t v) {
                return static_cast<uint32_t>(static_cast<int32_t>((static_cast<int64_t>(c) * v) >> 24));
            };
            for (int32_t j = 2; j < count + 2; ++j) {
                const size_t i = static_cast<size_t>(j);
                expected[i] = static_cast<int32_t>(product(b[0], x[i]) + product(b[1], x[i - 1]) +
                                                   product(b[2], x[i - 2]) - product(a[1], expected[i - 1]) -
                                                   product(a[2], expected[i - 2]));
            }
            IirFilter f{x.data() + 2, y.data() + 2, a, b, 2, 2, count};
            IirFilter::Run(&f);
            // Compares the two history entries as well, so the filter must leave them unchanged.
            EXPECT_EQ(y, expected) << "count " << count << (wide ? " wide" : "");
        }
    }
    DspUseWideKernels(true);
}

}  // namespace dsp_fixed_math_test
