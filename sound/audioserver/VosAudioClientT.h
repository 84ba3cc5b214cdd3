#pragma once
// The client side that the audio output server (sound/output, Aom*) and the
// audio input server (sound/input, Aim*) share: the client's record binding,
// the client's buffer handle, the session, the lock guard of a client call
// and the client calls that make, stop and destroy buffers. Each side names
// its own types in a family record (AomFamily, AimFamily) and derives its
// classes from these templates; the member bodies are in
// VosAudioClientTImpl.h, instantiated once in each side's session file.
//
// Threads: every client call takes the sound lock of VosContext through the
// guard; a call from inside the server's own callback (fill or capture) is
// refused where it would change the lists that callback walks.
#include <cstdint>

#include "base/KxBase.h"

class VosContext;

// What a client keeps of its server session: the session and its record.
template <class Family>
class VosAudioClientT
{
public:
    using CSession = typename Family::CSession;

    VosAudioClientT() = default;
    virtual ~VosAudioClientT() = default;

    void Bind(CSession* session, VosContext* context);
    CSession* GetServerSession() const { return m_session; }
    const char* GetRecordName() const { return m_recordName; }
    int32_t* GetRecord() const { return m_record; }

private:
    CSession* m_session = nullptr;
    char m_recordName[256] = {};
    VosContext* m_context = nullptr;
    int32_t* m_record = nullptr;
};

// The client's handle of one server buffer.
template <class Family>
class VosAudioBufferT
{
public:
    using CBuffer = typename Family::CBuffer;
    using Client = typename Family::Client;

    VosAudioBufferT() = default;
    // Tells the server buffer it has no client any more.
    virtual ~VosAudioBufferT();

    void Bind(CBuffer* buffer, Client* client, VosContext* context, int32_t tag);
    // Null once the server side has gone (its session closed).
    CBuffer* GetServerBuffer() const { return m_buffer; }
    void ForgetServerBuffer()
    {
        m_buffer = nullptr;
        m_record = nullptr;
    }
    const char* GetRecordName() const { return m_recordName; }
    int32_t* GetRecord() const { return m_record; }
    int32_t GetTag() const { return m_tag; }

private:
    CBuffer* m_buffer = nullptr;
    Client* m_client = nullptr;
    char m_recordName[20] = {};  // the record prefix and ten digits
    int32_t m_tag = 0;
    int32_t* m_record = nullptr;
};

// A client's session with the server.
template <class Family>
class VosAudioSessionT : public KxBase
{
public:
    using Server = typename Family::Server;
    using Client = typename Family::Client;
    using DeviceFormat = typename Family::DeviceFormat;

    explicit VosAudioSessionT(Server* server) : m_server(server) {}
    ~VosAudioSessionT() override { Close(); }

    using KxBase::Init;
    // Makes the client and its server session; false on failure (closed again).
    bool Init() override;
    // Deletes the server session (and every server buffer still in it) and
    // the client. 0, or -999 when already closed or called from inside the
    // server's callback.
    int32_t Close();
    // A KxMalloc block with the device's format (the caller frees it with
    // KxFree); *count = 1. Null when memory runs out.
    DeviceFormat* GetFormats(int32_t* count);

    Client* GetClient() const { return m_client; }
    Server* GetServer() const { return m_server; }

private:
    Client* m_client = nullptr;
    Server* m_server;
};

// Takes the sound lock for one client call. On release, when this was the
// outermost hold and the last active buffer stopped inside, the platform
// device is stopped after the lock is gone (stopping waits for the device's
// thread, which takes the same lock).
template <class Family>
class VosAudioGuardT
{
public:
    using Server = typename Family::Server;

    explicit VosAudioGuardT(Server* server);
    ~VosAudioGuardT();
    VosAudioGuardT(const VosAudioGuardT&) = delete;
    VosAudioGuardT& operator=(const VosAudioGuardT&) = delete;

private:
    Server* m_server;
};

// The client calls both servers share; each side's named functions forward here.
namespace vos_audio_client {

// The client buffer, or -999 (null or unusable argument, closed session) / -998.
template <class Family>
intptr_t CreateBuffer(typename Family::Session* session, typename Family::BufferDesc* descriptor);
// 0, or -999 when the buffer is not one of the session's.
template <class Family>
int32_t StopBuffer(typename Family::Session* session, typename Family::AudioBuffer* buffer);
// 0, or -999 (nothing but the client buffer deleted on a closed session;
// nothing at all from inside the server's callback).
template <class Family>
int32_t DestroyBuffer(typename Family::Session* session, typename Family::AudioBuffer* buffer);
// The server buffer of a client buffer of this session, or null.
template <class Family>
typename Family::CBuffer* ServerBufferOf(typename Family::Session* session, typename Family::AudioBuffer* buffer);
// A session on the context's server of this family, made on first use; null on failure.
template <class Family>
typename Family::Session* CreateSession(VosContext* context, KxBase*& serverSlot);

}  // namespace vos_audio_client
