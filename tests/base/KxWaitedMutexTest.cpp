// Whether a thread waits for the mutex, as an editing thread asks before each take.
#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "base/KxRenderThread.h"
#include "base/KxWaitedMutex.h"

namespace
{
// Polls until `done` holds, for at most 20 s (a loaded machine schedules late).
template <class Done>
bool Eventually(Done done)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done())
    {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

TEST(KxWaitedMutex, AThreadBlockedInLockIsSeenByOthersButNotByTheHolder)
{
    KxWaitedMutex mutex;
    EXPECT_FALSE(mutex.OthersWaiting());
    mutex.Lock();
    mutex.Lock();  // re-entry is no wait
    EXPECT_FALSE(mutex.OthersWaiting());
    std::atomic<bool> got{false};
    std::thread waiter([&] {
        mutex.Lock();
        got = true;
        mutex.Unlock();
    });
    bool othersSeen = false;
    std::thread onlooker([&] { othersSeen = Eventually([&] { return mutex.OthersWaiting(); }); });
    onlooker.join();
    EXPECT_TRUE(othersSeen);
    // The holder's own take would never wait for it.
    EXPECT_FALSE(mutex.OthersWaiting());
    mutex.Unlock();
    EXPECT_FALSE(got.load()) << "still held once";
    mutex.Unlock();
    waiter.join();
    EXPECT_TRUE(got.load());
    EXPECT_FALSE(mutex.OthersWaiting());
}

TEST(KxWaitedMutex, ExcludesAndIsFreeAfterAsManyUnlocks)
{
    KxWaitedMutex mutex;
    long counter = 0;
    std::thread threads[4];
    for (std::thread& t : threads)
        t = std::thread([&] {
            for (int i = 0; i < 20000; ++i)
            {
                mutex.Lock();
                mutex.Lock();
                ++counter;
                mutex.Unlock();
                mutex.Unlock();
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(counter, 80000);
    EXPECT_FALSE(mutex.OthersWaiting());
}
TEST(KxWaitedMutex, ARenderThreadTakesItAgainBeforeAThreadThatWaitedMeanwhile)
{
    // A render thread leaves the mutex and takes it again within a block
    // while another thread waits: the other must not get it in between and
    // keep it (here as long as a preempted thread would).
    KxWaitedMutex mutex;
    int renderFirst = 0;
    for (int round = 0; round < 5; ++round)
    {
        std::atomic<bool> holding{false}, release{false}, waiterHad{false}, waiterHas{false};
        std::thread render([&] {
            KxMarkRenderThread();
            mutex.Lock();
            holding = true;
            while (!release.load())
                std::this_thread::yield();
            mutex.Unlock();
            mutex.Lock();
            if (!waiterHad.load())
                ++renderFirst;
            mutex.Unlock();
        });
        std::thread waiter([&] {
            while (!holding.load())
                std::this_thread::yield();
            mutex.Lock();
            waiterHad = true;
            waiterHas = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            waiterHas = false;
            mutex.Unlock();
        });
        ASSERT_TRUE(Eventually([&] { return holding.load() && mutex.OthersWaiting(); }));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));  // asleep in its wait
        release = true;
        render.join();
        waiter.join();
        EXPECT_TRUE(waiterHad.load()) << "the waiter gets it once the render leaves it";
    }
    // The other thread may catch the instant between the two takes, but not every time.
    EXPECT_GT(renderFirst, 0);
}

}  // namespace
