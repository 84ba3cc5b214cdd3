// What the scheduler actually gives: the audio callback thread of a device played in
// real time runs first-in-first-out where the system allows it and as a normal thread
// where it does not; the offline device's thread stays normal.
#include "platform/KxThreadPriority.h"
#include "platform/KxWave.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace kx_thread_priority_test
{

using namespace kxwave;

namespace {

// Whether a fresh thread of this process may take real-time scheduling.
bool RealtimeAllowed()
{
    bool allowed = false;
    std::thread([&] { allowed = KxRequestRealtimeForCurrentThread(); }).join();
    return allowed;
}

// The scheduling policy of the thread that plays a device's first buffer.
struct PolicySeen
{
    std::mutex m;
    std::condition_variable cv;
    int policy = -1;

    static void Callback(void* instance, Message, Header*)
    {
        auto* seen = static_cast<PolicySeen*>(instance);
        int policy = -1;
        sched_param param{};
        pthread_getschedparam(pthread_self(), &policy, &param);
        std::lock_guard<std::mutex> lk(seen->m);
        if (seen->policy < 0)
            seen->policy = policy;
        seen->cv.notify_all();
    }
};

// Plays one short buffer on the backend; the callback thread's policy, or -1.
int CallbackPolicy(Backend backend)
{
    PolicySeen seen;
    int32_t error = 0;
    std::unique_ptr<WaveOut> out = WaveOut::Open(Format{}, PolicySeen::Callback, &seen, &error, backend);
    if (!out)
        return -1;
    std::vector<char> bytes(441 * 4); // 10 ms of stereo 16-bit
    Header h;
    h.data = bytes.data();
    h.length = static_cast<uint32_t>(bytes.size());
    out->Prepare(&h);
    out->Write(&h);
    {
        std::unique_lock<std::mutex> lk(seen.m);
        seen.cv.wait(lk, [&] { return seen.policy >= 0; });
    }
    out->Reset();
    out->Unprepare(&h);
    out->Close();
    return seen.policy;
}

TEST(KxThreadPriority, AudioCallbackThreadRunsRealtimeWhereAllowed)
{
    const int want = RealtimeAllowed() ? SCHED_FIFO : SCHED_OTHER;
    EXPECT_EQ(CallbackPolicy(Backend::Null), want);
    EXPECT_EQ(CallbackPolicy(Backend::Offline), SCHED_OTHER) << "rendering as fast as it can, never real-time";
}

// In a child process: gives up real-time scheduling for good, then plays.
[[noreturn]] void PlayWithoutRealtimePrivilege()
{
    rlimit none{0, 0};
    setrlimit(RLIMIT_RTPRIO, &none);
    // As root, dropping to an ordinary user takes the privilege to schedule away.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
        _exit(3);
    if (RealtimeAllowed())
        _exit(4);
    _exit(CallbackPolicy(Backend::Null) == SCHED_OTHER ? 0 : 5);
}

// Where the system refuses real-time scheduling the device plays all the same, on a
// normal thread.
TEST(KxThreadPriorityDeathTest, RefusedRealtimeFallsBackToANormalThread)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(PlayWithoutRealtimePrivilege(), ::testing::ExitedWithCode(0), "");
}

// Nice values set on another thread take effect on it at once.
TEST(KxThreadPriority, NiceOfAnotherThread)
{
    std::atomic<int64_t> id{0};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        id = KxCurrentThreadId();
        while (!done)
            std::this_thread::yield();
    });
    while (id == 0)
        std::this_thread::yield();
    const int before = getpriority(PRIO_PROCESS, static_cast<id_t>(id.load()));
    EXPECT_TRUE(KxSetThreadNice(id, before + 3 > 19 ? 19 : before + 3));
    EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(id.load())), before + 3 > 19 ? 19 : before + 3);
    EXPECT_TRUE(KxSetThreadNice(id, 100)); // clamped to the lowest
    EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(id.load())), 19);
    EXPECT_FALSE(KxSetThreadNice(0, 0));
    done = true;
    worker.join();
}

} // namespace

}  // namespace kx_thread_priority_test
