#pragma once
// A wake-up one thread waits for and any thread raises, the audio thread
// included: raising never blocks and never allocates, and a raise that comes
// before the wait is kept (no wake-up is lost, so the waiter needs no poll).
// Raises are counted: each wait takes one.
class KxWakeSignal
{
public:
    KxWakeSignal();
    ~KxWakeSignal();
    KxWakeSignal(const KxWakeSignal&) = delete;
    KxWakeSignal& operator=(const KxWakeSignal&) = delete;

    // Any thread, audio thread included.
    void Raise();
    // Sleeps until a raise is available and takes it (or a signal
    // interrupts the sleep: callers check their condition again).
    void Wait();

private:
    alignas(16) unsigned char m_storage[64];
    bool m_ready;  // false when the system gave no semaphore
};
