// The wake signal the marker builder sleeps on: a raise is never lost, also
// when it comes before the wait, and a raise from another thread wakes a
// sleeping waiter.
#include "platform/KxWakeSignal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace kx_wake_signal_test
{

TEST(KxWakeSignal, ARaiseBeforeTheWaitIsKeptAndEachWaitTakesOne)
{
    KxWakeSignal signal;
    signal.Raise();
    signal.Raise();
    signal.Wait();  // would sleep for ever if a raise had been lost
    signal.Wait();
    SUCCEED();
}

TEST(KxWakeSignal, ARaiseFromAnotherThreadWakesTheWaiter)
{
    KxWakeSignal signal;
    std::atomic<int> woken{0};
    std::thread waiter([&] {
        for (int i = 0; i < 1000; ++i)
        {
            signal.Wait();
            ++woken;
        }
    });
    for (int i = 0; i < 1000; ++i) signal.Raise();
    waiter.join();
    EXPECT_EQ(1000, woken.load());
}

}  // namespace kx_wake_signal_test
