/*
 * Renders a mixdown by pulling blocks from the engine's output client in a loop, with no audio
 * output setting the pace. The engine reaches the loop's side through two hooks in the mixer
 * state: one hands over the client, the other gives that client its block format and marks the
 * device prepared. BrevlinRenderMixdown borrows the engine and the caller's record while it runs,
 * and restores both at its end. It has no early return, and a new one would have to restore them
 * too.
 */
#include "mixer_dialogs/recording/BrevlinMixdownOffline.h"

#include <vector>

#include "mixer/app/BrevlinMixerState.h"
#include "mixer/app/BrevlinSettingsRecords.h"
#include "mixer/app/VosAppBrevlin.h"
#include "sound/KxDeviceAudio.h"
#include "sound/graph/VosFxP.h"
#include "sound/modules/VosMomP.h"
#include "sound/modules/VosMomTypes.h"

void MixdownOfflineAttach(BrevlinMixerState& state, VosFxP* client)
{
    state.offlineDevice.client = client;
}

int32_t MixdownOfflineStart(BrevlinMixerState& state)
{
    BrevlinOfflineDevice& device = state.offlineDevice;
    // The client must have been attached before the start; without one there is nothing to give a
    // format to.
    if (!device.client) return -999;
    // 1-3.
    device.format = BrevlinBlockFormat();
    device.format.size = static_cast<int32_t>(sizeof(BrevlinBlockFormat));
    device.format.rate = state.outputRate;
    // Anything but mono is rendered as stereo, so 6 output channels also give 2.
    device.format.channels = state.outputChannels == 1 ? 1 : 2;
    int32_t frames = 0;
    KxGetDefaultAudioSettings(nullptr, nullptr, nullptr, nullptr, &frames, nullptr);
    device.format.frames = frames > 0 ? frames : 1024;
    device.format.samples = device.format.frames * device.format.channels;
    // Four bytes per sample match the int32_t buffer of the render loop: 1024 frames in stereo are
    // 2048 samples and 8192 bytes.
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
    // The reset comes first, as it would wipe the hooks if it followed them.
    state.offlineDevice = BrevlinOfflineDevice();
    state.offlineDevice.attach = &MixdownOfflineAttach;
    state.offlineDevice.start = &MixdownOfflineStart;
}

int64_t BrevlinRenderMixdown(VosAppBrevlin& app, BrevlinMixdownRecordValues& v)
{
    BrevlinMixerState& s = app.GetMixerState();
    BrevlinOfflineDevice& device = s.offlineDevice;
    int64_t blocks = 0;
    // 2. The cells load again for the mixdown's format: a file gone or
    // damaged since it was read is named once, by the recording's start.
    app.StopPlayback(false);
    app.QuietContentAlerts(true);
    MixdownOfflineInstall(s);
    // The hooks are in place before the flag goes up, because the flag is what makes the engine
    // use them.
    s.offlineRender = true;
    // 3.
    const int32_t bars = v.numberbars2;
    const int32_t rate = s.outputRate;
    const int32_t channels = s.outputChannels;
    const int32_t formatRate = v.format.frequency;
    const int32_t formatChannels = v.format.channels;
    // 4. The switch starts and stops the engine once: only the recording's start prepares.
    v.format.frequency = v.mixdownFrequency;
    v.format.channels = v.mixdownChannels;
    app.SetAudioFormat(v.mixdownFrequency, v.mixdownChannels);
    device.prepared = false;
    // 5-6.
    v.numberbars2 = v.mixdownBars;
    app.StartMixdownRecording(v.recmode);
    // If any of these fails, the loop is skipped, the restoring below still runs and the result is
    // 0.
    if (device.prepared && device.client && app.IsMixdownRecording() && device.format.samples > 0)
    {
        // 7.
        std::vector<int32_t> block(static_cast<size_t>(device.format.samples));
        VosMomConfig config{};
        config.size = static_cast<int32_t>(sizeof config);
        config.mode = 1;
        config.context = s.vos;
        // May be null; the render then goes on and the blocks' output events are not sent.
        VosMomP* module = VosMomP::CreateAndOpen(s.vos, &config);
        // 8-11.
        for (;;)
        {
            VosFxBlockInfo info{};
            info.size = static_cast<int32_t>(sizeof info);
            device.client->Process(block.data(), &info);
            ++blocks;
            if (info.outputEvents)
            {
                if (module) module->SendEventList(info.outputEvents);
                info.outputEvents = nullptr;
            }
            app.WriteRecordedChunks();
            // A failed write (a full disk, a size limit) ends the render at once.
            if (s.bytesLeftToRecord.load() <= 0 || app.IsMixdownFull() || app.HasMixdownWriteFailed()) break;
        }
        if (module) module->Release();
    }
    // 12.
    app.StopMixdownRecording();
    app.StopPlayback(false);
    // The flag and the hooks go before the format is switched back, so that the engine returns to
    // its real output and not to the offline device.
    s.offlineRender = false;
    s.offlineDevice = BrevlinOfflineDevice();
    app.SetAudioFormat(rate, channels);
    app.QuietContentAlerts(false);
    v.numberbars2 = bars;
    v.format.frequency = formatRate;
    v.format.channels = formatChannels;
    return blocks;
}
