#include "mixer_dialogs/recording/BrevlinMixdownOffline.h"

#include "mixer/app/BrevlinMixerState.h"
#include "sound/KxDeviceAudio.h"
#include "sound/graph/VosFxP.h"

void MixdownOfflineAttach(BrevlinMixerState& state, VosFxP* client)
{
    state.offlineDevice.client = client;
}

int32_t MixdownOfflineStart(BrevlinMixerState& state)
{
    BrevlinOfflineDevice& device = state.offlineDevice;
    if (!device.client) return -999;
    // 1-3.
    device.format = BrevlinBlockFormat();
    device.format.size = static_cast<int32_t>(sizeof(BrevlinBlockFormat));
    device.format.rate = state.outputRate;
    device.format.channels = state.outputChannels == 1 ? 1 : 2;
    int32_t frames = 0;
    KxGetDefaultAudioSettings(nullptr, nullptr, nullptr, nullptr, &frames, nullptr);
    device.format.frames = frames > 0 ? frames : 1024;
    device.format.samples = device.format.frames * device.format.channels;
    device.format.bytes = device.format.samples * 4;
    // 4.
    const VosFxFormat format{static_cast<int32_t>(sizeof(VosFxFormat)), device.format.rate, device.format.channels,
                             device.format.frames, device.format.samples, device.format.bytes};
    device.client->SetFormat(&format);
    device.prepared = true;
    return 0;
}

void MixdownOfflineInstall(BrevlinMixerState& state)
{
    state.offlineDevice = BrevlinOfflineDevice();
    state.offlineDevice.attach = &MixdownOfflineAttach;
    state.offlineDevice.start = &MixdownOfflineStart;
}
