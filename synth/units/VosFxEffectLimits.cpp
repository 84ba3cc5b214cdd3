/*
 * Hands out zeroed sample memory and turns a bad count, a bad_alloc or a failure armed by the test
 * hook into the same null result.
 */
#include "synth/units/VosFxEffectLimits.h"

#include <atomic>
#include <new>

#include "base/KxMemory.h"

namespace {

std::atomic<int32_t> g_failures{0};

} // namespace

int32_t* VosFxAllocSamples(int64_t count)
{
    // Checked before the hook, so a non-positive count uses up none of the armed failures.
    if (count <= 0)
        return nullptr;
    if (g_failures.load(std::memory_order_relaxed) > 0)
    {
        g_failures.fetch_sub(1, std::memory_order_relaxed);
        return nullptr;
    }
    try
    {
        return static_cast<int32_t*>(KxCalloc(static_cast<uint64_t>(count), sizeof(int32_t)));
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

void VosFxFreeSamples(int32_t* samples)
{
    KxFree(samples);
}

void VosFxFailNextAllocations(int32_t n)
{
    g_failures.store(n > 0 ? n : 0, std::memory_order_relaxed);
}
