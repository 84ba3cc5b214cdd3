/*
 * Answers the default audio settings from one process-wide function pointer or, while that is
 * null, from built-in numbers, and stores the callbacks that a concrete device calls.
 */
#include "sound/KxDeviceAudio.h"

#include <atomic>

#include "sound/KxAudioDeviceSetUp.h"

namespace {
std::atomic<KxDefaultAudioSettingsFunction> g_defaultsFunction{nullptr};
}

void KxSetDefaultAudioSettingsFunction(KxDefaultAudioSettingsFunction function)
{
    g_defaultsFunction.store(function);
}

void KxGetDefaultAudioSettings(int32_t* outputRate, int32_t* outputChannels, int32_t* inputRate,
                               int32_t* inputChannels, int32_t* framesPerBlock, int32_t* blockCount)
{
    // Loaded once into a local, so the null test and the call see the same pointer even if another
    // thread replaces it in between.
    if (KxDefaultAudioSettingsFunction function = g_defaultsFunction.load())
    {
        function(outputRate, outputChannels, inputRate, inputChannels, framesPerBlock, blockCount);
        return;
    }
    if (outputRate) *outputRate = 44100;
    if (outputChannels) *outputChannels = 2;
    if (inputRate) *inputRate = 44100;
    if (inputChannels) *inputChannels = 2;
    if (framesPerBlock) *framesPerBlock = 1024;
    if (blockCount) *blockCount = 4;
}

void KxDeviceAudio::SetOutputCallbacks(void* context, KxAudioOpenedCallback opened, KxAudioRenderCallback render)
{
    // Three plain stores without a lock, so they belong before the start that lets another thread
    // read them.
    m_outputContext = context;
    m_outputOpened = opened;
    m_render = render;
}

void KxDeviceAudio::SetInputCallbacks(void* context, KxAudioOpenedCallback opened, KxAudioCaptureCallback capture)
{
    m_inputContext = context;
    m_inputOpened = opened;
    m_capture = capture;
}
