#pragma once

// Locks of the base library. Every lock here is re-entrant: the holder may lock
// again and must unlock as often as it locked. Not fair, no timeout.

// The platform mutex behind KxMutex.
class KxMutex_Internal
{
public:
    virtual ~KxMutex_Internal() = default;
    virtual void Lock() = 0;
    virtual bool TryLock() = 0;
    virtual void Unlock() = 0;
};

// A re-entrant mutex; any thread.
class KxMutex
{
public:
    KxMutex();
    virtual ~KxMutex();

    KxMutex(const KxMutex&) = delete;
    KxMutex& operator=(const KxMutex&) = delete;

    // Blocks until this thread holds the mutex.
    void Lock();
    // Takes it only if no other thread holds it; true when taken (unlock it then).
    bool TryLock();
    // Leaves one level of locking; only the holder may call it.
    void Unlock();

private:
    KxMutex_Internal* m_internal;
};

// The lock member of classes that need one (element lists, event queues).
class KxMutexCriticalSection
{
public:
    KxMutexCriticalSection() = default;
    virtual ~KxMutexCriticalSection() = default;

    void Lock() { m_mutex.Lock(); }
    void Unlock() { m_mutex.Unlock(); }

private:
    KxMutex m_mutex;
};

// Same shape as KxMutexCriticalSection; used for process-wide locks.
class KxCriticalSection
{
public:
    KxCriticalSection() = default;
    virtual ~KxCriticalSection() = default;

    void Lock() { m_mutex.Lock(); }
    void Unlock() { m_mutex.Unlock(); }

private:
    KxMutex m_mutex;
};

// The one process-wide critical section: made on the first call (safely from any
// thread; programs call it during set-up) and destroyed at exit. Any thread.
KxCriticalSection& KxGlobalCriticalSection();
