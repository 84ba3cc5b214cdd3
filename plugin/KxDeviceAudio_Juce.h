#pragma once
// KxDeviceAudio_Juce: the plug-in build's own audio device over JUCE's audio
// device manager (ALSA), made by the sound-system context when no device was
// installed (a plug-in instance always installs its host-driven device; this
// one serves anything else in the deliverable that asks for a device). It
// keeps a ring of rendered output blocks: each device callback plays the
// oldest and re-renders the one it played, so output runs a ring's length
// ahead. Captured input is collected into a ring of blocks and handed on one
// block per callback. Starting a direction stops every other listed device of
// the process (the context's device list).
//
// Threads: Start, Stop, Open and Close on the user-interface thread, never
// under the sound lock (the output server stops platform output outside it,
// and closing waits for a running callback, which takes that lock); the
// callback on JUCE's device thread. Open and Close allocate. Under
// GEMVANE_AUDIO=offline or null no JUCE device is opened: the device stays
// silent, but its callback can still be driven by hand.
#include <cstdint>
#include <memory>
#include <vector>

#include <juce_audio_devices/juce_audio_devices.h>

#include "base/KxAudioDeviceList.h"
#include "sound/KxDeviceAudio.h"

class KxContext;

class KxDeviceAudio_Juce : public KxDeviceAudio, public IKxListedAudioDevice, public juce::AudioIODeviceCallback
{
public:
    // Stores rate, channels, frames and block count as the defaults the
    // plug-in build's KxGetDefaultAudioSettings answers from then on, then
    // makes the device (null when memory runs out).
    static KxDeviceAudio_Juce* Create(int32_t blockCount, int32_t framesPerBlock, KxContext* context,
                                      int32_t sampleRate, int32_t channels);
    ~KxDeviceAudio_Juce() override;

    bool StartOutput() override;
    void StopOutput() override;
    bool StartInput() override;
    void StopInput() override;
    int32_t GetOutputRate() const override { return m_sampleRate; }
    int32_t GetOutputChannels() const override { return m_channels; }
    bool HasInput() const override { return true; }

    // Opens the JUCE device (when there is a manager), allocates and clears the
    // rings, reports the format to the input then the output client and
    // renders every output block ahead. Allocates.
    void Open();
    void Close();
    bool IsOpen() const { return m_open; }
    juce::AudioDeviceManager* GetDeviceManager() const { return m_manager.get(); }
    int32_t GetStartCount() const { return m_startCount; }
    int32_t GetBlockCount() const { return m_blockCount; }
    int32_t GetFramesPerBlock() const { return m_framesPerBlock; }

    // JUCE device thread.
    void audioDeviceIOCallbackWithContext(const float* const* inputChannelData, int numInputChannels,
                                          float* const* outputChannelData, int numOutputChannels, int numSamples,
                                          const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceAboutToStart(juce::AudioIODevice*) override {}
    void audioDeviceStopped() override {}

private:
    KxDeviceAudio_Juce(KxContext* context, int32_t blockCount, int32_t framesPerBlock, int32_t sampleRate,
                       int32_t channels);
    juce::String ApplySetup();
    void TakeInput(const float* const* input, int channels, int offset, int frames);
    void PlayOutput(float* const* output, int channels, int offset, int frames);
    void RenderPending();

    KxContext* m_context;
    std::unique_ptr<juce::AudioDeviceManager> m_manager;
    int32_t m_sampleRate;
    int32_t m_channels;
    int32_t m_framesPerBlock;
    int32_t m_samplesPerBlock;
    int32_t m_blockCount;
    bool m_open = false;
    bool m_callbackAdded = false;
    std::vector<std::vector<int32_t>> m_outputBlocks;
    std::vector<uint8_t> m_needsRender;
    std::vector<std::vector<int32_t>> m_inputBlocks;
    std::vector<uint8_t> m_inputFull;
    int32_t m_playIndex = 0;
    int32_t m_playOffset = 0;  // frames of the play block already played
    int32_t m_renderIndex = 0;
    int32_t m_inputWriteIndex = 0;
    int32_t m_inputWriteOffset = 0;
    int32_t m_inputDeliverIndex = 0;
    int32_t m_startCount = 0;
};

// The plug-in build's audio set-up: KxGetDefaultAudioSettings answers what
// KxDeviceAudio_Juce::Create stored last (44100, 2, 1024, 6 until then), and
// the sound-system context makes a KxDeviceAudio_Juce when its slot is empty.
// Called once at start-up, before any context asks for a device.
void KxPluginAudioSetUp();
