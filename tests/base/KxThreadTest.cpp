#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/KxMutex.h"
#include "base/KxThread_Juce.h"
#include "platform/KxThreadPriority.h"

namespace
{
TEST(KxMutex, ReentrantLockIsFreedAfterAsManyUnlocks)
{
    KxMutex mutex;
    mutex.Lock();
    mutex.Lock();
    mutex.Unlock();
    mutex.Unlock();
    // Another thread gets it now; a leftover level would hang this test.
    std::atomic<bool> got{false};
    std::thread other([&] {
        mutex.Lock();
        got = true;
        mutex.Unlock();
    });
    other.join();
    EXPECT_TRUE(got);
}

template <class Lock>
void ExpectExclusion()
{
    Lock lock;
    long counter = 0;
    const int kThreads = 4, kRounds = 20000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < kRounds; ++i)
            {
                lock.Lock();
                lock.Lock();
                ++counter;
                lock.Unlock();
                lock.Unlock();
            }
        });
    for (std::thread& th : threads)
        th.join();
    EXPECT_EQ(counter, long(kThreads) * kRounds);
}

TEST(KxMutex, Excludes) { ExpectExclusion<KxMutex>(); }
TEST(KxMutexCriticalSection, Excludes) { ExpectExclusion<KxMutexCriticalSection>(); }
TEST(KxCriticalSection, Excludes) { ExpectExclusion<KxCriticalSection>(); }

