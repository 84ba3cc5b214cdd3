#include "base/KxThread_Juce.h"

#include <atomic>
#include <new>

#include <juce_core/juce_core.h>

namespace
{
constexpr int kDefaultStopTimeoutMs = 2000;

juce::Thread::Priority ToJuce(int32_t level)
{
    return static_cast<juce::Thread::Priority>(KxThread_Juce::JucePriorityClass(level));
}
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
        // Picks up a SetPriority made between Start and this point.
        setPriority(ToJuce(m_level.load()));
        m_owner.Run();
    }

    // JUCE lets a thread change only its own priority.
    void ApplyPriorityFromSelf(int32_t level) { setPriority(ToJuce(level)); }

    KxThread_Juce& m_owner;
    std::atomic<int32_t> m_level{5};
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

// The body may still use this object (and m_impl), so it ends first.
KxThread_Juce::~KxThread_Juce() { m_impl->Finish(); }

void KxThread_Juce::Run()
{
    if (m_run != nullptr)
        m_run(this, m_user);
}

void KxThread_Juce::Sleep(int32_t milliseconds) { juce::Thread::sleep(milliseconds); }

void KxThread_Juce::Start() { m_impl->startThread(ToJuce(m_impl->m_level.load())); }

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

void KxThread_Juce::SetPriority(int32_t priority)
{
    const int32_t level = JucePriorityLevel(priority);
    m_impl->m_level.store(level);
    // From another thread the new priority applies at the next start.
    if (juce::Thread::getCurrentThread() == m_impl.get())
        m_impl->ApplyPriorityFromSelf(level);
}

bool KxThread_Juce::IsRunning() { return m_impl->isThreadRunning(); }

int32_t KxThread_Juce::JucePriorityLevel(int32_t priority)
{
    static const int32_t kLevels[8] = {10, 8, 6, 5, 4, 3, 2, 1};
    return priority >= 0 && priority < 8 ? kLevels[priority] : 5;
}

int32_t KxThread_Juce::JucePriorityClass(int32_t level)
{
    if (level >= 9)
        return static_cast<int32_t>(juce::Thread::Priority::highest);
    if (level >= 7)
        return static_cast<int32_t>(juce::Thread::Priority::high);
    if (level >= 4)
        return static_cast<int32_t>(juce::Thread::Priority::normal);
    if (level >= 2)
        return static_cast<int32_t>(juce::Thread::Priority::low);
    return static_cast<int32_t>(juce::Thread::Priority::background);
}
