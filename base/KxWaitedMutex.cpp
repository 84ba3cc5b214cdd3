/*
 * Adds an owner id, a depth and two counters around a KxMutex, so that a thread leaving it can
 * tell whether another one wants it. Lock counts itself in m_waiting until it has the mutex; the
 * outermost Unlock reads that count, releases, and gives a waiter a moment to take over. A paced
 * render is counted in m_pacedRenders from its outermost Lock to the matching Unlock, and
 * meanwhile other threads poll before they queue.
 */
#include "base/KxWaitedMutex.h"

#include <chrono>

namespace {
// Plain flags: no thread-exit handler (a library using them still unloads).
thread_local bool t_render = false;
thread_local bool t_paced = false;
}

void KxWaitedMutex::Lock()
{
    // Only this thread stores its own id, so a relaxed load settles it. Each level locks m_mutex
    // too, so each Unlock releases it once.
    if (HeldByCaller())
    {
        m_mutex.Lock();
        ++m_depth;
        return;
    }
    m_waiting.fetch_add(1, std::memory_order_relaxed);
    const bool paced = t_paced;
    if (paced)
        m_pacedRenders.fetch_add(1, std::memory_order_acq_rel);
    bool taken = false;
    if (!paced && m_pacedRenders.load(std::memory_order_acquire) > 0)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(kOutsideWaitMicroseconds);
        for (int tries = 0; m_pacedRenders.load(std::memory_order_acquire) > 0; ++tries)
        {
            if ((taken = m_mutex.TryLock()))
                break;
            if (std::chrono::steady_clock::now() >= until)
                break;
            if (tries < kPollYields)
                std::this_thread::yield();
            else
                std::this_thread::sleep_for(std::chrono::microseconds(kPollMicroseconds));
        }
    }
    if (!taken)
        m_mutex.Lock();
    m_waiting.fetch_sub(1, std::memory_order_relaxed);
    m_owner.store(std::this_thread::get_id(), std::memory_order_relaxed);
    m_depth = 1;
    // Kept with the hold: a MarkRenderThread call before Unlock must not change which count is
    // undone.
    m_holdIsPaced = paced;
}

void KxWaitedMutex::MarkRenderThread(bool paced)
{
    t_render = true;
    t_paced = paced;
}

void KxWaitedMutex::Unlock()
{
    if (--m_depth != 0)
    {
        m_mutex.Unlock();
        return;
    }
    // Cleared while still held; after the release this store could wipe the next holder's id.
    m_owner.store(std::thread::id(), std::memory_order_relaxed);
    const bool paced = m_holdIsPaced;
    const bool waited = m_waiting.load(std::memory_order_relaxed) > 0;
    m_mutex.Unlock();
    // Counted after it is free, so a thread waiting outside it tries again.
    if (paced)
        m_pacedRenders.fetch_sub(1, std::memory_order_acq_rel);
    if (!waited || t_render)
        return;
    // The waiter goes first: this thread does not take the mutex straight back.
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(kHandOffMicroseconds);
    while (m_owner.load(std::memory_order_relaxed) == std::thread::id() && m_waiting.load(std::memory_order_relaxed) > 0 &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
}

bool KxWaitedMutex::OthersWaiting() const
{
    return m_waiting.load(std::memory_order_relaxed) > 0 && !HeldByCaller();
}
