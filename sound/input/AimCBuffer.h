#pragma once
// The server side of an input client's session and buffers. AimCSession
// publishes "AIMSes" + number and owns its buffers; AimCBuffer keeps the
// wanted format, its own block of captured audio, the capture callback, the
// optional effect unit, and publishes "AIMBuf" + number. Created and
// destroyed in client calls under the sound lock; used by the capture.
#include <cstdint>
#include <vector>

#include "sound/audioserver/VosServerBufferT.h"
#include "sound/audioserver/VosServerSessionT.h"
#include "sound/input/AimSession.h"
#include "sound/input/AimTypes.h"

class AimServer;
class AimCSession;
class DsidDevice;
class SampleRateConversionGroup;
class VosFxP;

class AimCBuffer : public VosServerBufferT<AimFamily>
{
public:
    // Check GetResult: 0, or -998 when its record or block cannot be made.
    AimCBuffer(AimServer* server, AimCSession* session, AimBufferDesc* descriptor, DsidDevice* device,
               SampleRateConversionGroup* group);

    bool HasCallback() const { return m_capture != nullptr; }
    // Whether bits, rate, channels and the reserved word equal the device's.
    bool HasDeviceFormat() const;

    // Keeps the unit and prepares it (allocates: client calls only); null
    // removes it. False when the scratch block cannot be had.
    bool SetEffect(VosFxP* unit, int32_t mode);
    VosFxP* GetEffect() const { return m_effect; }

    // The captured block in the device format, copied as it is. Capture thread.
    void DeliverDeviceFormat(const int32_t* block, int32_t bytes);
    // The group's converted block, brought to this buffer's format. Capture thread.
    void DeliverConverted();

    // Clears the record's started word.
    void NoteStopped();

private:
    void Call();

    int32_t m_reserved;
    std::vector<uint8_t> m_data;  // bytes per block + 7 spare, zero-filled
    AimCaptureRequest m_request;
    AimCaptureCallback m_capture;
    void* m_context;
    VosFxP* m_effect = nullptr;  // not owned
    int32_t m_effectMode = 0;
    std::vector<int32_t> m_effectScratch;
};

class AimCSession : public VosServerSessionT<AimFamily>
{
public:
    using VosServerSessionT<AimFamily>::VosServerSessionT;
};

extern template class VosServerBufferT<AimFamily>;
extern template class VosServerSessionT<AimFamily>;
