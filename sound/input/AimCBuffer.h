#pragma once
// The server side of an input client's session and buffers. AimCSession
// publishes "AIMSes" + number and owns its buffers; AimCBuffer keeps the
// wanted format, its own block of captured audio, the capture callback, the
// optional effect unit, and publishes "AIMBuf" + number. Created and
// destroyed in client calls under the sound lock; used by the capture.
#include <cstdint>
#include <vector>

#include "sound/audioserver/VosServerSessionT.h"
#include "sound/input/AimSession.h"
#include "sound/input/AimTypes.h"
#include "sound/output/AomRecord.h"
#include "sound/output/SList.h"

class AimServer;
class AimCSession;
class AIMAudioBuffer;
class DsidDevice;
class SampleRateConversionGroup;
class VosFxP;

class AimCBuffer
{
public:
    // Check GetResult: 0, or -998 when its record or block cannot be made.
    AimCBuffer(AimServer* server, AimCSession* session, AimBufferDesc* descriptor, DsidDevice* device,
               SampleRateConversionGroup* group);
    virtual ~AimCBuffer();
    AimCBuffer(const AimCBuffer&) = delete;
    AimCBuffer& operator=(const AimCBuffer&) = delete;

    int32_t GetResult() const { return m_result; }
    AimCSession* GetSession() const { return m_session; }
    SampleRateConversionGroup* GetGroup() const { return m_group; }
    void SetGroup(SampleRateConversionGroup* group) { m_group = group; }
    int32_t GetBits() const { return m_bits; }
    int32_t GetRate() const { return m_rate; }
    int32_t GetChannels() const { return m_channels; }
    int32_t GetTag() const { return m_tag; }
    int32_t GetFramesPerBlock() const { return m_frames; }
    int32_t GetBytesPerBlock() const { return m_bytesPerBlock; }
    int32_t GetBytesPerFrame() const { return m_bytesPerFrame; }
    int32_t* GetRecord() const { return m_record.Words(); }
    const char* GetRecordName() const { return m_record.GetName(); }
    bool HasCallback() const { return m_capture != nullptr; }
    // Whether bits, rate, channels and the reserved word equal the device's.
    bool HasDeviceFormat() const;

    bool IsActive() const { return m_active; }
    void SetActive(bool active) { m_active = active; }

    // Keeps the unit and prepares it (allocates: client calls only); null
    // removes it. False when the scratch block cannot be had.
    bool SetEffect(VosFxP* unit, int32_t mode);
    VosFxP* GetEffect() const { return m_effect; }

    // The captured block in the device format, copied as it is. Capture thread.
    void DeliverDeviceFormat(const int32_t* block, int32_t bytes);
    // The group's converted block, brought to this buffer's format. Capture thread.
    void DeliverConverted();

    void SetClient(AIMAudioBuffer* client) { m_client = client; }
    // Clears the record's started word.
    void NoteStopped();

private:
    void Call();

    int32_t m_result = 0;
    AimServer* m_server;
    SampleRateConversionGroup* m_group;
    DsidDevice* m_device;
    AimCSession* m_session;
    int32_t m_bits;
    int32_t m_rate;
    int32_t m_channels;
    int32_t m_reserved;
    int32_t m_tag;
    int32_t m_bytesPerFrame;
    int32_t m_frames;
    int32_t m_bytesPerBlock;
    std::vector<uint8_t> m_data;  // bytes per block + 7 spare, zero-filled
    AomRecord m_record;
    AimCaptureRequest m_request;
    AimCaptureCallback m_capture;
    void* m_context;
    int32_t m_sessionNumber;
    bool m_active = false;
    VosFxP* m_effect = nullptr;  // not owned
    int32_t m_effectMode = 0;
    std::vector<int32_t> m_effectScratch;
    AIMAudioBuffer* m_client = nullptr;
};

class AimCSession : public VosServerSessionT<AimFamily>
{
public:
    using VosServerSessionT<AimFamily>::VosServerSessionT;
};

extern template class VosServerSessionT<AimFamily>;
