#pragma once
// The server side of a client's session and buffers. AomCSession publishes
// "AOMSes" + number and owns its buffers; AomCBuffer keeps the client's
// format, fill callback, volume, pan and active flag, publishes
// "AOMBuf" + number, and sits in its session, in its source group and in the
// device's list of all buffers. Created and destroyed in client calls under
// the sound lock; read by the mix.
#include <cstdint>

#include "sound/audioserver/VosServerBufferT.h"
#include "sound/audioserver/VosServerSessionT.h"
#include "sound/output/AomSession.h"
#include "sound/output/AomTypes.h"

class AomServer;
class AomCSession;
class AomSrcg;
class DsfxDevice;

class AomCBuffer : public VosServerBufferT<AomFamily>
{
public:
    // Check GetResult: 0, or -998 when its record cannot be made.
    AomCBuffer(AomServer* server, AomCSession* session, AomBufferDesc* descriptor, DsfxDevice* device,
               AomSrcg* group);

    int32_t GetVolume() const { return m_volume; }
    int32_t GetPan() const { return m_pan; }
    void SetVolume(int32_t volume) { m_volume = AomClampMidi(volume); }
    void SetPan(int32_t pan) { m_pan = AomClampMidi(pan); }

    // Calls the client's fill with the request pointing at data. Render thread.
    void Fill(void* data);

    // Nothing of the record changes on a stop.
    void NoteStopped() {}

private:
    AomFillRequest m_request;
    AomFillCallback m_fill;
    void* m_context;
    int32_t m_volume = 127;
    int32_t m_pan = 64;
    int32_t m_userWord;
};

class AomCSession : public VosServerSessionT<AomFamily>
{
public:
    using VosServerSessionT<AomFamily>::VosServerSessionT;
};

extern template class VosServerBufferT<AomFamily>;
extern template class VosServerSessionT<AomFamily>;
