#include "base/KxWaitedMutex.h"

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

void KxWaitedMutex::Unlock()
{
    if (--m_depth == 0)
        m_owner.store(std::thread::id(), std::memory_order_relaxed);
    m_mutex.Unlock();
}

bool KxWaitedMutex::OthersWaiting() const
{
    return m_waiting.load(std::memory_order_relaxed) > 0 && !HeldByCaller();
}
