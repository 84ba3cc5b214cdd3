#pragma once
// KxDeviceAudio_Juce_Plugin: the audio device of the plug-in, driven by the
// host. It runs no thread: once per host block Render moves the host's input
// into 1024-frame 8.24 engine blocks for the input client and pulls as many
// engine blocks from the output client (the output server's mixing device)
// as the host block needs, carrying a partly used block over to the next
// call. When the host runs at another rate than the engine was made with,
// both directions are converted by linear interpolation, block by block, with
// the exact ratio of the rates: an engine block becomes the whole number of
// host frames that keeps the host's count of frames within one frame of
// blocks x 1024 x host rate / engine rate (1114 or 1115 host frames per
// engine block from 44.1 to 48 kHz), the fraction carried to the next block,
// so that host time and engine time never drift apart. The engine's own rate
// never changes.
//
// Threads: Render, Open and Close on the host's audio thread inside the
// processor's lock (the clients take the sound lock themselves); SetHostRate
// from the host's prepare call, which never overlaps processing. Blocks are
// allocated at creation and conversion buffers in SetHostRate, so Open,
// Close and Render allocate nothing.
#include <cstdint>
#include <vector>

#include "sound/KxDeviceAudio.h"

class KxContext;

namespace juce {
template <typename Type>
class AudioBuffer;
}

class KxDeviceAudio_Juce_Plugin : public KxDeviceAudio
{
public:
    static constexpr int32_t kChannels = 2;
    static constexpr int32_t kFramesPerBlock = 1024;
    static constexpr int32_t kSamplesPerBlock = kChannels * kFramesPerBlock;

    // A closed device without converters at the engine's rate; null when
    // memory runs out. Allocates: set-up only.
    static KxDeviceAudio_Juce_Plugin* Create(KxContext* context, int32_t sampleRate);
    ~KxDeviceAudio_Juce_Plugin() override;

    // Starts and stops only count: the processor opens and closes the device.
    bool StartOutput() override;
    void StopOutput() override;
    bool StartInput() override;
    void StopInput() override;
    int32_t GetOutputRate() const override { return m_sampleRate; }
    int32_t GetOutputChannels() const override { return kChannels; }
    bool HasInput() const override { return true; }

    // Resets the context's MIDI clock and switches its queue off, empties both
    // blocks and the carry-over, and reports the block format to the input,
    // then the output client. Allocates nothing.
    void Open();
    // Stops rendering and capture; empties the context's MIDI queue.
    void Close();
    bool IsOpen() const { return m_open; }

    // The host's rate: equal to the engine's removes conversion, any other
    // converts both directions. Allocates: not while rendering.
    void SetHostRate(int32_t hostRate);

    // One host block: channels [numIn, numOut) are cleared; the first two
    // input channels feed the input client, the first two output channels
    // receive the engine's output (a mono host gets the left channel).
    // A closed device leaves the host's channels as they are.
    void Render(juce::AudioBuffer<float>& buffer, int numInputChannels, int numOutputChannels);
    // The same over bare channel pointers (`frames` frames each).
    void Render(float* const* channels, int channelCount, int frames, int numInputChannels,
                int numOutputChannels);

    // Drops what is left of the engine block rendered last (the host jumped:
    // it was made for the place the host left), so that the next Render
    // renders a new one from its first frame. Returns the host frames dropped.
    int32_t DropOutputLeft();

    int32_t GetStartCount() const { return m_startCount; }
    bool HasOutputConverter() const { return m_converting; }
    bool HasInputConverter() const { return m_converting; }
    // Host-rate frames of the current engine block in each direction (1024 unconverted).
    int32_t GetOutputConvFrames() const { return m_converting ? m_outputConvFrames : kFramesPerBlock; }
    int32_t GetInputConvFrames() const { return m_converting ? m_inputConvFrames : kFramesPerBlock; }
    int32_t GetHostRate() const { return m_hostRate; }
    int32_t GetOutputFramesLeft() const { return m_outputFramesLeft; }
    // While the output client renders an engine block inside Render: the host
    // frame of the current host block at which that block's first frame
    // plays, and host frames per engine frame. Audio thread.
    int32_t GetRenderingBlockHostFrame() const { return m_renderingBlockHostFrame; }
    double GetHostFramesPerEngineFrame() const
    {
        return m_converting ? static_cast<double>(m_outputConvFrames) / kFramesPerBlock : 1.0;
    }

    // A host sample in 8.24, truncated toward zero; beyond the 8.24 range
    // (about +-128.0) it is held at the limit, NaN gives 0.
    static int32_t HostToFixed(float sample);

private:
    KxDeviceAudio_Juce_Plugin(KxContext* context, int32_t sampleRate);
    void DeleteConverters();
    // Host frames of the next engine block: the running remainder of
    // blocks x 1024 x host rate over the engine rate carries the fraction.
    int32_t NextHostFrames(int64_t& remainder) const;
    void DeliverInputBlock();
    void RenderOutputBlock();

    KxContext* m_context;
    int32_t m_sampleRate;
    bool m_open = false;
    std::vector<int32_t> m_outputBlock;
    std::vector<int32_t> m_inputBlock;
    int32_t m_outputFramesLeft = 0;
    int32_t m_outputReadPos = 0;
    int32_t m_renderingBlockHostFrame = 0;
    int32_t m_inputFramesFree = kFramesPerBlock;
    int32_t m_inputWritePos = 0;
    int32_t m_startCount = 0;
    bool m_converting = false;
    int32_t m_hostRate = 0;
    std::vector<int32_t> m_outputConvBuffer;
    std::vector<int32_t> m_inputConvBuffer;
    int32_t m_outputConvFrames = 0;
    int32_t m_inputConvFrames = 0;
    int64_t m_outputRemainder = 0;
    int64_t m_inputRemainder = 0;
    int32_t m_outputCarry[kChannels] = {0, 0};  // the last engine frame, for the next block's start
    int32_t m_inputCarry[kChannels] = {0, 0};
};
