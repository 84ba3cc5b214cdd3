/*
 * Carries out client calls on an audio server under the sound lock and ties each client object to
 * its server counterpart. CreateSession puts a server in the caller's slot on first use and opens
 * a session on it; the session's Init makes the client and the server session, and CreateBuffer
 * then pairs a new client buffer with a server buffer. Stop and destroy calls reach the server
 * side through that pairing. Once a session is closed, the buffer calls find no client and return
 * -999.
 */
#pragma once
// Member bodies of VosAudioClientT.h. Included only by the session file of
// each side, which instantiates the templates for its family.
#include <new>

#include "base/KxMemory.h"
#include "sound/VosContext.h"
#include "sound/VosSharedRecord.h"
#include "sound/audioserver/VosAudioClientT.h"

template <class Family>
void VosAudioClientT<Family>::Bind(CSession* session, VosContext* context)
{
    m_session = session;
    m_context = context;
    // Without an application context the client reads the server's own words.
    m_record = VosBindSharedRecord(context, session->GetRecordName(), m_recordName, sizeof m_recordName,
                                   session->GetRecord());
}

template <class Family>
VosAudioBufferT<Family>::~VosAudioBufferT()
{
    // The server buffer keeps a pointer back to this handle, so it is cleared here or it would
    // dangle.
    if (m_buffer)
        m_buffer->SetClient(nullptr);
}

template <class Family>
void VosAudioBufferT<Family>::Bind(CBuffer* buffer, Client* client, VosContext* context, int32_t tag)
{
    m_buffer = buffer;
    m_client = client;
    m_tag = tag;
    m_record = VosBindSharedRecord(context, buffer->GetRecordName(), m_recordName, sizeof m_recordName,
                                   buffer->GetRecord());
    // Completes the two-way link: from here on whichever side goes first has to tell the other.
    // The cast needs the family's AudioBuffer to derive from this template.
    buffer->SetClient(static_cast<typename Family::AudioBuffer*>(this));
}

template <class Family>
bool VosAudioSessionT<Family>::Init()
{
    if (!KxBase::Init() || !m_server)
        return false;
    // The guard has its own block so that the lock is released before a failed Init calls Close,
    // which takes its own.
    bool ok = false;
    {
        typename Family::Guard guard(m_server);
        m_client = new (std::nothrow) Client();
        if (m_client)
        {
            const int32_t* words = m_server->GetRecordWords();
            // The number comes from the server's published record; it is 0 when that record has no
            // words.
            const int32_t number = words ? words[Family::kSessionNumberWord] : 0;
            auto* session = new (std::nothrow) typename Family::CSession(m_server, number);
            if (session && session->GetResult() == 0)
            {
                m_client->Bind(session, m_server->GetContext());
                ok = true;
            }
            else
            {
                delete session;
            }
        }
    }
    // Close copes with each partial state: with no client it does nothing, and with an unbound
    // client the server session is null and deleting it has no effect.
    if (!ok)
        Close();
    return ok;
}

template <class Family>
int32_t VosAudioSessionT<Family>::Close()
{
    if (!m_server)
        return -999;
    typename Family::Guard guard(m_server);
    // A null client marks the session as closed, so a second Close, such as the destructor's after
    // an explicit one, ends here.
    if (!m_client || Family::CallbackRunning(m_server))
        return -999;
    // The server session goes first because its only pointer here is held by the client.
    delete m_client->GetServerSession();
    delete m_client;
    m_client = nullptr;
    return 0;
}

template <class Family>
typename Family::DeviceFormat* VosAudioSessionT<Family>::GetFormats(int32_t* count)
{
    if (count)
        *count = 0;
    auto* block = static_cast<DeviceFormat*>(KxMalloc(sizeof(DeviceFormat)));
    if (!block)
        return nullptr;
    *block = DeviceFormat{};
    {
        // The block is allocated and zeroed before the lock is taken. Without a server or device
        // it stays zeroed and is still returned with a count of 1.
        typename Family::Guard guard(m_server);
        if (auto* device = m_server ? m_server->GetDevice() : nullptr)
            Family::ReadDeviceFormat(*device, block);
    }
    if (count)
        *count = 1;
    return block;
}

template <class Family>
VosAudioGuardT<Family>::VosAudioGuardT(Server* server) : m_server(server)
{
    if (m_server)
        m_server->GetContext()->Lock();
}

