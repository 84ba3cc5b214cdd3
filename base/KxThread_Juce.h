#pragma once
#include <cstdint>
#include <memory>

#include "base/KxThread.h"

// KxThread on JUCE's thread class (kept out of this header).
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
    // The JUCE 7 Thread::Priority class (-2 background .. 2 highest, as an
    // integer) used for a JUCE priority level.
    static int32_t JucePriorityClass(int32_t level);

private:
    struct Impl;
    friend struct Impl;

    // The JUCE thread body.
    void Run();

    KxThreadRunFn m_run;
    void* m_user;
    std::unique_ptr<Impl> m_impl;
};
