#pragma once
// A re-entrant mutex that knows whether a thread waits for it. The lock is not
// fair: a thread that takes it for a short swap in a loop can take it back
// before a thread it kept waiting (the audio render) has woken. Such a thread
// asks OthersWaiting before each take and lets the waiting one go first.
// Same locking rules as KxMutex.
#include <atomic>
#include <cstdint>
#include <thread>

#include "base/KxMutex.h"

class KxWaitedMutex
{
public:
    KxWaitedMutex() = default;
    KxWaitedMutex(const KxWaitedMutex&) = delete;
    KxWaitedMutex& operator=(const KxWaitedMutex&) = delete;

    // Blocks until this thread holds the mutex (re-entrant).
    void Lock();
    // Leaves one level; only the holder may call it.
    void Unlock();
    // True when another thread waits in Lock and the caller does not hold the
    // mutex (a holder's own wait would never end). Any thread.
    bool OthersWaiting() const;
    // How long a thread leaving the mutex while another waits lets it go
    // first (a woken thread needs a core before it takes it; a thread taking
    // the mutex again and again, each briefly, would keep it from it). The
    // render thread never waits so: it marks itself.
    static constexpr int kHandOffMicroseconds = 500;
    static void MarkRenderThread();

private:
    bool HeldByCaller() const { return m_owner.load(std::memory_order_relaxed) == std::this_thread::get_id(); }

    KxMutex m_mutex;
    std::atomic<int32_t> m_waiting{0};
    std::atomic<std::thread::id> m_owner{};
    int32_t m_depth = 0;  // the holder's
};
