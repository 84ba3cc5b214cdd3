#include "sound/output/AomServer.h"

#include <new>

#include "sound/KxDeviceAudio.h"
#include "sound/VosContext.h"
#include "sound/output/AomCBuffer.h"
#include "sound/output/AomSession.h"
#include "sound/output/DsfxDevice.h"

AomServer::AomServer(VosContext* context) : m_context(context), m_groups(this) {}

AomServer::~AomServer()
{
    StopDevice();
    m_aom.Release();
}

bool AomServer::Init()
{
    if (!KxBase::Init())
        return false;
    if (m_aom.PublishReplacing(m_context, "AOM", aom_record::kServerWords))
    {
        int32_t* words = m_aom.Words();
        words[aom_record::kSessionNumber] = 0;
        words[aom_record::kMasterVolumeRequested] = 127;
        words[aom_record::kMasterVolumeApplied] = 127;
    }
    StartDevice();  // without a platform device nothing sounds, but clients still work
    return true;
}

bool AomServer::StartDevice()
{
    if (!m_device)
        m_device = new (std::nothrow) DsfxDevice(this);
    if (!m_device)
        return false;
    int32_t rate = 44100, channels = 2, frames = 1024;
    KxGetDefaultAudioSettings(&rate, &channels, nullptr, nullptr, &frames, nullptr);
    if (m_context->GetAudioBlockFrames() > 0)
        frames = m_context->GetAudioBlockFrames();
    KxDeviceAudio* platform = m_context->GetAudioDevice();
    if (platform)
    {
        m_device->Attach(platform);
        rate = platform->GetOutputRate();
        channels = platform->GetOutputChannels();
    }
    // Unattached, the device keeps the default geometry so that buffers can
    // still be made; it just never plays.
    m_device->Configure(rate, channels, frames);
    return platform != nullptr;
}

void AomServer::StopDevice()
{
    if (!m_device)
        return;
    m_device->Detach();  // no render can run after this
    m_groups.DeleteAll();
    delete m_device;
    m_device = nullptr;
}

int32_t AomServer::CreateBuffer(AomCSession* session, AomBufferDesc* descriptor, AomCBuffer** out)
{
    int32_t result = 0;
    AomSrcg* group = m_groups.FindOrCreate(descriptor->sampleRate, &result);
    if (!group)
        return result;
    AomCBuffer* buffer = new (std::nothrow) AomCBuffer(this, session, descriptor, m_device, group);
    if (!buffer || buffer->GetResult() != 0)
    {
        delete buffer;
        if (group->Buffers().Count() == 0)
        {
            m_device->Groups().Remove(group);
            delete group;
        }
        return -998;
    }
    *out = buffer;
    return 0;
}

int32_t AomServer::NextRecordNumber()
{
    m_nextNumber = m_nextNumber >= 0x7FFFFFFFu ? 1u : m_nextNumber + 1u;
    return static_cast<int32_t>(m_nextNumber);
}

// ---------------------------------------------------------------------------

MyAomBufferGuardLockScoped::MyAomBufferGuardLockScoped(AomServer* server) : m_server(server)
{
    if (m_server)
        m_server->GetContext()->Lock();
}

MyAomBufferGuardLockScoped::~MyAomBufferGuardLockScoped()
{
    if (!m_server)
        return;
    if (DsfxDevice* device = m_server->GetDevice())
        device->UnlockAfterClientCall(m_server->GetContext());
    else
        m_server->GetContext()->Unlock();
}

// ---------------------------------------------------------------------------

AomSession* VosContext::CreateAudioOutputSession()
{
    if (!m_outputServer)
    {
        AomServer* server = new (std::nothrow) AomServer(this);
        if (!server)
            return nullptr;
        if (!server->Init())
        {
            delete server;
            return nullptr;
        }
        m_outputServer = server;
    }
    AomSession* session = new (std::nothrow) AomSession(static_cast<AomServer*>(m_outputServer));
    if (!session)
        return nullptr;
    if (!session->Init())
    {
        delete session;
        return nullptr;
    }
    return session;
}
