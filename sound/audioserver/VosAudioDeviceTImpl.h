#pragma once
// Member bodies of VosAudioDeviceT.h. Included only by each side's device
// file, which instantiates the template for its family.
#include "sound/audioserver/VosAudioDeviceT.h"

namespace vos_audio_device {

constexpr int32_t kMaxRate = 1000000;
constexpr int32_t kMaxFrames = 65536;

}  // namespace vos_audio_device

template <class Family>
void VosAudioDeviceT<Family>::AttachPlatform(KxDeviceAudio* platform)
{
    m_platform = platform;
    Family::SetDeviceCallbacks(platform, static_cast<Device*>(this));
    m_run.MarkNotRunning();
}

template <class Family>
void VosAudioDeviceT<Family>::Detach()
{
    if (!m_platform)
        return;
    // Stopping waits for the callback thread; after it no callback can reach us.
    m_run.StopAll(m_platform);
    Family::SetDeviceCallbacks(m_platform, nullptr);
    m_platform = nullptr;
    m_run.Clear();
}

template <class Family>
bool VosAudioDeviceT<Family>::GeometryIsUsable(int32_t rate, int32_t channels, int32_t framesPerBlock,
                                               int32_t maxChannels)
{
    return rate > 0 && rate <= vos_audio_device::kMaxRate && channels >= 1 && channels <= maxChannels &&
           framesPerBlock > 0 && framesPerBlock <= vos_audio_device::kMaxFrames;
}

template <class Family>
bool VosAudioDeviceT<Family>::AnyBufferActive() const
{
    for (CBuffer* b : SListItems<CBuffer>(m_allBuffers))
        if (b->IsActive())
            return true;
    return false;
}

template <class Family>
int32_t VosAudioDeviceT<Family>::OnOpened(void* context, const KxDeviceAudioFormat* format)
{
    if (!context || !format)
        return 0;
    VosAudioDeviceT* self = static_cast<Device*>(context);
    self->m_reportedBlockBytes = format->bytesPerBlock;
    return 0;
}
