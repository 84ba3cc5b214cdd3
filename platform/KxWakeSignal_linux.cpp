#include "platform/KxWakeSignal.h"

#include <semaphore.h>

#include <cerrno>
#include <chrono>
#include <new>
#include <thread>

// A POSIX semaphore: sem_post is an atomic step and a futex wake, safe from
// a real-time thread.
static_assert(sizeof(sem_t) <= 64, "the storage holds a semaphore");

namespace
{
sem_t* Sem(unsigned char* storage) { return reinterpret_cast<sem_t*>(storage); }
}  // namespace

KxWakeSignal::KxWakeSignal() : m_ready(sem_init(new (m_storage) sem_t, 0, 0) == 0) {}

KxWakeSignal::~KxWakeSignal()
{
    if (m_ready) sem_destroy(Sem(m_storage));
}

void KxWakeSignal::Raise()
{
    if (m_ready) sem_post(Sem(m_storage));
}

void KxWakeSignal::Wait()
{
    // Without a semaphore the waiter polls, as it did before there was one.
    if (!m_ready || (sem_wait(Sem(m_storage)) != 0 && errno != EINTR))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}
