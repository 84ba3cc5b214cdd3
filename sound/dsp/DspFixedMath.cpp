/*
 * Computes roots, powers and logarithms by range reduction: a shift or split brings the argument
 * into a narrow range, a short polynomial is evaluated there, and a second shift or an added whole
 * part restores the scale. The version that takes a double reads a table instead of a polynomial.
 * Nothing is kept between calls.
 */
#include "sound/dsp/DspFixedMath.h"

#include <cmath>

#include "base/KxBits.h"
#include "base/KxFixed.h"

namespace {

constexpr int32_t kFixedMathOne = 0x1000000;

// Wrapping 32-bit sum, as the fixed-point kernels define it.
inline int32_t FixedMathAdd(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

inline int32_t Mul(int32_t a, int32_t b)
{
    return FixedMultiply(a, b);
}

inline int32_t ShiftLeft(int32_t v, int bits)
{
    return static_cast<int32_t>(static_cast<uint32_t>(v) << bits);
}

// trunc(2^(i/64) x 2^20), i = 0..64.
constexpr int32_t kExp2Table[65] = {
    1048576, 1059994, 1071536, 1083205, 1095000, 1106924, 1118977, 1131162, 1143480, 1155931, 1168519, 1181243,
    1194106, 1207109, 1220253, 1233541, 1246974, 1260552, 1274279, 1288155, 1302182, 1316362, 1330696, 1345186,
    1359834, 1374642, 1389611, 1404743, 1420039, 1435503, 1451134, 1466936, 1482910, 1499058, 1515381, 1531883,
    1548564, 1565427, 1582473, 1599705, 1617125, 1634734, 1652535, 1670530, 1688721, 1707110, 1725699, 1744491,
    1763487, 1782690, 1802102, 1821726, 1841563, 1861617, 1881888, 1902381, 1923096, 1944038, 1965207, 1986606,
    2008239, 2030107, 2052214, 2074561, 2097152};

} // namespace

void DspScaleFrames(int32_t* samples, int32_t frames, int32_t gain, int32_t channels)
{
    if (!samples || frames <= 0)
        return;
    const int32_t n = channels == 2 ? 2 * frames : frames;
    for (int32_t i = 0; i < n; ++i)
        samples[i] = Mul(samples[i], gain);
}

// Treats x as m x 2^-c with m in [0.25, 0.5), approximates the root of m and scales it by
// 2^(-c/2). For 4.0, c = -4 and m = 0.25; the polynomial gives about 0.5046, and two shifts left
// make 2.0186.
int32_t FixedSqrt(int32_t x)
{
    if (x <= 0)
        return 0;
    const int c = 23 - KxBitLength(static_cast<uint32_t>(x));
    const int32_t m = c > 0 ? ShiftLeft(x, c) : (x >> -c);
    int32_t v = FixedMathAdd(Mul(-2043458, m), 8438776);
    v = FixedMathAdd(Mul(v, m), -15309803);
    v = FixedMathAdd(Mul(v, m), 21856196);
    v = FixedMathAdd(Mul(v, m), 3835504);
    if (c > 0) {
        v >>= c / 2;
        if (c & 1)
            v = Mul(v, 11863283);  // 1/sqrt(2)
    } else {
        v = ShiftLeft(v, (-c) / 2);
        if (c & 1)
            v = Mul(v, 23726566);  // sqrt(2)
    }
    return v;
}

int32_t Exp2Fixed(int32_t x)
{
    if (x >= 0x7000000)
        return 0x7FFFFFFF;
    if (x < -0x18000000)
        return 0;
    // The mask gives a fraction in [0, 1) for negative x too, matching the floor in whole: -0.5
    // splits into 0.5 and -1, so the result is 2^0.5 halved.
    const int32_t f = x & 0xFFFFFF;
    int32_t v = FixedMathAdd(Mul(f, 227427), 872957);
    v = FixedMathAdd(Mul(f, v), 4049680);
    v = FixedMathAdd(Mul(f, v), 11627149);
    v = FixedMathAdd(Mul(f, v), kFixedMathOne);
    const int32_t whole = x >> 24;  // rounds toward minus infinity
    if (whole > 0)
        return ShiftLeft(v, whole);
    if (whole < 0)
        return v >> -whole;
    return v;
}

int32_t Log2Fixed(int32_t x)
{
    if (x < 1)
        return INT32_MIN;
    const int b = KxBitLength(static_cast<uint32_t>(x));
    // Brings the top bit to bit 23, so m lies in [0.5, 1) and t in [-0.5, 0). For 8.0, b = 28 and
    // m = 0.5; the polynomial gives about -0.9796, and adding 28 - 24 makes 3.0204.
    const int32_t m = b < 24 ? ShiftLeft(x, 24 - b) : (x >> (b - 24));
    const int32_t t = m - kFixedMathOne;
    int32_t v = FixedMathAdd(Mul(t, -433542), 2043414);
    v = FixedMathAdd(Mul(t, v), -4662459);
    v = FixedMathAdd(Mul(t, v), 7676391);
    v = FixedMathAdd(Mul(t, v), -12048475);
    v = FixedMathAdd(Mul(t, v), 24201887);
    const int32_t r = Mul(t, v);
    return FixedMathAdd(r, ShiftLeft(b - 24, 24));
}

int32_t Exp2Interpolated(double x)
{
    if (std::isnan(x) || x < -40.0)
        return 0;
    if (x >= 11.0)
        return 0x7FFFFFFF;
    const double k = std::floor(x);
    const int32_t f = static_cast<int32_t>((x - k) * 1048576.0);
    const int32_t i = f >> 14;
    // The low 14 bits, widened to 20, weigh entry i against the next. For 1.5, i = 32 and r = 0,
    // so v = 1482910, doubled below to 2965820, about 2.8284 x 2^20.
    const int32_t r = (f - (i << 14)) << 6;
    const int32_t v = kExp2Table[i] + MulFixed20(kExp2Table[i + 1] - kExp2Table[i], r);
    const int whole = static_cast<int>(k);
    if (whole > 0)
        return ShiftLeft(v, whole);
    // x may go down to -40, and a shift by 32 or more is undefined.
    if (whole < 0)
        return whole <= -31 ? 0 : v >> -whole;
    return v;
}