template <class Family>
VosAudioGuardT<Family>::~VosAudioGuardT()
{
    if (!m_server)
        return;
    // Without a device there is no platform direction to stop, so a plain unlock is enough.
    if (auto* device = m_server->GetDevice())
        device->UnlockAfterClientCall(m_server->GetContext());
    else
        m_server->GetContext()->Unlock();
}

namespace vos_audio_client {

// Expects a non-null descriptor. A size larger than the structure is accepted, a smaller one is
// not. For example, 16 bits, 2 channels and 44100 Hz pass, while 24 bits or 6 channels make
// CreateBuffer return -999.
template <class Family>
bool DescriptorIsUsable(const typename Family::BufferDesc* d)
{
    return d->size >= static_cast<int32_t>(sizeof(typename Family::BufferDesc)) &&
           (d->bitsPerSample == 8 || d->bitsPerSample == 16 || d->bitsPerSample == 32) &&
           (d->channels == 1 || d->channels == 2) && d->sampleRate > 0;
}

template <class Family>
typename Family::CBuffer* ServerBufferOf(typename Family::Session* session, typename Family::AudioBuffer* buffer)
{
    if (!session || !buffer || !session->GetClient())
        return nullptr;
    typename Family::CBuffer* b = buffer->GetServerBuffer();
    // Comparing sessions keeps a caller from acting on another session's buffer. No lock is taken
    // here, so the answer holds only while the caller has the sound lock.
    return b && b->GetSession() == session->GetClient()->GetServerSession() ? b : nullptr;
}

template <class Family>
intptr_t CreateBuffer(typename Family::Session* session, typename Family::BufferDesc* descriptor)
{
    if (!session || !descriptor)
        return -999;
    typename Family::Guard guard(session->GetServer());
    typename Family::Client* client = session->GetClient();
    if (!client || !DescriptorIsUsable<Family>(descriptor))
        return -999;
    // The client handle is made before the server buffer, so running out of memory here leaves
    // nothing on the server to undo.
    auto* buffer = new (std::nothrow) typename Family::AudioBuffer();
    if (!buffer)
        return -998;
    typename Family::CBuffer* serverBuffer = nullptr;
    const int32_t result = client->GetServerSession()->CreateBuffer(descriptor, &serverBuffer);
    if (result != 0)
    {
        // The handle is not bound yet, so its destructor touches no server buffer.
        delete buffer;
        return result;
    }
    buffer->Bind(serverBuffer, client, session->GetServer()->GetContext(), descriptor->tag);
    return reinterpret_cast<intptr_t>(buffer);
}

template <class Family>
int32_t StopBuffer(typename Family::Session* session, typename Family::AudioBuffer* buffer)
{
    if (!session || !buffer)
        return -999;
    // The lock is taken before the lookup so that the buffer cannot go between the check and the
    // stop.
    typename Family::Guard guard(session->GetServer());
    typename Family::CBuffer* b = ServerBufferOf<Family>(session, buffer);
    if (!b)
        return -999;
    session->GetClient()->GetServerSession()->StopBuffer(b);
    return 0;
}

template <class Family>
int32_t DestroyBuffer(typename Family::Session* session, typename Family::AudioBuffer* buffer)
{
    if (!buffer)
        return -999;
    int32_t result = -999;
    if (session)
    {
        typename Family::Guard guard(session->GetServer());
        if (Family::CallbackRunning(session->GetServer()))
            return -999;  // the server's callback is walking these buffers
        if (typename Family::Client* client = session->GetClient())
        {
            if (typename Family::CBuffer* b = buffer->GetServerBuffer())
                client->GetServerSession()->DestroyBuffer(b);  // ignored unless it is in this session
            result = 0;
        }
        delete buffer;  // under the lock: its server buffer may still be alive
    }
    else
    {
        delete buffer;
    }
    return result;
}

template <class Family>
typename Family::Session* CreateSession(VosContext* context, KxBase*& serverSlot)
{
    if (!serverSlot)
    {
        auto* server = new (std::nothrow) typename Family::Server(context);
        if (!server)
            return nullptr;
        if (!server->Init())
        {
            delete server;
            return nullptr;
        }
        // The slot is filled only after Init succeeds, so a failed server is never reused. If the
        // session below fails, the server stays in the slot for the next call.
        serverSlot = server;
    }
    auto* session = new (std::nothrow) typename Family::Session(static_cast<typename Family::Server*>(serverSlot));
    if (!session)
        return nullptr;
    if (!session->Init())
    {
        delete session;
        return nullptr;
    }
    return session;
}

}  // namespace vos_audio_client
