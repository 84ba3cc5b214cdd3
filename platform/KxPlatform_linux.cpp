/*
 * Supplies the tick count and process id; a source held in one atomic pointer replaces the
 * monotonic clock until null is stored.
 */
#include "platform/KxPlatform.h"

#include <ctime>
#include <unistd.h>

#include <atomic>

#include "platform/KxTickHook.h"

namespace
{
std::atomic<KxTickCountSource> g_tickSource{nullptr};
}

void KxSetTickCountSource(KxTickCountSource source)
{
    g_tickSource.store(source);
}

uint32_t KxGetTickCount()
{
    // Loaded once, so the pointer tested is the one called.
    if (KxTickCountSource source = g_tickSource.load())
        return source();
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Unsigned arithmetic wraps like the 32-bit system timer it stands in for.
    return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000u
                                 + static_cast<uint64_t>(ts.tv_nsec) / 1000000u);
}

int32_t KxGetProcessId()
{
    return static_cast<int32_t>(getpid());
}
