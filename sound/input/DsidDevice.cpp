/*
 * Receives captured blocks from the platform and shares them out among the input buffers.
 * Configure settles the block geometry; Capture is the platform's entry point, which takes the
 * context's lock and calls Deliver. Deliver passes the block to each active buffer that has a
 * callback, directly when the formats match and otherwise through the buffer's rate group.
 */
#include "sound/input/DsidDevice.h"

#include "sound/VosContext.h"
#include "sound/audioserver/VosAudioDeviceTImpl.h"
#include "sound/input/AimCBuffer.h"
#include "sound/input/AimServer.h"
#include "sound/input/SampleRateConversionGroup.h"

template class VosAudioDeviceT<AimFamily>;

void AimFamily::SetDeviceCallbacks(KxDeviceAudio* platform, DsidDevice* device)
{
    if (device)
        platform->SetInputCallbacks(device, &DsidDevice::OnOpened, &DsidDevice::Capture);
    else
        platform->SetInputCallbacks(nullptr, nullptr, nullptr);
}

DsidDevice::DsidDevice(AimServer* server) : VosAudioDeviceT<AimFamily>(server, VosDeviceRunState::Direction::Input) {}

DsidDevice::~DsidDevice()
{
    Detach();
}

void DsidDevice::Attach(KxDeviceAudio* platform)
{
    if (!platform)
        return;
    AttachPlatform(platform);
    m_format.bitsPerSample = 32;
    m_format.sampleRate = platform->GetOutputRate();
    m_format.channels = platform->GetOutputChannels();
}

bool DsidDevice::Configure(int32_t rate, int32_t channels, int32_t framesPerBlock)
{
    if (!GeometryIsUsable(rate, channels, framesPerBlock, 2))
        return false;
    m_format.bitsPerSample = 32;
    m_format.sampleRate = rate;
    m_format.channels = channels;
    m_format.framesPerBlock = framesPerBlock;
    m_format.bytesPerFrame = m_format.bitsPerSample / 8 * channels;
    // Two channels and 1024 frames give 32 / 8 x 2 = 8 bytes per frame and 8192 bytes per block.
    m_format.bytesPerBlock = framesPerBlock * m_format.bytesPerFrame;
    return true;
}

int32_t DsidDevice::Capture(void* context, int32_t* block, KxDeviceAudioStatus*, int32_t)
{
    auto* self = static_cast<DsidDevice*>(context);
    if (!self || !block)
        return 0;
    VosContext* sound = self->m_server->GetContext();
    sound->Lock();
    // Tested under the lock: once a stop is pending, a block that still arrives is dropped.
    if (!self->IsStopPending())
        self->Deliver(block);
    sound->Unlock();
    return 0;
}

void DsidDevice::Deliver(const int32_t* block)
{
    if (m_allBuffers.Count() == 0)
        return;
    // A client call made from inside a callback sees this mark through AimFamily::CallbackRunning,
    // so it must stay set until the last buffer is served.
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
            // With 8192-byte blocks, a report of 4096 passes on 4096, while 0 or 10000 passes on
            // 8192.
            b->DeliverDeviceFormat(block, reported);
            continue;
        }
        SampleRateConversionGroup* group = b->GetGroup();
        if (!group)
            continue;
        // The first buffer that needs the group converts the block; later ones in this delivery
        // reuse the result. The marks cleared above make the next block convert afresh.
        if (!group->IsConverted())
            group->Convert(block);
        b->DeliverConverted();
    }
    m_delivering = false;
}
