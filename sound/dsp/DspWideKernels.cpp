/*
 * Combines a processor check, made once, with a process-wide switch that starts out allowing the
 * wide kernels.
 */
#include "sound/dsp/DspWideKernels.h"

#include <atomic>

namespace {

std::atomic<bool> g_dspWideSwitchedOff{false};

bool ProcessorHasWideKernels()
{
#ifdef DSP_WIDE_KERNELS
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
#else
    return false;
#endif
}

} // namespace

bool DspWideKernelsOn()
{
    // Relaxed order suffices: the flag publishes no other data.
    return ProcessorHasWideKernels() && !g_dspWideSwitchedOff.load(std::memory_order_relaxed);
}

void DspUseWideKernels(bool on)
{
    g_dspWideSwitchedOff.store(!on, std::memory_order_relaxed);
}
