/*
 * Serves the engine's random draws from the calling thread's override when one is set, else from
 * one process-wide generator seeded on first use.
 */
#include "composer/core/ZnRandom.h"

#include "base/KxRandom.h"

namespace {
thread_local uint32_t t_valueChoiceState = 1;
thread_local KxRandom* t_engineRandom = nullptr;
}

// The old generator is saved before the body replaces it, so nested scopes closed in reverse order
// each restore the right one.
ZnEngineRandomScope::ZnEngineRandomScope(KxRandom* generator) : m_previous(t_engineRandom)
{
    if (generator)
        t_engineRandom = generator;
}

ZnEngineRandomScope::~ZnEngineRandomScope() { t_engineRandom = m_previous; }

KxRandom* ZnGetEngineRandomOverride() { return t_engineRandom; }

void ZnSetEngineRandomOverride(KxRandom* generator) { t_engineRandom = generator; }

KxRandom& ZnEngineRandom()
{
    if (t_engineRandom)
        return *t_engineRandom;
    static KxRandom* generator = [] {
        static KxRandom g;
        g.SetSeed(0);
        return &g;
    }();
    return *generator;
}

int RandomSigned(KxRandom& generator, int n)
{
    if (n >= 1)
        return static_cast<int>(generator.NextBelow(static_cast<uint32_t>(n) + 1u));
    // |n| + 1 computed unsigned so INT_MIN cannot overflow.
    uint32_t magnitude = 0u - static_cast<uint32_t>(n);
    // For n = -5 the draw is 0..5, negated to -5..0. For INT_MIN it can reach 2147483648, which
    // needs the 64-bit type.
    int64_t drawn = generator.NextBelow(magnitude + 1u);
    return static_cast<int>(-drawn);
}

int RandomSigned(int n) { return RandomSigned(ZnEngineRandom(), n); }

bool ZnCoin(KxRandom& generator) { return generator.NextBelow(128) < 64; }

bool ZnCoin() { return ZnCoin(ZnEngineRandom()); }

int ZnValueChoiceNext()
{
    // From state 1 the first step gives 2745024, whose upper half, 41, is the result.
    t_valueChoiceState = t_valueChoiceState * 214013u + 2531011u;
    return static_cast<int>((t_valueChoiceState >> 16) & 0x7FFFu);
}

void ZnValueChoiceSeed(uint32_t seed) { t_valueChoiceState = seed; }
