#include "sound/input/AimSession.h"

#include <cstring>
#include <new>

#include "base/KxMemory.h"
#include "sound/VosContext.h"
#include "sound/VosSharedRecord.h"
#include "sound/input/AimCBuffer.h"
#include "sound/input/AimServer.h"
#include "sound/input/DsidDevice.h"

namespace {

// A client call made from inside a capture callback (capture thread, mid-delivery).
bool DeliveryRunning(AimServer* server)
{
    return server && server->GetDevice() && server->GetDevice()->IsDelivering();
}

bool DescriptorIsUsable(const AimBufferDesc* d)
{
    return d->size >= static_cast<int32_t>(sizeof(AimBufferDesc)) &&
           (d->bitsPerSample == 8 || d->bitsPerSample == 16 || d->bitsPerSample == 32) &&
           (d->channels == 1 || d->channels == 2) && d->sampleRate > 0;
}

AimCBuffer* ServerBufferOf(AimSession* session, AIMAudioBuffer* buffer)
{
    if (!session || !buffer || !session->GetClient())
        return nullptr;
    AimCBuffer* b = buffer->GetServerBuffer();
    return b && b->GetSession() == session->GetClient()->GetServerSession() ? b : nullptr;
}

}  // namespace

void AIMClient::Bind(AimCSession* session, VosContext* context)
{
    m_session = session;
    m_context = context;
    // Without an application context the client reads the server's own words.
    m_record = VosBindSharedRecord(context, session->GetRecordName(), m_recordName, sizeof m_recordName,
                                   session->GetRecord());
}

AIMAudioBuffer::~AIMAudioBuffer()
{
    if (m_buffer)
        m_buffer->SetClient(nullptr);
}

void AIMAudioBuffer::Bind(AimCBuffer* buffer, AIMClient* client, VosContext* context, int32_t tag)
{
    m_buffer = buffer;
    m_client = client;
    m_tag = tag;
    m_record = VosBindSharedRecord(context, buffer->GetRecordName(), m_recordName, sizeof m_recordName,
                                   buffer->GetRecord());
    buffer->SetClient(this);
}

// ---------------------------------------------------------------------------

AimSession::AimSession(AimServer* server) : m_server(server) {}

AimSession::~AimSession()
{
    Close();
}

bool AimSession::Init()
{
    if (!KxBase::Init() || !m_server)
        return false;
    bool ok = false;
    {
        MyAimBufferGuardLockScoped guard(m_server);
        m_client = new (std::nothrow) AIMClient();
        if (m_client)
        {
            const int32_t* aim = m_server->GetAimRecord();
            const int32_t number = aim ? aim[aim_record::kSessionNumber] : 0;
            AimCSession* session = new (std::nothrow) AimCSession(m_server, number);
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

int32_t AimSession::Close()
{
    if (!m_server)
        return -999;
    MyAimBufferGuardLockScoped guard(m_server);
    if (!m_client || DeliveryRunning(m_server))
        return -999;
    delete m_client->GetServerSession();
    delete m_client;
    m_client = nullptr;
    return 0;
}

AomDeviceFormat* AimSession::GetFormats(int32_t* count)
{
    if (count)
        *count = 0;
    auto* block = static_cast<AomDeviceFormat*>(KxMalloc(sizeof(AomDeviceFormat)));
    if (!block)
        return nullptr;
    *block = AomDeviceFormat{};
    {
        MyAimBufferGuardLockScoped guard(m_server);
        if (DsidDevice* device = m_server ? m_server->GetDevice() : nullptr)
        {
            const DsidDeviceFormat& f = device->GetFormat();
            block->bitsPerSample = f.bitsPerSample;
            block->sampleRate = f.sampleRate;
            block->channels = f.channels;
            block->reserved = f.reserved1;
            block->framesPerBlock = f.framesPerBlock;
            block->bytesPerFrame = f.bytesPerFrame;
            block->bytesPerBlock = f.bytesPerBlock;
        }
    }
    if (count)
        *count = 1;
    return block;
}

// ---------------------------------------------------------------------------
// Client API

intptr_t AimClientCreateBuffer(AimSession* session, AimBufferDesc* descriptor)
{
    if (!session || !descriptor)
        return -999;
    MyAimBufferGuardLockScoped guard(session->GetServer());
    AIMClient* client = session->GetClient();
    if (!client || !DescriptorIsUsable(descriptor))
        return -999;
    AIMAudioBuffer* buffer = new (std::nothrow) AIMAudioBuffer();
    if (!buffer)
        return -998;
    AimCBuffer* serverBuffer = nullptr;
    const int32_t result = client->GetServerSession()->CreateBuffer(descriptor, &serverBuffer);
    if (result != 0)
    {
        delete buffer;
        return result;
    }
    buffer->Bind(serverBuffer, client, session->GetServer()->GetContext(), descriptor->tag);
    return reinterpret_cast<intptr_t>(buffer);
}

int32_t AimClientStartBuffer(AimSession* session, AIMAudioBuffer* buffer)
{
    if (!session || !buffer)
        return -999;
    MyAimBufferGuardLockScoped guard(session->GetServer());
    AimCBuffer* b = ServerBufferOf(session, buffer);
    if (!b)
        return -999;
    if (int32_t* words = b->GetRecord())
        words[aim_record::kStarted] = 1;
    b->SetActive(true);
    if (DsidDevice* device = session->GetServer()->GetDevice())
        device->Start();
    return 0;
}

int32_t AimClientStopBuffer(AimSession* session, AIMAudioBuffer* buffer)
{
    if (!session || !buffer)
        return -999;
    MyAimBufferGuardLockScoped guard(session->GetServer());
    AimCBuffer* b = ServerBufferOf(session, buffer);
    if (!b)
        return -999;
    session->GetClient()->GetServerSession()->StopBuffer(b);
    return 0;
}

int32_t AimClientDestroyBuffer(AimSession* session, AIMAudioBuffer* buffer)
{
    if (!buffer)
        return -999;
    int32_t result = -999;
    if (session)
    {
        MyAimBufferGuardLockScoped guard(session->GetServer());
        if (DeliveryRunning(session->GetServer()))
            return -999;  // the delivery is walking these buffers
        if (AIMClient* client = session->GetClient())
        {
            if (AimCBuffer* b = buffer->GetServerBuffer())
                client->GetServerSession()->DestroyBuffer(b);
            result = 0;
        }
        delete buffer;
    }
    else
    {
        delete buffer;
    }
    return result;
}

int32_t AimClientSetEffect(AimSession* session, AIMAudioBuffer* buffer, VosFxP* unit, int32_t mode)
{
    if (!session || !buffer)
        return -999;
    MyAimBufferGuardLockScoped guard(session->GetServer());
    AimCBuffer* b = ServerBufferOf(session, buffer);
    if (!b)
        return -999;
    return b->SetEffect(unit, mode) ? 0 : -998;
}
