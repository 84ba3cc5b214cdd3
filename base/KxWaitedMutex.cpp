#include "base/KxWaitedMutex.h"

#include <chrono>

void KxWaitedMutex::Lock()
{
    if (HeldByCaller())
    {
        m_mutex.Lock();
        ++m_depth;
        return;
    }
    m_waiting.fetch_add(1, std::memory_order_relaxed);
    m_mutex.Lock();
    m_waiting.fetch_sub(1, std::memory_order_relaxed);
    m_owner.store(std::this_thread::get_id(), std::memory_order_relaxed);
    m_depth = 1;
}

namespace {
thread_local bool t_render = false;
}

void KxWaitedMutex::MarkRenderThread()
{
    t_render = true;
}

void KxWaitedMutex::Unlock()
{
    if (--m_depth != 0)
    {
        m_mutex.Unlock();
        return;
    }
    m_owner.store(std::thread::id(), std::memory_order_relaxed);
    const bool waited = m_waiting.load(std::memory_order_relaxed) > 0;
    m_mutex.Unlock();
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
