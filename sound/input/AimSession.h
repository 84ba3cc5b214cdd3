#pragma once
// The client side of the audio input server. A client opens an AimSession
// (VosContext::CreateAudioInputSession), creates input buffers with a
// descriptor and a capture callback, starts and stops them, destroys each
// and finally releases the session. Every call takes the sound lock (any
// thread but the capture thread; a call from inside a capture callback
// works but leaves a final stop of the input to the next call).
//
// AimClientCreateBuffer returns the AIMAudioBuffer pointer or a failure code
// in -1024..-1 (test with VosFailed): -999 for a null or unusable argument
// or a closed session, -998 when memory runs out.
#include <cstdint>

#include "base/KxBase.h"
#include "sound/input/AimTypes.h"
#include "sound/output/AomTypes.h"

class AimServer;
class AimCSession;
class AimCBuffer;
class VosContext;
class VosFxP;

class AIMClient
{
public:
    AIMClient() = default;
    virtual ~AIMClient() = default;

    void Bind(AimCSession* session, VosContext* context);
    AimCSession* GetServerSession() const { return m_session; }
    const char* GetRecordName() const { return m_recordName; }
    int32_t* GetRecord() const { return m_record; }

private:
    AimCSession* m_session = nullptr;
    char m_recordName[256] = {};
    VosContext* m_context = nullptr;
    int32_t* m_record = nullptr;
};

class AIMAudioBuffer
{
public:
    AIMAudioBuffer() = default;
    virtual ~AIMAudioBuffer();

    void Bind(AimCBuffer* buffer, AIMClient* client, VosContext* context, int32_t tag);
    // Null once the server side has gone (its session closed).
    AimCBuffer* GetServerBuffer() const { return m_buffer; }
    void ForgetServerBuffer() { m_buffer = nullptr; m_record = nullptr; }
    const char* GetRecordName() const { return m_recordName; }
    int32_t* GetRecord() const { return m_record; }
    int32_t GetTag() const { return m_tag; }

private:
    AimCBuffer* m_buffer = nullptr;
    AIMClient* m_client = nullptr;
    char m_recordName[20] = {};
    int32_t m_tag = 0;
    int32_t* m_record = nullptr;
};

class AimSession : public KxBase
{
public:
    explicit AimSession(AimServer* server);
    ~AimSession() override;  // closes

    using KxBase::Init;
    bool Init() override;
    // Deletes the server session (and its buffers) and the client. 0, or
    // -999 when already closed or called from inside a capture callback.
    int32_t Close();
    // A KxMalloc block with the capture device's format (free with KxFree); *count = 1.
    AomDeviceFormat* GetFormats(int32_t* count);

    AIMClient* GetClient() const { return m_client; }
    AimServer* GetServer() const { return m_server; }

private:
    AIMClient* m_client = nullptr;
    AimServer* m_server;
};

// The AIMAudioBuffer, or -999 / -998. Bits 8, 16 or 32; channels 1 or 2;
// the server fills the descriptor's geometry. The buffer starts inactive.
intptr_t AimClientCreateBuffer(AimSession* session, AimBufferDesc* descriptor);
// Starts capturing into the buffer (and the platform input). 0 or -999.
int32_t AimClientStartBuffer(AimSession* session, AIMAudioBuffer* buffer);
// Stopping the last active buffer stops the platform input after the call. 0 or -999.
int32_t AimClientStopBuffer(AimSession* session, AIMAudioBuffer* buffer);
// 0, or -999 (nothing but the client buffer deleted on a closed session).
int32_t AimClientDestroyBuffer(AimSession* session, AIMAudioBuffer* buffer);
// Mode bit 0: 1 runs the unit on the wanted format, 0 on the group block in
// the device's channels. Null removes it. 0, -999, or -998 for memory.
int32_t AimClientSetEffect(AimSession* session, AIMAudioBuffer* buffer, VosFxP* unit, int32_t mode);
