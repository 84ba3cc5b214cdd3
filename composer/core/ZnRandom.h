#pragma once
// The engine's random draws. One process-wide KxRandom serves the composer, voices,
// rule look-ups and the piece; the choice among a parameter's value instances uses the
// separate per-thread value-choice generator below.
#include <cstdint>

class KxRandom;

// The engine generator, seeded once with 0 (self-seeding from its address) on first use.
// Tests and benchmarks reseed it through KxRandom::SetSeed. Composer thread only.
// While a ZnEngineRandomScope is open on the calling thread, its generator instead:
// an engine of its own (a plug-in instance among others in one process) draws from
// its own generator under its own lock.
KxRandom& ZnEngineRandom();

// Makes `generator` the calling thread's engine generator until it closes (the
// one before it then again); null keeps the current one.
class ZnEngineRandomScope
{
public:
    explicit ZnEngineRandomScope(KxRandom* generator);
    ~ZnEngineRandomScope();
    ZnEngineRandomScope(const ZnEngineRandomScope&) = delete;
    ZnEngineRandomScope& operator=(const ZnEngineRandomScope&) = delete;

private:
    KxRandom* m_previous;
};
// The calling thread's engine generator as a scope sets it (null: the process's).
KxRandom* ZnGetEngineRandomOverride();
void ZnSetEngineRandomOverride(KxRandom* generator);

// n >= 1: a value 0..n; n <= 0: a value -|n|..0. Always makes one draw.
int RandomSigned(KxRandom& generator, int n);
int RandomSigned(int n); // from the engine generator

// A coin: NextBelow(128) < 64.
bool ZnCoin(KxRandom& generator);
bool ZnCoin();

// Value-choice generator: per thread, state = state * 214013 + 2531011 (32-bit),
// result (state >> 16) & 0x7FFF. Every thread starts at state 1.
int ZnValueChoiceNext();
// Reseeds the calling thread's value-choice generator (scripts' own seeding, tests).
void ZnValueChoiceSeed(uint32_t seed);
