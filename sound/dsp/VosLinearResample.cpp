/*
 * Converts blocks of interleaved frames to another frame count, by interpolation or by picking
 * frames. The public functions check the arguments and select a loop compiled for the channel
 * count and for storing or adding, so the inner loops make neither choice at run time. Only the
 * interpolating path keeps state between blocks, in the caller's carry array.
 */
#include "sound/dsp/VosLinearResample.h"

#include "sound/dsp/VosFixedOps.h"

namespace {

constexpr int64_t kLinearResampleOne = 1 << 24;

// a + (b - a) x f, exact in 64 bits; the result lies between a and b.
inline int32_t Lerp(int32_t a, int32_t b, int64_t f)
{
    return static_cast<int32_t>(a + (((static_cast<int64_t>(b) - a) * f) >> 24));
}

template <int Ch, bool Store>
int32_t LinearLoop(const int32_t* x, int32_t n, int32_t* y, int32_t m, int32_t s, int32_t* carry)
{
    // The output limit: a block that would step past its input makes fewer outputs.
    if (static_cast<int64_t>(n) * 65536 + 32768 < (static_cast<int64_t>(m) * s) >> 8)
        m = static_cast<int32_t>((static_cast<int64_t>(n) << 24) / s);
    // One input frame at step 2.5 leaves room for no output; returning here keeps the old carry.
    if (m <= 0)
        return 0;
    auto put = [y](int32_t i, int32_t v) { y[i] = Store ? v : vos_fixed_ops::Add(y[i], v); };
    const int32_t* last = x + static_cast<int64_t>(n - 1) * Ch;
    // With step 0.5, n 2 and m 4, p starts at -0.5. The outputs are the midpoint of carry and
    // frame 0, frame 0, the midpoint of frames 0 and 1, then frame 1.
    int64_t p = s - kLinearResampleOne;
    int32_t j = 0;
    for (; j < m - 1 && p < 0; ++j, p += s)
        for (int c = 0; c < Ch; ++c)
            put(j * Ch + c, Lerp(carry[c], x[c], p + kLinearResampleOne));
    for (; j < m - 1; ++j, p += s)
    {
        const int64_t k = p >> 24;
        if (k >= n - 1)
            break;  // past the last pair: the rest holds the last frame
        const int64_t f = p & (kLinearResampleOne - 1);
        const int32_t* a = x + k * Ch;
        for (int c = 0; c < Ch; ++c)
            put(j * Ch + c, Lerp(a[c], a[c + Ch], f));
    }
    // Writes the final output and any left over after the break. Ending on the last input frame
    // lets the next block interpolate onwards from the carry.
    for (; j < m; ++j)
        for (int c = 0; c < Ch; ++c)
            put(j * Ch + c, last[c]);
    for (int c = 0; c < Ch; ++c)
        carry[c] = last[c];
    return m;
}

template <int Ch, bool Store>
int32_t DecimateLoop(const int32_t* x, int32_t n, int32_t* y, int32_t m, int32_t step)
{
    int32_t j = 0;
    // The 64-bit position cannot wrap when a large step is added. With n 7, step 3 and m 2, frames
    // 0 and 3 are taken.
    for (int64_t k = 0; k < n && j < m; k += step, ++j)
        for (int c = 0; c < Ch; ++c)
        {
            const int32_t v = x[k * Ch + c];
            y[j * Ch + c] = Store ? v : vos_fixed_ops::Add(y[j * Ch + c], v);
        }
    return j;
}

}  // namespace

namespace vos_resample
{

int32_t Linear(int32_t channels, const int32_t* x, int32_t n, int32_t* y, int32_t m, int32_t s, int32_t* carry,
               bool store)
{
    // LinearLoop divides by s and reads frame n - 1, so both must be positive.
    if (n <= 0 || m <= 0 || s <= 0)
        return 0;
    if (channels == 2)
        return store ? LinearLoop<2, true>(x, n, y, m, s, carry) : LinearLoop<2, false>(x, n, y, m, s, carry);
    if (channels == 1)
        return store ? LinearLoop<1, true>(x, n, y, m, s, carry) : LinearLoop<1, false>(x, n, y, m, s, carry);
    return 0;
}

int32_t Decimate(int32_t channels, const int32_t* x, int32_t n, int32_t* y, int32_t m, int32_t step, bool store)
{
    if (n <= 0 || m <= 0 || step <= 0)
        return 0;
    if (channels == 2)
        return store ? DecimateLoop<2, true>(x, n, y, m, step) : DecimateLoop<2, false>(x, n, y, m, step);
    if (channels == 1)
        return store ? DecimateLoop<1, true>(x, n, y, m, step) : DecimateLoop<1, false>(x, n, y, m, step);
    return 0;
}

} // namespace vos_resample
