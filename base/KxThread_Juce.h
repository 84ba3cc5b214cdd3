#pragma once
#include <cstdint>
#include <memory>

#include "base/KxThread.h"

// KxThread on JUCE's thread class (kept out of this header). Priorities are set as
// the thread's nice value, from any thread, and take effect at once on a running thread.
// A thread that does not finish after Stop's timeout is left to finish by
// itself rather than killed, since it may hold locks (the sound lock among
// them); the destructor therefore waits for it however long it takes.
// Create, Start, Stop and delete from any thread but the thread itself.
class KxThread_Juce : public KxThread
{
public:
    // A stopped thread that will call run(thread, user) once started; null when
    // it cannot be allocated. The caller deletes it through the interface.
    static KxThread* Create(const char* name, KxThreadRunFn run, void* user);

    KxThread_Juce(const char* name, KxThreadRunFn run, void* user);
    ~KxThread_Juce() override;

    void Sleep(int32_t milliseconds) override;
    void Start() override;
    bool Stop(int32_t timeoutMs) override;
    bool ShouldExit() override;
    void SetPriority(int32_t priority) override;
    bool IsRunning() override;

    // The JUCE priority (0 to 10) for a priority of ours: 0..7 give
    // 10, 8, 6, 5, 4, 3, 2, 1; anything else gives 5.
    static int32_t JucePriorityLevel(int32_t priority);
    // The nice value a JUCE priority level sets on the thread: 10 gives -10, 5 gives
    // 0, 1 gives 8. Raising a thread above nice 0, or back up after lowering it, needs
    // privilege; without it the thread keeps what it has.
    static int32_t NiceValue(int32_t level);

private:
    struct Impl;
    friend struct Impl;

    // The JUCE thread body.
    void Run();

    KxThreadRunFn m_run;
    void* m_user;
    std::unique_ptr<Impl> m_impl;
};
