/*
 * Decodes a whole sound and keeps its samples, format and optional name together. CreateAndOpen
 * deletes the map when Open fails, and the destructor frees the samples the decoder returned.
 */
#include "sound/VosSndmap.h"

#include <cstring>

#include "base/KxMemory.h"
#include "sound/VosContext.h"
#include "sound/VosResult.h"

VosSndmap* VosSndmap::CreateAndOpen(VosContext* owner, const void* data, const char* name)
{
    VosSndmap* map = new VosSndmap();
    if (!map->Open(owner, data, name))
    {
        delete map;
        return nullptr;
    }
    return map;
}

VosSndmap::~VosSndmap()
{
    if (m_samples)
        KxFree(m_samples);
}

bool VosSndmap::Open(VosContext* owner, const void* data, const char* name)
{
    m_owner = owner;
    if (!KxBase::Init())
        return false;
    if (name && name[0])
    {
        const size_t n = std::strlen(name);
        if (n >= sizeof m_name)
            return false;  // longer names are not supported
        std::memcpy(m_name, name, n + 1);
        m_namePtr = m_name;
    }
    else
    {
        m_namePtr = nullptr;
    }
    VosDecodeRequest request{};
    request.size = 40;
    request.context = owner;
    intptr_t result = DecodeSoundToMemory(data, &m_format, &m_frames, &request);
    // VosFailed covers only -1024..-1, so a null block needs its own test.
    if (VosFailed(result) || result == 0)
        return false;
    m_samples = reinterpret_cast<void*>(result);
    // Widened to 64 bits before multiplying: 44100 frames of 2 channels at 16 bits give 176400
    // bytes. A size outside int32_t is stored as 0 and the map still opens.
    const int64_t bytes = static_cast<int64_t>(m_frames) * m_format.channels * m_format.bitsPerSample / 8;
    m_bytes = bytes < 0 || bytes > INT32_MAX ? 0 : static_cast<int32_t>(bytes);
    return true;
}

void VosSndmap::Release()
{
    // The owner's cache gets the first say; the base release runs only when it declines.
    if (m_owner && m_owner->ReleaseSndmap(this))
        return;
    KxBase::Release();
}
