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
    // render thread never waits so: it marks itself at each block.
    static constexpr int kHandOffMicroseconds = 500;
    // A paced render (one the clock waits for, not a render faster than real
    // time) also keeps other threads from queuing in the mutex while it holds
    // or wants it: the mutex inherits priority, and such a mutex passes to its
    // first waiter as its holder leaves it, so the render's next take in the
    // same block would wait until a busy machine schedules that thread and it
    // is done. Another thread then tries it again and again, after a yield and
    // later a sleep of kPollMicroseconds, for at most kOutsideWaitMicroseconds
    // (far above a paced render's hold), and then waits in it as before: never
    // starved.
    static constexpr int kOutsideWaitMicroseconds = 20000;
    static constexpr int kPollYields = 64;
    static constexpr int kPollMicroseconds = 50;
    static void MarkRenderThread(bool paced = true);

private:
    bool HeldByCaller() const { return m_owner.load(std::memory_order_relaxed) == std::this_thread::get_id(); }

    KxMutex m_mutex;
    std::atomic<int32_t> m_waiting{0};
    std::atomic<std::thread::id> m_owner{};
    std::atomic<int32_t> m_pacedRenders{0};  // paced render threads holding it or waiting for it
    bool m_holdIsPaced = false;  // the holder's
    int32_t m_depth = 0;  // the holder's
};
