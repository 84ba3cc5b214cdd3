#include "sound/input/DsidDevice.h"

#include "sound/VosContext.h"
#include "sound/input/AimCBuffer.h"
#include "sound/input/AimServer.h"
#include "sound/input/SampleRateConversionGroup.h"

namespace {

constexpr int32_t kMaxDeviceRate = 1000000;
constexpr int32_t kMaxDeviceFrames = 65536;

}  // namespace

DsidDevice::DsidDevice(AimServer* server) : m_server(server) {}

DsidDevice::~DsidDevice()
{
    Detach();
}

void DsidDevice::Attach(KxDeviceAudio* platform)
{
    if (!platform)
        return;
    m_platform = platform;
    m_platform->SetInputCallbacks(this, &DsidDevice::OnOpened, &DsidDevice::Capture);
    m_format.bitsPerSample = 32;
    m_format.sampleRate = platform->GetOutputRate();
    m_format.channels = platform->GetOutputChannels();
    m_run.MarkNotRunning();
}

void DsidDevice::Detach()
{
    if (!m_platform)
        return;
    // Stopping waits for the capture thread; after it no capture reaches us.
    m_run.StopAll(m_platform);
    m_platform->SetInputCallbacks(nullptr, nullptr, nullptr);
    m_platform = nullptr;
    m_run.Clear();
}

bool DsidDevice::Configure(int32_t rate, int32_t channels, int32_t framesPerBlock)
{
    if (rate <= 0 || rate > kMaxDeviceRate || channels < 1 || channels > 2 || framesPerBlock <= 0 ||
        framesPerBlock > kMaxDeviceFrames)
        return false;
    m_format.bitsPerSample = 32;
    m_format.sampleRate = rate;
    m_format.channels = channels;
    m_format.framesPerBlock = framesPerBlock;
    m_format.bytesPerFrame = m_format.bitsPerSample / 8 * channels;
    m_format.bytesPerBlock = framesPerBlock * m_format.bytesPerFrame;
    return true;
}

void DsidDevice::Start()
{
    m_run.Start(m_platform);
}

void DsidDevice::MarkStopped()
{
    m_run.MarkStopped();
}

bool DsidDevice::TakeStopPending()
{
    return m_run.TakeStopPending();
}

void DsidDevice::StopPlatformInput()
{
    m_run.StopPlatform(m_platform);
}

bool DsidDevice::AnyBufferActive() const
{
    for (AimCBuffer* b : SListItems<AimCBuffer>(m_allBuffers))
        if (b->IsActive())
            return true;
    return false;
}

int32_t DsidDevice::OnOpened(void* context, const KxDeviceAudioFormat* format)
{
    auto* self = static_cast<DsidDevice*>(context);
    if (self && format)
        self->m_reportedBlockBytes = format->bytesPerBlock;
    return 0;
}

int32_t DsidDevice::Capture(void* context, int32_t* block, KxDeviceAudioStatus*, int32_t)
{
    auto* self = static_cast<DsidDevice*>(context);
    if (!self || !block)
        return 0;
    VosContext* sound = self->m_server->GetContext();
    sound->Lock();
    if (!self->IsStopPending())
        self->Deliver(block);
    sound->Unlock();
    return 0;
}

void DsidDevice::Deliver(const int32_t* block)
{
    if (m_allBuffers.Count() == 0)
        return;
    m_delivering = true;
    for (SampleRateConversionGroup* group : SListItems<SampleRateConversionGroup>(m_groups))
        group->ClearConverted();
    // The platform never reports more than one block; a buffer never takes more than its own.
    const int32_t reported = m_reportedBlockBytes > 0 && m_reportedBlockBytes < m_format.bytesPerBlock
                                 ? m_reportedBlockBytes
                                 : m_format.bytesPerBlock;
    for (AimCBuffer* b : SListItems<AimCBuffer>(m_allBuffers))
    {
        if (!b->IsActive() || !b->HasCallback())
            continue;
        if (b->HasDeviceFormat())
        {
            b->DeliverDeviceFormat(block, reported);
            continue;
        }
        SampleRateConversionGroup* group = b->GetGroup();
        if (!group)
            continue;
        if (!group->IsConverted())
            group->Convert(block);
        b->DeliverConverted();
    }
    m_delivering = false;
}
