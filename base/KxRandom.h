#pragma once
#include <cstdint>

// 32-bit linear congruential generator (state * 1664525 + 1013904223).
// Not locked: each generator belongs to one thread at a time.
class KxRandom
{
public:
    // State 0 until seeded.
    KxRandom() = default;

    // state := seed. A seed of 0 takes twice the low 32 bits of this generator's
    // state-word address, so generators made in different places differ (or the
    // value of the self-seed hook when one is installed).
    void SetSeed(uint32_t seed);

    // Advances and returns the new state.
    uint32_t Next()
    {
        m_state = m_state * 1664525u + 1013904223u;
        return m_state;
    }

    // Advances; (state >> 8) % n. The composer's draw among n choices.
    // n = 0 advances and answers 0.
    uint32_t NextBelow(uint32_t n)
    {
        const uint32_t s = Next();
        return n != 0 ? (s >> 8) % n : 0;
    }

    // Advances; state % n without the shift (the weighted pick's draw).
    // n = 0 advances and answers 0.
    uint32_t Below(uint32_t n)
    {
        const uint32_t s = Next();
        return n != 0 ? s % n : 0;
    }

    uint32_t GetState() const { return m_state; }

private:
    uint32_t m_state = 0;
};

// Test hook for the generators that seed themselves from their own address:
// while installed, SetSeed(0) sets the state to hook(address of the state word)
// so tests and benchmarks are repeatable. Null restores the address seed.
// Install it before generators are seeded; not meant to change while they run.
using KxRandomSelfSeedHook = uint32_t (*)(const void* stateWord);
void KxRandomSetSelfSeedHook(KxRandomSelfSeedHook hook);

// Picks an index with probability weights[i] / sum; -1, without advancing the
// generator, when the weights sum to 0 (or there are none). One draw of
// KxRandom::Below(sum) otherwise. Negative weights count as 0.
int KxWeightedRandomPick(KxRandom& generator, const int32_t* weights, int count);
