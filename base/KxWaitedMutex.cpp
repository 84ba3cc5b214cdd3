#include "base/KxWaitedMutex.h"

#include <chrono>

#include "base/KxRenderThread.h"

void KxWaitedMutex::Lock()
{
    if (HeldByCaller())
    {
        m_mutex.Lock();
        ++m_depth;
        return;
    }
    m_waiting.fetch_add(1, std::memory_order_relaxed);
    const bool render = KxIsRenderThread();
    if (render)
        m_renders.fetch_add(1, std::memory_order_acq_rel);
    // While a render thread holds it or waits for it, another thread waits
    // outside it: the mutex inherits priority, and such a mutex passes to its
    // waiter as its holder leaves it, so the render's next take in the same
    // block would wait until a busy machine schedules this thread and it is
    // done. Held by another thread only, it waits in it as before.
    bool taken = false;
    for (int tries = 0; !render && m_renders.load(std::memory_order_acquire) > 0; ++tries)
    {
        if ((taken = m_mutex.TryLock()))
            break;
        if (tries < kPollYields)
            std::this_thread::yield();
        else
            std::this_thread::sleep_for(std::chrono::microseconds(kPollMicroseconds));
    }
    if (!taken)
        m_mutex.Lock();
    m_waiting.fetch_sub(1, std::memory_order_relaxed);
    m_owner.store(std::this_thread::get_id(), std::memory_order_relaxed);
    m_depth = 1;
    m_holdIsRender = render;
}

void KxWaitedMutex::MarkRenderThread()
{
    KxMarkRenderThread();
}

void KxWaitedMutex::Unlock()
{
    if (--m_depth != 0)
    {
        m_mutex.Unlock();
        return;
    }
    m_owner.store(std::thread::id(), std::memory_order_relaxed);
    const bool render = m_holdIsRender;
    const bool waited = m_waiting.load(std::memory_order_relaxed) > 0;
    m_mutex.Unlock();
    // Counted after it is free, so a thread waiting outside it tries it again.
    if (render)
        m_renders.fetch_sub(1, std::memory_order_acq_rel);
    if (!waited || render)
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
