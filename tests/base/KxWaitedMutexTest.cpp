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
}  // namespace
