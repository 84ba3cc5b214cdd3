#include "sound/output/AomSession.h"

#include <cstring>
#include <new>

#include "base/KxMemory.h"
#include "sound/VosContext.h"
#include "sound/VosSharedRecord.h"
#include "sound/output/AomCBuffer.h"
#include "sound/output/AomServer.h"
#include "sound/output/DsfxDevice.h"

namespace {

// A client call made from inside a fill (render thread, under the mix).
bool MixRunning(AomServer* server)
{
    return server && server->GetDevice() && server->GetDevice()->IsMixing();
}

}  // namespace

void AOMClient::Bind(AomCSession* session, VosContext* context)
{
    m_session = session;
    m_context = context;
    // Without an application context the client reads the server's own words.
    m_record = VosBindSharedRecord(context, session->GetRecordName(), m_recordName, sizeof m_recordName,
                                   session->GetRecord());
}

AOMAudioBuffer::~AOMAudioBuffer()
{
    if (m_buffer)
        m_buffer->SetClient(nullptr);
}

void AOMAudioBuffer::Bind(AomCBuffer* buffer, AOMClient* client, VosContext* context, int32_t tag)
{
    m_buffer = buffer;
    m_client = client;
    m_tag = tag;
    // Record names are at most "AOMBuf" and ten digits.
    m_record = VosBindSharedRecord(context, buffer->GetRecordName(), m_recordName, sizeof m_recordName,
                                   buffer->GetRecord());
    buffer->SetClient(this);
}

// ---------------------------------------------------------------------------

AomSession::AomSession(AomServer* server) : m_server(server) {}

AomSession::~AomSession()
{
    Close();
}

bool AomSession::Init()
{
    if (!KxBase::Init() || !m_server)
        return false;
    bool ok = false;
    {
        MyAomBufferGuardLockScoped guard(m_server);
        m_client = new (std::nothrow) AOMClient();
        if (m_client)
        {
            const int32_t* aom = m_server->GetAomRecord();
            const int32_t number = aom ? aom[aom_record::kSessionNumber] : 0;
            AomCSession* session = new (std::nothrow) AomCSession(m_server, number);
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
    if (!ok)
        Close();
    return ok;
}

int32_t AomSession::Close()
{
    if (!m_server)
        return -999;
    MyAomBufferGuardLockScoped guard(m_server);
    if (!m_client || MixRunning(m_server))
        return -999;
    delete m_client->GetServerSession();
    delete m_client;
    m_client = nullptr;
    return 0;
}

AomDeviceFormat* AomSession::GetFormats(int32_t* count)
{
    if (count)
        *count = 0;
    auto* block = static_cast<AomDeviceFormat*>(KxMalloc(sizeof(AomDeviceFormat)));
    if (!block)
        return nullptr;
    {
        MyAomBufferGuardLockScoped guard(m_server);
        DsfxDevice* device = m_server ? m_server->GetDevice() : nullptr;
        *block = device ? device->GetFormat() : AomDeviceFormat{};
    }
    if (count)
        *count = 1;
    return block;
}

// ---------------------------------------------------------------------------
// Client API

namespace {

bool DescriptorIsPlayable(const AomBufferDesc* d)
{
    return d->size >= static_cast<int32_t>(sizeof(AomBufferDesc)) &&
           (d->bitsPerSample == 8 || d->bitsPerSample == 16 || d->bitsPerSample == 32) &&
           (d->channels == 1 || d->channels == 2) && d->sampleRate > 0;
}

// The server buffer of a client buffer of this session, or null.
AomCBuffer* ServerBufferOf(AomSession* session, AOMAudioBuffer* buffer)
{
    if (!session || !buffer || !session->GetClient())
        return nullptr;
    AomCBuffer* b = buffer->GetServerBuffer();
    return b && b->GetSession() == session->GetClient()->GetServerSession() ? b : nullptr;
}

}  // namespace

intptr_t AomClientCreateBuffer(AomSession* session, AomBufferDesc* descriptor)
{
    if (!session || !descriptor)
        return -999;
    MyAomBufferGuardLockScoped guard(session->GetServer());
    AOMClient* client = session->GetClient();
    if (!client || !DescriptorIsPlayable(descriptor))
        return -999;
    AOMAudioBuffer* buffer = new (std::nothrow) AOMAudioBuffer();
    if (!buffer)
        return -998;
    AomCBuffer* serverBuffer = nullptr;
    const int32_t result = client->GetServerSession()->CreateBuffer(descriptor, &serverBuffer);
    if (result != 0)
    {
        delete buffer;
        return result;
    }
    buffer->Bind(serverBuffer, client, session->GetServer()->GetContext(), descriptor->tag);
    return reinterpret_cast<intptr_t>(buffer);
}

int32_t AomClientStartBuffer(AomSession* session, AOMAudioBuffer* buffer, const AomBufferStartParams* params)
{
    if (!session || !buffer)
        return -999;
    MyAomBufferGuardLockScoped guard(session->GetServer());
    AomCBuffer* b = ServerBufferOf(session, buffer);
    if (!b)
        return -999;
    int32_t volume = 127, pan = 64;
    if (params && params->size >= 12)
    {
        volume = params->volume;
        pan = params->pan;
    }
    b->SetVolume(volume);
    b->SetPan(pan);
    b->SetActive(true);
    if (DsfxDevice* device = session->GetServer()->GetDevice())
        device->Start();
    return 0;
}

int32_t AomClientStopBuffer(AomSession* session, AOMAudioBuffer* buffer)
{
    if (!session || !buffer)
        return -999;
    MyAomBufferGuardLockScoped guard(session->GetServer());
    AomCBuffer* b = ServerBufferOf(session, buffer);
    if (!b)
        return -999;
    session->GetClient()->GetServerSession()->StopBuffer(b);
    return 0;
}

int32_t AomClientDestroyBuffer(AomSession* session, AOMAudioBuffer* buffer)
{
    if (!buffer)
        return -999;
    int32_t result = -999;
    if (session)
    {
        MyAomBufferGuardLockScoped guard(session->GetServer());
        if (MixRunning(session->GetServer()))
            return -999;  // from inside a fill: the mix is walking these buffers
        if (AOMClient* client = session->GetClient())
        {
            if (AomCBuffer* b = buffer->GetServerBuffer())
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
