#include "sound/input/AimServer.h"

#include <new>

#include "sound/KxDeviceAudio.h"
#include "sound/VosContext.h"
#include "sound/input/AimCBuffer.h"
#include "sound/input/AimSession.h"
#include "sound/input/DsidDevice.h"

AimServer::AimServer(VosContext* context) : m_context(context), m_groups(this) {}

AimServer::~AimServer()
{
    StopDevice();
    m_aim.Release();
}

bool AimServer::Init()
{
    if (!KxBase::Init())
        return false;
    if (m_aim.PublishReplacing(m_context, "AIM", aim_record::kServerWords))
    {
        int32_t* words = m_aim.Words();
        words[aim_record::kSessionNumber] = 0;
        words[aim_record::kServerWord22] = 127;
    }
    StartDevice();
    return true;
}

bool AimServer::StartDevice()
{
    if (!m_device)
        m_device = new (std::nothrow) DsidDevice(this);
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
    // Unattached, the device keeps a geometry so buffers can be made; it never captures.
    m_device->Configure(rate, channels, frames);
    return platform != nullptr;
}

void AimServer::StopDevice()
{
    if (!m_device)
        return;
    m_device->Detach();  // no capture can run after this
    m_groups.DeleteAll();
    delete m_device;
    m_device = nullptr;
}

int32_t AimServer::CreateBuffer(AimCSession* session, AimBufferDesc* descriptor, AimCBuffer** out)
{
    int32_t result = 0;
    SampleRateConversionGroup* group = m_groups.FindOrCreate(descriptor->sampleRate, &result);
    if (!group)
        return result;
    AimCBuffer* buffer = new (std::nothrow) AimCBuffer(this, session, descriptor, m_device, group);
    if (!buffer || buffer->GetResult() != 0)
    {
        if (buffer && buffer->GetGroup())
        {
            m_groups.RemoveBuffer(buffer);  // deletes the group when it empties
            delete buffer;
        }
        else
        {
            delete buffer;
            if (group->Buffers().Count() == 0 && m_device->Groups().Remove(group))
                delete group;
        }
        return -998;
    }
    *out = buffer;
    return 0;
}

int32_t AimServer::NextRecordNumber()
{
    m_nextNumber = m_nextNumber >= 0x7FFFFFFFu ? 1u : m_nextNumber + 1u;
    return static_cast<int32_t>(m_nextNumber);
}

// ---------------------------------------------------------------------------

MyAimBufferGuardLockScoped::MyAimBufferGuardLockScoped(AimServer* server) : m_server(server)
{
    if (m_server)
        m_server->GetContext()->Lock();
}

MyAimBufferGuardLockScoped::~MyAimBufferGuardLockScoped()
{
    if (!m_server)
        return;
    if (DsidDevice* device = m_server->GetDevice())
        device->UnlockAfterClientCall(m_server->GetContext());
    else
        m_server->GetContext()->Unlock();
}

// ---------------------------------------------------------------------------

AimSession* VosContext::CreateAudioInputSession()
{
    if (!m_inputServer)
    {
        AimServer* server = new (std::nothrow) AimServer(this);
        if (!server)
            return nullptr;
        if (!server->Init())
        {
            delete server;
            return nullptr;
        }
        m_inputServer = server;
    }
    AimSession* session = new (std::nothrow) AimSession(static_cast<AimServer*>(m_inputServer));
    if (!session)
        return nullptr;
    if (!session->Init())
    {
        delete session;
        return nullptr;
    }
    return session;
}
