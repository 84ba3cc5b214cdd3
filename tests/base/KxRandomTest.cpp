/*
 * Pins the generator's output to fixed numbers, so that a change to its step or to the way draws
 * are derived shows as a mismatch. A single 32-bit state word feeds raw values, bounded draws and
 * weighted picks, and a seed therefore fixes the whole sequence. Seed zero is the exception: it
 * takes the state from the object's address, or from a process-wide hook that has to be removed
 * after use.
 */
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "base/KxRandom.h"

namespace
{
// The zero-seed tests rely on this too: they take the object's address as that of its state word.
static_assert(sizeof(KxRandom) == 4, "the generator is its state word");

// Reference values computed independently (Python: s = (s * 1664525 + 1013904223) & 0xffffffff).
TEST(KxRandom, SequenceFromSeedOne)
{
    KxRandom r;
    r.SetSeed(1);
    const uint32_t expected[] = {1015568748u, 1586005467u, 2165703038u, 3027450565u, 217083232u};
    EXPECT_EQ(expected[0], 1u * 1664525u + 1013904223u);
    for (uint32_t e : expected)
        EXPECT_EQ(r.Next(), e);
    // Next returns the whole new state, so the last value and the state agree.
    EXPECT_EQ(r.GetState(), expected[4]);
}

TEST(KxRandom, SequenceFromAnotherSeed)
{
    KxRandom r;
    r.SetSeed(12345);
    for (uint32_t e : {87628868u, 71072467u, 2332836374u, 2726892157u, 3908547000u})
        EXPECT_EQ(r.Next(), e);
}

TEST(KxRandom, DrawsShiftOrNot)
{
    // One generator per method, since every draw advances the state. From 1015568748,
    // NextBelow(10) gives 3967065 % 10 = 5 and Below(7) gives 1015568748 % 7 = 5.
    KxRandom a, b;
    a.SetSeed(1);
    b.SetSeed(1);
    // (state >> 8) % 10 and state % 7 over the same states as above.
    for (uint32_t e : {5u, 3u, 7u, 8u, 1u})
        EXPECT_EQ(a.NextBelow(10), e);
    for (uint32_t e : {5u, 4u, 2u, 6u, 2u})
        EXPECT_EQ(b.Below(7), e);
}

TEST(KxRandom, DrawBelowZeroAdvancesAndAnswersZero)
{
    KxRandom r;
    r.SetSeed(1);
    EXPECT_EQ(r.NextBelow(0), 0u);
    EXPECT_EQ(r.Below(0), 0u);
    // This is the second state after seed 1, so both calls stepped once.
    EXPECT_EQ(r.GetState(), 1586005467u);
}

TEST(KxRandom, ZeroSeedUsesTheStateWordAddress)
{
    KxRandom r;
    r.SetSeed(0);
    // Only the low 32 bits of the address count, and doubling them wraps.
    const uint32_t low = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&r));
    EXPECT_EQ(r.GetState(), low * 2u);
}

// The hook receives nothing but the address, so globals carry the expectation in and the result
// out.
uint32_t g_hookSeenAddressMatches = 0;
const void* g_expectedAddress = nullptr;
uint32_t FixedHook(const void* stateWord)
{
    g_hookSeenAddressMatches = stateWord == g_expectedAddress;
    return 777;
}

TEST(KxRandom, SelfSeedHookMakesZeroSeedRepeatable)
{
    KxRandom r;
    g_expectedAddress = &r;
    KxRandomSetSelfSeedHook(FixedHook);
    r.SetSeed(0);
    // The hook's value becomes the state as it is, without the doubling.
    EXPECT_EQ(r.GetState(), 777u);
    EXPECT_EQ(g_hookSeenAddressMatches, 1u);
    r.SetSeed(5);  // other seeds are untouched
    EXPECT_EQ(r.GetState(), 5u);
    // Left installed, the hook would give later zero seeds in this process 777 as well.
    KxRandomSetSelfSeedHook(nullptr);
    r.SetSeed(0);
    EXPECT_EQ(r.GetState(), static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&r)) * 2u);
}

TEST(KxWeightedRandomPick, SequenceFromSeedOne)
{
    // d = state % 10 for the seed-1 states: 8, 7, 8, 5, 2, ...; running totals 3, 3, 8, 10.
    KxRandom r;
    r.SetSeed(1);
    // The pick is the first index whose running total exceeds d: 8 gives index 3, 7 gives 2, 2
    // gives 0. Index 1 adds nothing to the total and is never reached.
    const int32_t weights[] = {3, 0, 5, 2};
    std::vector<int> picks;
    for (int i = 0; i < 6; ++i)
        picks.push_back(KxWeightedRandomPick(r, weights, 4));
    EXPECT_EQ(picks, (std::vector<int>{3, 2, 3, 2, 0, 2}));
}

TEST(KxWeightedRandomPick, NoWeightGivesMinusOneWithoutADraw)
{
    KxRandom r;
    r.SetSeed(1);
    const int32_t zeros[] = {0, 0, 0};
    const int32_t negatives[] = {-4, 0};
    EXPECT_EQ(KxWeightedRandomPick(r, zeros, 3), -1);
    EXPECT_EQ(KxWeightedRandomPick(r, negatives, 2), -1);
    EXPECT_EQ(KxWeightedRandomPick(r, zeros, 0), -1);
    EXPECT_EQ(KxWeightedRandomPick(r, nullptr, 3), -1);
    // The state is still the seed, so a pick without weights does not shift the sequence that
    // follows.
    EXPECT_EQ(r.GetState(), 1u);
}

TEST(KxWeightedRandomPick, Distribution)
{
    struct Case
    {
        std::vector<int32_t> weights;
        std::vector<double> share;
    };
    const Case cases[] = {
        {{1, 1}, {0.5, 0.5}},
        {{0, 5}, {0.0, 1.0}},
        {{3, 0, 5, 2}, {0.3, 0.0, 0.5, 0.2}},
        {{-7, 2, 2}, {0.0, 0.5, 0.5}},             // negative weights count as 0
        {{INT32_MAX, INT32_MAX}, {0.5, 0.5}},      // the sum exceeds 32 bits
    };
    const int draws = 100000;
    for (const Case& c : cases)
    {
        KxRandom r;
        r.SetSeed(99);
        std::vector<int> hits(c.weights.size(), 0);
        for (int i = 0; i < draws; ++i)
        {
            const int k = KxWeightedRandomPick(r, c.weights.data(), static_cast<int>(c.weights.size()));
            // k indexes hits below, so a bad value has to end the test here.
            ASSERT_GE(k, 0);
            ASSERT_LT(k, static_cast<int>(c.weights.size()));
            ++hits[k];
        }
        for (size_t k = 0; k < hits.size(); ++k)
        {
            // Checked exactly, because a few stray hits would pass within the tolerance of 0.01.
            if (c.share[k] == 0.0)
                EXPECT_EQ(hits[k], 0) << "index " << k << " has weight 0";
            else
                EXPECT_NEAR(hits[k] / double(draws), c.share[k], 0.01) << "index " << k;
        }
    }
}
} // namespace
