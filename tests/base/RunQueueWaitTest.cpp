#include "tests/common/RunQueueWait.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace
{
// Threads that share one core until told to stop: each stands ready for it
// most of the time.
void SpinOnCore(int core, const std::atomic<bool>* stop)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(core, &set);
    pthread_setaffinity_np(pthread_self(), sizeof(set), &set);
    while (!stop->load(std::memory_order_relaxed)) {}
}
}  // namespace

// A wait's bound adds what the process's threads waited meanwhile: threads
// ending (a player stopped) must not take their time back out of it.
TEST(RunQueueWait, EndedThreadsKeepTheirWait)
{
    const double before = RunQueueWaitMs();
    std::atomic<bool> stop{false};
    std::vector<std::thread> spinners;
    const int core = sched_getcpu() < 0 ? 0 : sched_getcpu();
    for (int i = 0; i < 3; ++i) spinners.emplace_back(SpinOnCore, core, &stop);
    // Until the three have waited a noticeable while (bounded: a kernel without
    // the figure keeps it at 0).
    double during = RunQueueWaitMs();
    for (int i = 0; i < 200 && during - before < 50.0; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        during = RunQueueWaitMs();
    }
    stop = true;
    for (std::thread& t : spinners) t.join();
    if (during - before < 50.0) GTEST_SKIP() << "no run-queue figure here (" << during - before << " ms)";
    EXPECT_GE(RunQueueWaitMs(), during);
}
