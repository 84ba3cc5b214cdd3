#pragma once
// What all the script engines of one document share: one memory cap, and one account of
// script time that playing fills (a share of the audio time rendered) and script runs
// drain. Engines run one at a time under the document lock, so plain fields suffice.
// Any thread holding the document lock; allocates nothing.
#include <algorithm>
#include <cstddef>
#include <cstdint>

struct KxLuaBudget
{
    size_t memoryLimit = 0;
    size_t memoryInUse = 0;
    int64_t creditNs = 0;    // script time the document may still use
    int64_t creditMaxNs = 0; // most it may save up (also its start)
    int32_t share = 1;       // it earns 1/share of the audio time played

    KxLuaBudget(size_t memory, int64_t creditMax, int32_t timeShare)
        : memoryLimit(memory), creditNs(creditMax), creditMaxNs(creditMax), share(timeShare < 1 ? 1 : timeShare)
    {
    }

    // Audio time rendered (ns); a negative span (a rewind) earns nothing.
    void EarnAudioTime(int64_t audioNs)
    {
        if (audioNs > 0)
            creditNs = std::min(creditMaxNs, creditNs + std::min(audioNs / share, 2 * creditMaxNs));
    }
    // Script time used (ns); a run that overshot leaves a debt of at most one credit.
    void Spend(int64_t ns) { creditNs = std::max(-creditMaxNs, creditNs - std::max<int64_t>(ns, 0)); }
};
