#include "base/KxMutex.h"

#include <new>

#include <juce_core/juce_core.h>

namespace
{
// JUCE's critical section is a recursive mutex on every platform we build for.
class KxMutex_Internal_Juce : public KxMutex_Internal
{
public:
    static KxMutex_Internal* Create() { return new (std::nothrow) KxMutex_Internal_Juce(); }

    ~KxMutex_Internal_Juce() override { delete m_section; }

    // A section that could not be created makes locking a no-op rather than a crash.
    void Lock() override
    {
        if (m_section != nullptr)
            m_section->enter();
    }
    bool TryLock() override { return m_section == nullptr || m_section->tryEnter(); }
    void Unlock() override
    {
        if (m_section != nullptr)
            m_section->exit();
    }

private:
    KxMutex_Internal_Juce() : m_section(new (std::nothrow) juce::CriticalSection()) {}

    juce::CriticalSection* m_section;
};
} // namespace

KxMutex::KxMutex() : m_internal(KxMutex_Internal_Juce::Create()) {}

KxMutex::~KxMutex() { delete m_internal; }

void KxMutex::Lock()
{
    if (m_internal != nullptr)
        m_internal->Lock();
}

bool KxMutex::TryLock()
{
    return m_internal == nullptr || m_internal->TryLock();
}

void KxMutex::Unlock()
{
    if (m_internal != nullptr)
        m_internal->Unlock();
}

KxCriticalSection& KxGlobalCriticalSection()
{
    // A function-local object: made once whichever thread asks first, destroyed at exit.
    static KxCriticalSection section;
    return section;
}
