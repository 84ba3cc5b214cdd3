#include "platform/KxWakeSignal.h"

#include <semaphore.h>

#include <cerrno>
#include <new>

// A POSIX semaphore: sem_post is an atomic step and a futex wake, safe from
// a real-time thread.
static_assert(sizeof(sem_t) <= 64, "the storage holds a semaphore");

namespace
{
sem_t* Sem(unsigned char* storage) { return reinterpret_cast<sem_t*>(storage); }
}  // namespace

KxWakeSignal::KxWakeSignal() { sem_init(new (m_storage) sem_t, 0, 0); }

KxWakeSignal::~KxWakeSignal() { sem_destroy(Sem(m_storage)); }

void KxWakeSignal::Raise() { sem_post(Sem(m_storage)); }

void KxWakeSignal::Wait()
{
    while (sem_wait(Sem(m_storage)) != 0 && errno == EINTR)
    {
    }
}
