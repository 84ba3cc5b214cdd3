#pragma once
#include <cstdint>

#include "base/KxString.h"

// A background thread behind which the platform thread type stays hidden.
// Created stopped, started once, asked to stop, then deleted.
class KxThread
{
public:
    explicit KxThread(const char* name) : m_name(name) {}
    virtual ~KxThread() = default;

    KxThread(const KxThread&) = delete;
    KxThread& operator=(const KxThread&) = delete;

    // Sleeps the calling thread.
    virtual void Sleep(int32_t milliseconds) = 0;
    // Clears the exit request and starts the thread unless it already runs.
    virtual void Start() = 0;
    // Asks the thread to exit and waits up to the timeout (negative: 2000 ms,
    // 0: no wait). True when the thread has finished.
    virtual bool Stop(int32_t timeoutMs) = 0;
    // Read by the running thread: true once Stop asked it to finish.
    virtual bool ShouldExit() = 0;
    // 0 (highest) to 7 (lowest); any other value means the middle priority.
    virtual void SetPriority(int32_t) {}
    virtual bool IsRunning() { return false; }

    const KxString& GetName() const { return m_name; }

protected:
    KxString m_name;
};

// The function a thread runs once after Start.
using KxThreadRunFn = void (*)(KxThread* thread, void* user);
