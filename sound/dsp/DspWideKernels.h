#pragma once
// Whether the block kernels that have a wide form (AVX2, eight 32-bit lanes)
// use it. Each wide form does the same integer sums and products as its
// portable loop, so the output is the same either way; the processor is asked
// once, on first use. Any thread.
#include <cstdint>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define DSP_WIDE_KERNELS 1
#define DSP_WIDE_TARGET __attribute__((target("avx2")))
#endif

// True when the processor has AVX2 and tests have not switched it off.
bool DspWideKernelsOn();
// Tests: false runs the portable loops; true goes back to what the processor allows.
void DspUseWideKernels(bool on);
