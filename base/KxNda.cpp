/*
 * Sets up and releases named blocks and cached files, reaching the registry and the file system
 * through static hooks shared by all instances. A block only points at its caller's data, while a
 * cached file owns the buffer its read hook returned. Both Release methods call the unlink hook
 * first, while the object still exists, and then let KxBase drop the reference.
 */
#include "base/KxNda.h"

#include <cstring>

namespace {
KxNda::UnlinkHook g_ndaUnlink = nullptr;
KxCachedFile::UnlinkHook g_fileUnlink = nullptr;
KxCachedFile::ReadHook g_fileRead = nullptr;

// Copies a name into a fixed field; refuses null and names that do not fit.
bool CopyName(char (&field)[KX_NDA_NAME_MAX + 1], const char* name)
{
    if (!name)
        return false;
    // The count stops at 256: a 255-byte name still fits with its NUL, and anything longer is
    // refused.
    size_t n = strnlen(name, KX_NDA_NAME_MAX + 1);
    if (n > KX_NDA_NAME_MAX)
        return false;
    std::memcpy(field, name, n);
    field[n] = 0;
    return true;
}
}  // namespace

void KxNda::SetUnlinkHook(UnlinkHook hook) { g_ndaUnlink = hook; }

bool KxNda::Init(KxContext* owner, const char* name, void* data, int32_t size)
{
    if (!KxBase::Init())
        return false;
    m_owner = owner;
    if (!CopyName(m_name, name))
        return false;
    m_data = data;
    m_size = size;
    return true;
}

void KxNda::Release()
{
    // The last reference takes the block out of the registry before it goes.
    if (m_state == 1 && m_owner && g_ndaUnlink)
        g_ndaUnlink(m_owner, this);
    KxBase::Release();
}

const char* KxNda::GetName() const { return m_name; }

void KxCachedFile::SetUnlinkHook(UnlinkHook hook) { g_fileUnlink = hook; }
void KxCachedFile::SetReadHook(ReadHook hook) { g_fileRead = hook; }

KxCachedFile::~KxCachedFile()
{
    KxFree(m_data);
}

bool KxCachedFile::Load(KxContext* owner, const char* name)
{
    if (!KxBase::Init())
        return false;
    m_owner = owner;
    if (!name || strnlen(name, KX_NDA_NAME_MAX + 1) > KX_NDA_NAME_MAX || !g_fileRead)
        return false;
    int64_t size = 0;
    void* data = g_fileRead(owner, name, &size);
    if (!data)
        return false;
    if (size < 0 || size > INT32_MAX) {
        KxFree(data);
        return false;
    }
    // The earlier buffer goes only after the new read has succeeded, so a failed repeat Load keeps
    // the old data.
    KxFree(m_data);
    m_data = data;
    m_size = static_cast<int32_t>(size);
    // Cannot fail here, as null and length were checked before the read.
    CopyName(m_name, name);
    return true;
}

void KxCachedFile::Release()
{
    if (m_state == 1 && m_owner && g_fileUnlink)
        g_fileUnlink(m_owner, this);
    KxBase::Release();
}

const char* KxCachedFile::GetName() const { return m_name; }
