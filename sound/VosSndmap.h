#pragma once
#include <cstdint>

#include "base/KxBase.h"
#include "sound/VosFxServices.h"

class VosContext;

// A decoded sound, shared by name through the sound-system context's cache.
class VosSndmap : public KxBase
{
public:
    // Constructs and opens; null when decoding fails.
    static VosSndmap* CreateAndOpen(VosContext* owner, const void* data, const char* name);

    VosSndmap() = default;
    ~VosSndmap() override;  // frees the samples

    using KxBase::Init;
    // Keeps the owner, names the map (null or "" leaves it unnamed) and decodes
    // the data. False when decoding fails or the name does not fit 255 bytes.
    bool Open(VosContext* owner, const void* data, const char* name);

    // A cached map leaves the cache with its last reference.
    void Release() override;
    // The name, or null for an unnamed map.
    const char* GetName() const override { return m_namePtr; }

    VosContext* GetOwner() const { return m_owner; }
    const VosSoundFormat& GetFormat() const { return m_format; }
    const void* GetSamples() const { return m_samples; }
    int32_t GetFrameCount() const { return m_frames; }
    int32_t GetByteSize() const { return m_bytes; }

private:
    friend class VosContext;
    VosContext* m_owner = nullptr;
    VosSoundFormat m_format{};
    void* m_samples = nullptr;  // from the decoder (KxMalloc)
    int32_t m_frames = 0;
    int32_t m_bytes = 0;
    char m_name[256] = {};
    const char* m_namePtr = nullptr;
};
