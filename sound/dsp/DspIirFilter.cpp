#include "sound/dsp/DspIirFilter.h"

#include "base/KxFixed.h"
#include "sound/dsp/DspWideKernels.h"

#ifdef DSP_WIDE_KERNELS
#include <immintrin.h>

namespace {

// Eight 8.24 products c x v at once: bits 24..55 of each signed 64-bit product.
inline __m256i DSP_WIDE_TARGET IirProducts8(__m256i c, __m256i v)
{
    const __m256i even = _mm256_srli_epi64(_mm256_mul_epi32(c, v), 24);
    const __m256i odd = _mm256_slli_epi64(_mm256_mul_epi32(_mm256_srli_epi64(c, 32), _mm256_srli_epi64(v, 32)), 8);
    return _mm256_blend_epi32(even, odd, 0xAA);
}

// y[j] = b0 x[j] + b1 x[j-1] + b2 x[j-2] (wrapping) for the first multiple of 8 outputs; answers how many.
DSP_WIDE_TARGET int32_t FeedForwardWide(const int32_t* x, int32_t* y, int32_t count, int32_t b0, int32_t b1,
                                        int32_t b2)
{
    const int32_t done = count & ~7;
    const __m256i c0 = _mm256_set1_epi32(b0), c1 = _mm256_set1_epi32(b1), c2 = _mm256_set1_epi32(b2);
    for (int32_t j = 0; j < done; j += 8) {
        const __m256i x0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(x + j));
        const __m256i x1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(x + j - 1));
        const __m256i x2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(x + j - 2));
        const __m256i sum = _mm256_add_epi32(_mm256_add_epi32(IirProducts8(c0, x0), IirProducts8(c1, x1)),
                                             IirProducts8(c2, x2));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(y + j), sum);
    }
    return done;
}

} // namespace
#endif

int32_t IirFilter::Run(IirFilter* r)
{
    if (!r || !r->input || !r->output || !r->b || (r->feedbackOrder > 0 && !r->a))
        return 0;
    const int32_t* x = r->input;
    int32_t* y = r->output;
    const int32_t count = r->count, nb = r->feedForwardOrder, na = r->feedbackOrder;
    const auto at = [](const int32_t* p) { return reinterpret_cast<uintptr_t>(p); };
    const bool apart = at(x + count) <= at(y - 2) || at(y + count) <= at(x - 2);
    if (nb == 2 && na == 2 && apart) {
        // The biquad every filter unit runs (into a buffer of its own). The
        // sums wrap in 32 bits, so their order is free: the feed-forward part
        // of every output first (no recursion, eight at a time where the
        // processor allows), then the feedback in place, whose chain holds
        // only its own two products.
        const int32_t b0 = r->b[0], b1 = r->b[1], b2 = r->b[2], a1 = r->a[1], a2 = r->a[2];
        int32_t j = 0;
#ifdef DSP_WIDE_KERNELS
        if (DspWideKernelsOn())
            j = FeedForwardWide(x, y, count, b0, b1, b2);
#endif
        for (; j < count; ++j) {
            uint32_t sum = static_cast<uint32_t>(FixedMultiply(b0, x[j]));
            sum += static_cast<uint32_t>(FixedMultiply(b1, x[j - 1]));
            sum += static_cast<uint32_t>(FixedMultiply(b2, x[j - 2]));
            y[j] = static_cast<int32_t>(sum);
        }
        int32_t y1 = y[-1], y2 = y[-2];
        for (j = 0; j < count; ++j) {
            uint32_t sum = static_cast<uint32_t>(y[j]);
            sum -= static_cast<uint32_t>(FixedMultiply(a2, y2));
            sum -= static_cast<uint32_t>(FixedMultiply(a1, y1));
            const int32_t y0 = static_cast<int32_t>(sum);
            y[j] = y0;
            y2 = y1;
            y1 = y0;
        }
        return 0;
    }
    for (int32_t j = 0; j < count; ++j) {
        uint32_t sum = 0;
        for (int32_t k = 0; k <= nb; ++k)
            sum += static_cast<uint32_t>(FixedMultiply(r->b[k], x[j - k]));
        for (int32_t k = 1; k <= na; ++k)
            sum -= static_cast<uint32_t>(FixedMultiply(r->a[k], y[j - k]));
        y[j] = static_cast<int32_t>(sum);
    }
    return 0;
}
