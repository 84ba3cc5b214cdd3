// Whether a thread waits for the mutex, as an editing thread asks before each take.
#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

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
TEST(KxWaitedMutex, APacedRenderTakesItAgainBeforeAThreadThatStartedWaitingMeanwhile)
{
    // A paced render leaves the mutex and takes it again within a block while
    // another thread waits: the other must not be handed it in between and
    // keep it (here as long as a preempted thread would).
    KxWaitedMutex mutex;
    int renderFirst = 0;
    for (int round = 0; round < 5; ++round)
    {
        std::atomic<bool> holding{false}, release{false}, waiterHad{false};
        std::thread render([&] {
            KxWaitedMutex::MarkRenderThread(true);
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
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            mutex.Unlock();
        });
        ASSERT_TRUE(Eventually([&] { return holding.load() && mutex.OthersWaiting(); }));
        std::this_thread::sleep_for(std::chrono::milliseconds(2));  // well inside the outside wait
        release = true;
        render.join();
        waiter.join();
        EXPECT_TRUE(waiterHad.load()) << "the waiter gets it once the render leaves it";
    }
    // The other thread may catch the instant between the two takes, but not every time.
    EXPECT_GT(renderFirst, 0);
}

TEST(KxWaitedMutex, AThreadBesideARenderThatTakesItAgainAndAgainIsNeverStarved)
{
    // A render that holds the mutex almost all the time (a free-running or
    // an overloaded one): another thread's takes still get through.
    for (const bool paced : {true, false})
    {
        KxWaitedMutex mutex;
        std::atomic<bool> started{false}, done{false}, ended{false};
        std::thread render([&] {
            KxWaitedMutex::MarkRenderThread(paced);
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (!done.load() && std::chrono::steady_clock::now() < until)
            {
                mutex.Lock();
                started = true;
                const auto held = std::chrono::steady_clock::now() + std::chrono::milliseconds(5);
                while (std::chrono::steady_clock::now() < held)
                {
                }
                mutex.Unlock();
            }
            ended = true;
        });
        while (!started.load())
            std::this_thread::yield();
        for (int take = 0; take < 50; ++take)
        {
            mutex.Lock();
            mutex.Unlock();
        }
        EXPECT_FALSE(ended.load()) << "the takes waited for the render to end (paced " << paced << ")";
        done = true;
        render.join();
    }
}

}  // namespace
