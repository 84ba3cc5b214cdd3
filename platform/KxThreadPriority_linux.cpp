#include "platform/KxThreadPriority.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
// Above ordinary real-time helpers, below the kernel's own threads and watchdogs.
constexpr int kAudioRealtimePriority = 70;
} // namespace

bool KxRequestRealtimeForCurrentThread()
{
    const int lowest = sched_get_priority_min(SCHED_FIFO);
    const int highest = sched_get_priority_max(SCHED_FIFO);
    if (lowest < 0 || highest < lowest)
        return false;
    int wanted = kAudioRealtimePriority;
    if (wanted > highest)
        wanted = highest;
    if (wanted < lowest)
        wanted = lowest;
    sched_param param{};
    param.sched_priority = wanted;
    if (pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0)
        return true;
    // Without privilege a user may still be granted priorities up to the real-time limit.
    rlimit limit{};
    if (getrlimit(RLIMIT_RTPRIO, &limit) != 0 || limit.rlim_cur == 0)
        return false;
    const int allowed = limit.rlim_cur == RLIM_INFINITY ? highest : static_cast<int>(limit.rlim_cur);
    if (allowed >= wanted || allowed < lowest)
        return false;
    param.sched_priority = allowed;
    return pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
}

int64_t KxCurrentThreadId() { return static_cast<int64_t>(syscall(SYS_gettid)); }

bool KxSetThreadNice(int64_t threadId, int32_t nice)
{
    if (threadId <= 0)
        return false;
    if (nice < -20)
        nice = -20;
    if (nice > 19)
        nice = 19;
    // On Linux the nice value belongs to each thread, named by its id.
    return setpriority(PRIO_PROCESS, static_cast<id_t>(threadId), nice) == 0;
}
