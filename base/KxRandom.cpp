#include "base/KxRandom.h"

#include <atomic>

namespace
{
std::atomic<KxRandomSelfSeedHook> g_selfSeedHook{nullptr};
}

void KxRandomSetSelfSeedHook(KxRandomSelfSeedHook hook) { g_selfSeedHook.store(hook); }

void KxRandom::SetSeed(uint32_t seed)
{
    if (seed == 0)
    {
        if (KxRandomSelfSeedHook hook = g_selfSeedHook.load())
        {
            m_state = hook(&m_state);
            return;
        }
        const uint32_t low = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&m_state));
        seed = low * 2u;
    }
    m_state = seed;
}

int KxWeightedRandomPick(KxRandom& generator, const int32_t* weights, int count)
{
    if (weights == nullptr || count <= 0)
        return -1;

    // A 64-bit sum cannot overflow, and ignoring negative weights keeps the walk
    // below certain to end on a valid index.
    uint64_t sum = 0;
    for (int i = 0; i < count; ++i)
        if (weights[i] > 0)
            sum += static_cast<uint64_t>(weights[i]);
    if (sum == 0)
        return -1;

    // Same as Below(sum) whenever the sum fits in 32 bits.
    const uint64_t d = static_cast<uint64_t>(generator.Next()) % sum;
    uint64_t running = 0;
    for (int i = 0; i < count; ++i)
    {
        if (weights[i] <= 0)
            continue;
        running += static_cast<uint64_t>(weights[i]);
        if (running > d)
            return i;
    }
    return -1; // not reached: running ends at sum > d
}