// The process-wide section is one object for every caller and thread, and it excludes.
TEST(KxCriticalSection, GlobalIsOneSectionThatExcludes)
{
    KxCriticalSection* fromOther = nullptr;
    std::thread([&] { fromOther = &KxGlobalCriticalSection(); }).join();
    EXPECT_EQ(fromOther, &KxGlobalCriticalSection());

    KxCriticalSection& section = KxGlobalCriticalSection();
    section.Lock();
    std::atomic<bool> entered{false};
    std::thread other([&] {
        KxGlobalCriticalSection().Lock();
        entered = true;
        KxGlobalCriticalSection().Unlock();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(entered) << "held here, so the other thread waits";
    section.Unlock();
    other.join();
    EXPECT_TRUE(entered);
}

TEST(KxThread_Juce, PriorityMap)
{
    const struct
    {
        int32_t ours, juceLevel;
    } cases[] = {{0, 10}, {1, 8}, {2, 6}, {3, 5}, {4, 4}, {5, 3}, {6, 2}, {7, 1}, {8, 5}, {9, 5}, {-1, 5}, {1000, 5}};
    for (const auto& c : cases)
        EXPECT_EQ(KxThread_Juce::JucePriorityLevel(c.ours), c.juceLevel) << c.ours;
}

TEST(KxThread_Juce, NiceValuesOfTheLevels)
{
    const struct
    {
        int32_t level, nice;
    } cases[] = {{10, -10}, {8, -6}, {6, -2}, {5, 0}, {4, 2}, {3, 4}, {2, 6}, {1, 8}, {0, 10}, {-3, 10}, {99, -10}};
    for (const auto& c : cases)
        EXPECT_EQ(KxThread_Juce::NiceValue(c.level), c.nice) << c.level;
}

// A body that reports the thread's id and its nice value until asked to exit.
struct NiceWatcher
{
    std::atomic<int64_t> id{0};
    std::atomic<int> niceAtStart{1000};

    static void Body(KxThread* thread, void* user)
    {
        auto* w = static_cast<NiceWatcher*>(user);
        w->niceAtStart = getpriority(PRIO_PROCESS, 0); // the calling thread's own
        w->id = KxCurrentThreadId();
        while (!thread->ShouldExit())
            thread->Sleep(1);
    }
    int Nice() const { return getpriority(PRIO_PROCESS, static_cast<id_t>(id.load())); }
};

// Whether a fresh thread may raise itself above the nice value it started with.
bool RaisingAllowed()
{
    bool allowed = false;
    std::thread([&] { allowed = setpriority(PRIO_PROCESS, 0, getpriority(PRIO_PROCESS, 0) - 1) == 0; }).join();
    return allowed;
}

// What the thread actually gets: a priority set before the start applies when it runs,
// one set from another thread while it runs applies at once.
TEST(KxThread_Juce, PrioritiesSetFromAnotherThreadTakeEffect)
{
    const int inherited = getpriority(PRIO_PROCESS, 0);
    NiceWatcher w;
    KxThread* t = KxThread_Juce::Create("Nice", NiceWatcher::Body, &w);
    ASSERT_NE(t, nullptr);
    t->SetPriority(5); // level 3: nice 4
    t->Start();
    while (w.id == 0)
        std::this_thread::yield();
    if (inherited <= 4)
    {
        EXPECT_EQ(w.niceAtStart, 4);
    }
    t->SetPriority(7); // level 1: nice 8
    if (inherited <= 8)
    {
        EXPECT_EQ(w.Nice(), 8);
    }
    // Back up to the normal level needs the privilege to raise a thread; without it
    // the thread silently keeps what it has.
    t->SetPriority(3); // level 5: nice 0
    EXPECT_EQ(w.Nice(), RaisingAllowed() ? 0 : (inherited <= 8 ? 8 : inherited));
    t->SetPriority(0); // level 10: nice -10
    if (RaisingAllowed())
    {
        EXPECT_EQ(w.Nice(), -10);
    }
    delete t;
}

// A body that waits for ShouldExit, counting its runs.
struct Worker
{
    std::atomic<int> runs{0};
    std::atomic<bool> started{false};
    std::atomic<bool> sawExit{false};
    std::atomic<bool> finished{false};
    KxThread* seenThread = nullptr;

    static void Body(KxThread* thread, void* user)
    {
        auto* w = static_cast<Worker*>(user);
        w->seenThread = thread;
        w->finished = false;
        ++w->runs;
        w->started = true;
        while (!thread->ShouldExit())
            thread->Sleep(1);
        w->sawExit = true;
        w->finished = true;
    }

    void WaitStarted()
    {
        while (!started)
            std::this_thread::yield();
    }
};

TEST(KxThread_Juce, CreatedStoppedThenRunsUntilAskedToStop)
{
    Worker w;
    KxThread* t = KxThread_Juce::Create("Worker", Worker::Body, &w);
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t->GetName().GetText(), "Worker");
    EXPECT_FALSE(t->IsRunning());
    EXPECT_TRUE(t->Stop(-1));  // never started: nothing to stop
    t->SetPriority(2);
    t->Start();
    w.WaitStarted();
    EXPECT_EQ(w.seenThread, t);
    EXPECT_FALSE(t->ShouldExit());
    const bool stopped = t->Stop(-1);
    while (t->IsRunning())
        std::this_thread::yield();
    EXPECT_TRUE(t->ShouldExit());
    if (stopped)
    {
        EXPECT_TRUE(w.finished.load());
    }
    delete t;
    EXPECT_TRUE(w.sawExit);
    EXPECT_EQ(w.runs, 1);
}

TEST(KxThread_Juce, StartsAgainAfterStopAndIgnoresSecondStart)
{
    Worker w;
    KxThread* t = KxThread_Juce::Create("Again", Worker::Body, &w);
    t->Start();
    w.WaitStarted();
    t->Start();  // already running: no second body
    t->Stop(-1);
    while (t->IsRunning())
        std::this_thread::yield();
    w.started = false;
    t->Start();  // clears the exit request
    w.WaitStarted();
    EXPECT_FALSE(t->ShouldExit());
    delete t;
    EXPECT_EQ(w.runs, 2);
}

// Blocks until the test opens the gate, ignoring the exit request meanwhile.
struct Gate
{
    std::atomic<bool> inside{false};
    std::atomic<bool> open{false};
    std::atomic<bool> done{false};

    static void Body(KxThread*, void* user)
    {
        auto* g = static_cast<Gate*>(user);
        g->inside = true;
        while (!g->open)
            std::this_thread::yield();
        g->done = true;
    }
};

TEST(KxThread_Juce, StopWithoutWaitLeavesABusyThreadRunning)
{
    Gate g;
    KxThread* t = KxThread_Juce::Create("Busy", Gate::Body, &g);
    t->Start();
    while (!g.inside)
        std::this_thread::yield();
    EXPECT_FALSE(t->Stop(0));  // cannot have finished: the gate is shut
    EXPECT_TRUE(t->ShouldExit());
    EXPECT_FALSE(g.done);
    g.open = true;
    delete t;  // waits for the body rather than killing it
    EXPECT_TRUE(g.done);
}

TEST(KxThread_Juce, DeletingARunningThreadWaitsForItsBody)
{
    Worker w;
    KxThread* t = KxThread_Juce::Create("Deleted", Worker::Body, &w);
    t->Start();
    w.WaitStarted();
    delete t;
    EXPECT_TRUE(w.finished);
}

TEST(KxThread_Juce, NullBodyAndNullNameAreHarmless)
{
    KxThread* t = KxThread_Juce::Create(nullptr, nullptr, nullptr);
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t->GetName().GetText(), "");
    t->Start();
    t->Stop(-1);
    delete t;
}
} // namespace
