/*
 * Checks the random sources against known sequences and against shadow generators given the same
 * seed. The value choice keeps its own state in each thread, the signed draw and the coin advance
 * the generator passed in, and the event counter is shared by all threads. Equal seeds show both
 * the result and how many draws it took.
 */
#include <gtest/gtest.h>

#include <thread>

#include "base/KxRandom.h"
#include "composer/core/ZnGlobals.h"
#include "composer/core/ZnRandom.h"

namespace {

TEST(ZnValueChoice, SequenceFromStartState)
{
    // state = state * 214013 + 2531011, result (state >> 16) & 0x7FFF, from state 1.
    const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
    // Seeding comes first because an earlier test on this thread may have moved the state. The
    // first step gives 214013 + 2531011 = 2745024, and shifted right by 16 that is 41.
    ZnValueChoiceSeed(1);
    for (int value : expected)
        EXPECT_EQ(ZnValueChoiceNext(), value);
}

TEST(ZnValueChoice, EveryThreadStartsAtOne)
{
    ZnValueChoiceSeed(999);
    ZnValueChoiceNext();
    int first = -1;
    std::thread other([&first] { first = ZnValueChoiceNext(); });
    other.join();
    // A new thread gives the first value of state 1, whatever the seeding on the main thread.
    EXPECT_EQ(first, 41);
}

TEST(ZnValueChoice, ResultsStayWithin15Bits)
{
    ZnValueChoiceSeed(0xFFFFFFFFu);
    for (int i = 0; i < 1000; ++i) {
        const int v = ZnValueChoiceNext();
        EXPECT_GE(v, 0);
        EXPECT_LE(v, 0x7FFF);
    }
}

struct SignedCase
{
    int n;
    int lo, hi;
};

TEST(ZnRandomSigned, RangesAndOneDrawEach)
{
    // Both ends are included, and a negative n mirrors the range below zero. Even n = 0, whose
    // result is fixed, must use up one draw.
    const SignedCase cases[] = {{5, 0, 5}, {1, 0, 1}, {0, 0, 0}, {-1, -1, 0}, {-7, -7, 0}};
    for (const SignedCase& c : cases) {
        KxRandom g;
        g.SetSeed(77);
        KxRandom shadow;
        shadow.SetSeed(77);
        for (int i = 0; i < 200; ++i) {
            const int v = RandomSigned(g, c.n);
            EXPECT_GE(v, c.lo) << c.n;
            EXPECT_LE(v, c.hi) << c.n;
            shadow.Next();
            EXPECT_EQ(g.GetState(), shadow.GetState()) << "one draw per call, n = " << c.n;
        }
    }
}

TEST(ZnRandomSigned, MatchesNextBelow)
{
    KxRandom g, h;
    g.SetSeed(5);
    h.SetSeed(5);
    EXPECT_EQ(RandomSigned(g, 10), static_cast<int>(h.NextBelow(11)));
    EXPECT_EQ(RandomSigned(g, -10), -static_cast<int>(h.NextBelow(11)));
}

TEST(ZnRandomSigned, ExtremesDoNotOverflow)
{
    KxRandom g;
    g.SetSeed(3);
    for (int i = 0; i < 100; ++i) {
        // INT32_MIN has no positive counterpart in 32 bits, and INT32_MAX + 1 does not fit either,
        // so the bound needs wider or unsigned arithmetic.
        EXPECT_LE(RandomSigned(g, INT32_MIN), 0);
        EXPECT_GE(RandomSigned(g, INT32_MAX), 0);
    }
}

TEST(ZnCoin, IsNextBelow128Under64)
{
    KxRandom g, h;
    g.SetSeed(11);
    h.SetSeed(11);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(ZnCoin(g), h.NextBelow(128) < 64);
}

TEST(ZnEventId, CountsUpAcrossThreads)
{
    const int32_t before = ZnNextEventId();
    constexpr int kThreads = 4, kEach = 1000;
    std::thread threads[kThreads];
    for (std::thread& t : threads)
        t = std::thread([] {
            for (int i = 0; i < kEach; ++i)
                ZnNextEventId();
        });
    for (std::thread& t : threads)
        t.join();
    // An increment lost between threads would leave the count short of the 4 * 1000 ids taken,
    // plus one for this call.
    EXPECT_EQ(ZnNextEventId(), before + kThreads * kEach + 1);
}

} // namespace
