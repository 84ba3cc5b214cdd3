#pragma once
// The server side of a client's session and buffers. AomCSession publishes
// "AOMSes" + number and owns its buffers; AomCBuffer keeps the client's
// format, fill callback, volume, pan and active flag, publishes
// "AOMBuf" + number, and sits in its session, in its source group and in the
// device's list of all buffers. Created and destroyed in client calls under
// the sound lock; read by the mix.
#include <cstdint>

#include "sound/audioserver/VosServerSessionT.h"
#include "sound/output/AomRecord.h"
#include "sound/output/AomSession.h"
#include "sound/output/AomTypes.h"
#include "sound/output/SList.h"

class AomServer;
class AomCSession;
class AomSrcg;
class AOMAudioBuffer;
class DsfxDevice;

class AomCBuffer
{
public:
    // Check GetResult: 0, or -998 when its record cannot be made.
    AomCBuffer(AomServer* server, AomCSession* session, AomBufferDesc* descriptor, DsfxDevice* device,
               AomSrcg* group);
    virtual ~AomCBuffer();
    AomCBuffer(const AomCBuffer&) = delete;
    AomCBuffer& operator=(const AomCBuffer&) = delete;

    int32_t GetResult() const { return m_result; }
    AomCSession* GetSession() const { return m_session; }
    AomSrcg* GetGroup() const { return m_group; }
    void SetGroup(AomSrcg* group) { m_group = group; }
    int32_t GetBits() const { return m_bits; }
    int32_t GetRate() const { return m_rate; }
    int32_t GetChannels() const { return m_channels; }
    int32_t GetTag() const { return m_tag; }
    int32_t GetFramesPerBlock() const { return m_frames; }
    int32_t GetBytesPerBlock() const { return m_bytesPerBlock; }
    int32_t GetBytesPerFrame() const { return m_bytesPerFrame; }
    int32_t* GetRecord() const { return m_record.Words(); }
    const char* GetRecordName() const { return m_record.GetName(); }

    bool IsActive() const { return m_active; }
    void SetActive(bool active) { m_active = active; }
    int32_t GetVolume() const { return m_volume; }
    int32_t GetPan() const { return m_pan; }
    void SetVolume(int32_t volume) { m_volume = AomClampMidi(volume); }
    void SetPan(int32_t pan) { m_pan = AomClampMidi(pan); }

    // Calls the client's fill with the request pointing at data. Render thread.
    void Fill(void* data);

    // The client buffer bound to this one; told when this one goes.
    void SetClient(AOMAudioBuffer* client) { m_client = client; }
    // Nothing of the record changes on a stop.
    void NoteStopped() {}

private:
    int32_t m_result = 0;
    AomServer* m_server;
    AomCSession* m_session;
    int32_t m_bits;
    int32_t m_rate;
    int32_t m_channels;
    int32_t m_tag;
    const int32_t* m_midiGain;
    int32_t m_bytesPerFrame;
    int32_t m_frames;
    int32_t m_bytesPerBlock;
    AomRecord m_record;
    AomFillRequest m_request;
    AomFillCallback m_fill;
    void* m_context;
    int32_t m_volume = 127;
    int32_t m_pan = 64;
    int32_t m_sessionNumber;
    DsfxDevice* m_device;
    int32_t m_userWord;
    bool m_active = false;
    AomSrcg* m_group;
    AOMAudioBuffer* m_client = nullptr;
};

class AomCSession : public VosServerSessionT<AomFamily>
{
public:
    using VosServerSessionT<AomFamily>::VosServerSessionT;
};

extern template class VosServerSessionT<AomFamily>;
