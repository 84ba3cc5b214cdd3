#pragma once
// The client side of the audio output server. A client opens an AomSession
// (VosContext::CreateAudioOutputSession), creates buffers in it with a
// descriptor and a fill callback, starts and stops them, destroys each of its
// buffers and finally releases the session. Every call takes the sound lock
// (user-interface or any non-render thread; a call from inside a fill
// callback works but leaves a final stop of the output to the next call).
//
// Calls returning a buffer return either the AOMAudioBuffer pointer or a
// failure code in -1024..-1 (test with VosFailed): -999 for a null argument
// or a closed session, -998 when memory runs out.
#include <cstdint>

#include "base/KxBase.h"
#include "sound/output/AomTypes.h"

class AomServer;
class AomCSession;
class AomCBuffer;
class VosContext;

class AOMClient
{
public:
    AOMClient() = default;
    virtual ~AOMClient() = default;

    void Bind(AomCSession* session, VosContext* context);
    AomCSession* GetServerSession() const { return m_session; }
    const char* GetRecordName() const { return m_recordName; }
    int32_t* GetRecord() const { return m_record; }

private:
    AomCSession* m_session = nullptr;
    char m_recordName[256] = {};
    VosContext* m_context = nullptr;
    int32_t* m_record = nullptr;
};

class AOMAudioBuffer
{
public:
    AOMAudioBuffer() = default;
    virtual ~AOMAudioBuffer();

    void Bind(AomCBuffer* buffer, AOMClient* client, VosContext* context, int32_t tag);
    // Null once the server side has gone (its session closed).
    AomCBuffer* GetServerBuffer() const { return m_buffer; }
    void ForgetServerBuffer() { m_buffer = nullptr; m_record = nullptr; }
    const char* GetRecordName() const { return m_recordName; }
    // The "AOMBuf" record: volume and pan requests written here (word 10 with
    // flag 11, word 12 with flag 13) are taken by the next mix.
    int32_t* GetRecord() const { return m_record; }
    int32_t GetTag() const { return m_tag; }

private:
    AomCBuffer* m_buffer = nullptr;
    AOMClient* m_client = nullptr;
    char m_recordName[20] = {};
    int32_t m_tag = 0;
    int32_t* m_record = nullptr;
};

class AomSession : public KxBase
{
public:
    explicit AomSession(AomServer* server);
    ~AomSession() override;  // closes

    using KxBase::Init;
    // Makes the client and its server session; false on failure (closed again).
    bool Init() override;
    // Deletes the server session (and every server buffer still in it) and
    // the client. 0, or -999 when already closed or called from inside a fill.
    int32_t Close();
    // A KxMalloc block with one format entry (the caller frees it with
    // KxFree); *count = 1. Null when memory runs out.
    AomDeviceFormat* GetFormats(int32_t* count);

    AOMClient* GetClient() const { return m_client; }
    AomServer* GetServer() const { return m_server; }

private:
    AOMClient* m_client = nullptr;
    AomServer* m_server;
};

// The AOMAudioBuffer, or -999 / -998. The server fills the descriptor's
// geometry; the buffer starts inactive. Bits 8, 16 or 32, channels 1 or 2.
intptr_t AomClientCreateBuffer(AomSession* session, AomBufferDesc* descriptor);
// Volume 127 and pan 64 without params; starts the mixing device. 0 or -999.
int32_t AomClientStartBuffer(AomSession* session, AOMAudioBuffer* buffer, const AomBufferStartParams* params);
// Stopping the last active buffer stops the platform output after the call returns. 0 or -999.
int32_t AomClientStopBuffer(AomSession* session, AOMAudioBuffer* buffer);
// Destroys the server buffer (when it is in the session) and deletes the
// client buffer. 0, or -999 (nothing deleted when called from inside a fill).
int32_t AomClientDestroyBuffer(AomSession* session, AOMAudioBuffer* buffer);
