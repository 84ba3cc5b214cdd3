#include "base/KxThread_Juce.h"

#include <mutex>
#include <new>

#include <juce_core/juce_core.h>

#include "platform/KxThreadPriority.h"

namespace
{
constexpr int kDefaultStopTimeoutMs = 2000;
} // namespace

struct KxThread_Juce::Impl : public juce::Thread
{
    Impl(KxThread_Juce& owner, const char* name) : juce::Thread(juce::String::fromUTF8(name)), m_owner(owner) {}

    // Never kill: wait as long as the body takes once asked to exit.
    void Finish()
    {
        signalThreadShouldExit();
        notify();
        if (!waitForThreadToExit(kDefaultStopTimeoutMs))
        {
            juce::Logger::writeToLog("Thread " + getThreadName() + " is slow to stop; waiting for it");
            waitForThreadToExit(-1);
        }
    }

    void run() override
    {
        {
            std::lock_guard<std::mutex> lock(m_idLock);
            m_threadId = KxCurrentThreadId();
            // Picks up a SetPriority made before the thread ran.
            if (m_prioritySet)
                KxSetThreadNice(m_threadId, NiceValue(m_level));
        }
        m_owner.Run();
        // Forgotten while the thread still exists, so that its id, which the system
        // may hand to another thread afterwards, is never reniced.
        std::lock_guard<std::mutex> lock(m_idLock);
        m_threadId = 0;
    }

    // From any thread: a running thread takes the new priority at once.
    void SetLevel(int32_t level)
    {
        std::lock_guard<std::mutex> lock(m_idLock);
        m_level = level;
        m_prioritySet = true;
        if (m_threadId > 0)
            KxSetThreadNice(m_threadId, NiceValue(level));
    }

    KxThread_Juce& m_owner;
    std::mutex m_idLock;     // guards the three fields below
    int64_t m_threadId = 0;  // while the body runs
    int32_t m_level = 5;
    bool m_prioritySet = false;
};

KxThread* KxThread_Juce::Create(const char* name, KxThreadRunFn run, void* user)
{
    try
    {
        return new KxThread_Juce(name, run, user);
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

KxThread_Juce::KxThread_Juce(const char* name, KxThreadRunFn run, void* user)
    : KxThread(name), m_run(run), m_user(user), m_impl(std::make_unique<Impl>(*this, name != nullptr ? name : ""))
{
}

// The body may still use this object (and m_impl), so it ends first. The
// lock the body's end last took is taken once more, so that end is ordered
// before the delete for race checkers too (the framework's wait polls).
KxThread_Juce::~KxThread_Juce()
{
    m_impl->Finish();
    std::lock_guard<std::mutex> lock(m_impl->m_idLock);
}

void KxThread_Juce::Run()
{
    if (m_run != nullptr)
        m_run(this, m_user);
}

void KxThread_Juce::Sleep(int32_t milliseconds) { juce::Thread::sleep(milliseconds); }

// Every thread starts in JUCE's normal class: on Linux the classes do not change the
// scheduling, the nice value set in run() does.
void KxThread_Juce::Start() { m_impl->startThread(juce::Thread::Priority::normal); }

bool KxThread_Juce::Stop(int32_t timeoutMs)
{
    if (!m_impl->isThreadRunning())
        return true;
    m_impl->signalThreadShouldExit();
    m_impl->notify();
    if (timeoutMs != 0)
        m_impl->waitForThreadToExit(timeoutMs < 0 ? kDefaultStopTimeoutMs : timeoutMs);
    return !m_impl->isThreadRunning();
}

bool KxThread_Juce::ShouldExit() { return m_impl->threadShouldExit(); }

void KxThread_Juce::SetPriority(int32_t priority) { m_impl->SetLevel(JucePriorityLevel(priority)); }

bool KxThread_Juce::IsRunning() { return m_impl->isThreadRunning(); }

int32_t KxThread_Juce::JucePriorityLevel(int32_t priority)
{
    static const int32_t kLevels[8] = {10, 8, 6, 5, 4, 3, 2, 1};
    return priority >= 0 && priority < 8 ? kLevels[priority] : 5;
}

int32_t KxThread_Juce::NiceValue(int32_t level)
{
    // Level 5 is the normal priority, nice 0; each level is two nice steps.
    if (level < 0)
        level = 0;
    if (level > 10)
        level = 10;
    return (5 - level) * 2;
}
