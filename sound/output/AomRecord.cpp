/*
 * Allocates a zeroed block of words and registers it by name, so that others can find it while the
 * publisher keeps ownership. Both publish calls release the old block first, so a failed call
 * leaves the object without one.
 */
#include "sound/output/AomRecord.h"

#include <cstring>

#include "base/KxMemory.h"
#include "sound/VosSharedRecord.h"

bool AomRecord::PublishReplacing(VosContext* context, const char* name, int32_t words)
{
    Release();
    // Longer names are cut to 23 characters.
    std::strncpy(m_name, name, sizeof m_name - 1);
    if (VosFindSharedRecord(context, m_name))
        VosReleaseSharedRecord(context, m_name);
    return Publish(context, words);
}

bool AomRecord::PublishNumbered(VosContext* context, const char* prefix, int32_t number, int32_t words)
{
    Release();
    VosMakeRecordName(m_name, sizeof m_name, prefix, number);
    if (VosFindSharedRecord(context, m_name))
        return false;
    return Publish(context, words);
}

bool AomRecord::Publish(VosContext* context, int32_t words)
{
    m_context = context;
    m_words = static_cast<int32_t*>(KxCalloc(static_cast<uint64_t>(words), sizeof(int32_t)));
    if (!m_words)
        return false;
    // Without an application context the record still serves its owner.
    m_registered = VosRegisterSharedRecord(context, m_words, m_name, words * 4) != nullptr;
    return true;
}

void AomRecord::Release()
{
    // PublishReplacing elsewhere may have given the name to another block; comparing pointers
    // keeps that newer record registered.
    if (m_registered && VosFindSharedRecord(m_context, m_name) == m_words)
        VosReleaseSharedRecord(m_context, m_name);
    m_registered = false;
    KxFree(m_words);
    m_words = nullptr;
}
