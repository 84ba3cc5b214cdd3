#pragma once
// Holds a critical section for one scope. Any thread.
#include "base/KxMutex.h"

class KxScopedLock
{
public:
    explicit KxScopedLock(KxCriticalSection& section) : m_section(section) { m_section.Lock(); }
    ~KxScopedLock() { m_section.Unlock(); }
    KxScopedLock(const KxScopedLock&) = delete;
    KxScopedLock& operator=(const KxScopedLock&) = delete;

private:
    KxCriticalSection& m_section;
};
