#pragma once
#include <cstdint>

class KxContext;

// Block format handed to the opened callbacks: record size 24, then rate,
// channels, frames per block, samples per block, bytes per 32-bit block.
struct KxDeviceAudioFormat
{
    int32_t size;
    int32_t sampleRate;
    int32_t channels;
    int32_t framesPerBlock;
    int32_t samplesPerBlock;
    int32_t bytesPerBlock;
};

// Passed to every render and capture call: 64 bytes, first word 64.
struct KxDeviceAudioStatus
{
    int32_t size = 64;
    int32_t reserved[15] = {};
};

using KxAudioOpenedCallback = int32_t (*)(void* context, const KxDeviceAudioFormat* format);
// Fills one block of samples-per-block interleaved 8.24 samples.
using KxAudioRenderCallback = int32_t (*)(void* context, int32_t* block, KxDeviceAudioStatus* status);
// Consumes one captured block; position is the input ring's read position after it.
using KxAudioCaptureCallback = int32_t (*)(void* context, int32_t* block, KxDeviceAudioStatus* status,
                                           int32_t position);

// Defaults of the platform device: 44100 Hz stereo both ways, 1024 frames, 4 blocks.
void KxGetDefaultAudioSettings(int32_t* outputRate, int32_t* outputChannels, int32_t* inputRate,
                               int32_t* inputChannels, int32_t* framesPerBlock, int32_t* blockCount);

// The platform audio device as the sound system sees it: two callback sets
// and start/stop per direction. Callbacks are installed before the first start.
class KxDeviceAudio
{
public:
    KxDeviceAudio() = default;
    virtual ~KxDeviceAudio() = default;
    KxDeviceAudio(const KxDeviceAudio&) = delete;
    KxDeviceAudio& operator=(const KxDeviceAudio&) = delete;

    virtual void SetOutputCallbacks(void* context, KxAudioOpenedCallback opened, KxAudioRenderCallback render);
    virtual void SetInputCallbacks(void* context, KxAudioOpenedCallback opened, KxAudioCaptureCallback capture);
    // User-interface thread. Counted: a second start does nothing.
    virtual bool StartOutput() = 0;
    // Returns when no render callback can run any more. Never call it while
    // holding a lock the render callback takes.
    virtual void StopOutput() = 0;
    virtual bool StartInput() = 0;
    virtual void StopInput() = 0;
    virtual int32_t GetOutputRate() const = 0;
    virtual int32_t GetOutputChannels() const = 0;
    virtual bool HasInput() const = 0;

protected:
    void* m_outputContext = nullptr;
    KxAudioOpenedCallback m_outputOpened = nullptr;
    KxAudioRenderCallback m_render = nullptr;
    void* m_inputContext = nullptr;
    KxAudioOpenedCallback m_inputOpened = nullptr;
    KxAudioCaptureCallback m_capture = nullptr;
    KxDeviceAudioStatus m_outputStatus;
    KxDeviceAudioStatus m_inputStatus;
};
