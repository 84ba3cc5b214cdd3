/*
 * Counts references in one integer: Release deletes the object at zero, while ReleaseKeep can
 * leave it alive at zero.
 */
#include "base/KxBase.h"

bool KxBase::Init()
{
    m_state = 1;
    return true;
}

void KxBase::AddRef()
{
    ++m_state;
}

void KxBase::ReleaseKeep()
{
    if (m_state > 0)
        --m_state;
}

void KxBase::Release()
{
    if (m_state <= 0)
        return;
    if (--m_state == 0)
        delete this;
}

int32_t KxBase::GetState() const
{
    return m_state;
}

const char* KxBase::GetName() const
{
    return "KxBase";
}
