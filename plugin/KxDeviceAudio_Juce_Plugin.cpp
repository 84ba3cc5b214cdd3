#include "plugin/KxDeviceAudio_Juce_Plugin.h"

#include <algorithm>
#include <cmath>
#include <new>

#include <juce_audio_basics/juce_audio_basics.h>

#include "base/KxAudioDeviceList.h"
#include "base/KxContext.h"
#include "sound/dsp/KxDspLibSrconv.h"

namespace {

constexpr float kDeviceAudioJucePluginFixedToFloat = 5.9604645e-08f;  // 2^-24

// The first `wanted` present channels of `channels`, in order (null ones skipped).
int PresentChannels(float* const* channels, int channelCount, int wanted, float** out)
{
    int found = 0;
    for (int c = 0; c < std::min({2, wanted, channelCount}); ++c)
        if (channels[c])
            out[found++] = channels[c];
    return found;
}

}  // namespace

int32_t KxDeviceAudio_Juce_Plugin::HostToFixed(float sample)
{
    const double v = static_cast<double>(sample) * 16777216.0;
    if (!(v == v))
        return 0;
    if (v >= 2147483647.0)
        return 2147483647;
    if (v <= -2147483648.0)
        return -2147483647 - 1;
    return static_cast<int32_t>(v);
}

KxDeviceAudio_Juce_Plugin* KxDeviceAudio_Juce_Plugin::Create(KxContext* context, int32_t sampleRate)
{
    try
    {
        return new KxDeviceAudio_Juce_Plugin(context, sampleRate);
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

KxDeviceAudio_Juce_Plugin::KxDeviceAudio_Juce_Plugin(KxContext* context, int32_t sampleRate)
    : m_context(context), m_sampleRate(sampleRate), m_outputBlock(kSamplesPerBlock, 0), m_inputBlock(kSamplesPerBlock, 0)
{
}

KxDeviceAudio_Juce_Plugin::~KxDeviceAudio_Juce_Plugin()
{
    Close();
    DeleteConverters();
}

bool KxDeviceAudio_Juce_Plugin::StartOutput()
{
    ++m_startCount;
    return true;
}

void KxDeviceAudio_Juce_Plugin::StopOutput()
{
    --m_startCount;
}

bool KxDeviceAudio_Juce_Plugin::StartInput()
{
    ++m_startCount;
    return true;
}

void KxDeviceAudio_Juce_Plugin::StopInput()
{
    --m_startCount;
}

void KxDeviceAudio_Juce_Plugin::Open()
{
    Close();
    if (m_context)
    {
        KxClearMidiQueue(m_context);
        m_context->EnableMidiQueue(false);  // the clock moves, but takes no events while the host plays
    }
    std::fill(m_outputBlock.begin(), m_outputBlock.end(), 0);
    std::fill(m_inputBlock.begin(), m_inputBlock.end(), 0);
    std::fill(m_inputConvBuffer.begin(), m_inputConvBuffer.end(), 0);
    m_outputFramesLeft = 0;
    m_outputReadPos = 0;
    m_inputWritePos = 0;
    m_inputFramesFree = m_inputConverter ? m_inputConvFrames : kFramesPerBlock;
    m_open = true;

    const KxDeviceAudioFormat format{static_cast<int32_t>(sizeof(KxDeviceAudioFormat)), m_sampleRate, kChannels,
                                     kFramesPerBlock, kSamplesPerBlock, kSamplesPerBlock * 4};
    if (m_inputOpened)
        m_inputOpened(m_inputContext, &format);
    if (m_outputOpened)
        m_outputOpened(m_outputContext, &format);
}

void KxDeviceAudio_Juce_Plugin::Close()
{
    m_open = false;
    if (m_context)
        KxClearMidiQueue(m_context);
}

void KxDeviceAudio_Juce_Plugin::DeleteConverters()
{
    if (m_outputConverter)
        m_outputConverter->Release();
    if (m_inputConverter)
        m_inputConverter->Release();
    m_outputConverter = m_inputConverter = nullptr;
    std::vector<int32_t>().swap(m_outputConvBuffer);
    std::vector<int32_t>().swap(m_inputConvBuffer);
    m_outputConvFrames = m_inputConvFrames = 0;
}

void KxDeviceAudio_Juce_Plugin::SetHostRate(int32_t hostRate)
{
    DeleteConverters();
    // Carry-over made at the old rate does not fit the new one.
    m_outputFramesLeft = 0;
    m_outputReadPos = 0;
    m_inputWritePos = 0;
    m_inputFramesFree = kFramesPerBlock;
    if (hostRate == m_sampleRate)
        return;

    KxSrconvFormat out{};
    out.channels = kChannels;
    out.inputRate = m_sampleRate;
    out.inputFrames = kFramesPerBlock;
    out.outputRate = hostRate;
    m_outputConverter = KxDspLibSrconv::Create(&out);
    if (m_outputConverter)
    {
        m_outputConvFrames = out.outputFrames;
        try
        {
            m_outputConvBuffer.assign(static_cast<size_t>(kChannels) * m_outputConvFrames, 0);
        }
        catch (const std::bad_alloc&)
        {
            m_outputConverter->Release();
            m_outputConverter = nullptr;
        }
    }

    KxSrconvFormat in{};
    in.channels = kChannels;
    in.inputRate = hostRate;
    in.outputRate = m_sampleRate;
    in.outputFrames = kFramesPerBlock;
    m_inputConverter = KxDspLibSrconv::Create(&in);
    if (m_inputConverter)
    {
        m_inputConvFrames = in.inputFrames;
        try
        {
            m_inputConvBuffer.assign(static_cast<size_t>(kChannels) * m_inputConvFrames, 0);
            m_inputFramesFree = m_inputConvFrames;
        }
        catch (const std::bad_alloc&)
        {
            m_inputConverter->Release();
            m_inputConverter = nullptr;
        }
    }
}

void KxDeviceAudio_Juce_Plugin::DeliverInputBlock()
{
    if (m_inputConverter)
        m_inputConverter->Convert(m_inputConvBuffer.data(), m_inputBlock.data(), 1);
    if (m_capture)
        m_capture(m_inputContext, m_inputBlock.data(), &m_inputStatus, 0);
    m_inputFramesFree = m_inputConverter ? m_inputConvFrames : kFramesPerBlock;
    m_inputWritePos = 0;
}

void KxDeviceAudio_Juce_Plugin::RenderOutputBlock()
{
    // A client that writes nothing (stopped, or between documents) gives
    // silence, never the previous block again.
    std::fill(m_outputBlock.begin(), m_outputBlock.end(), 0);
    if (m_render)
        m_render(m_outputContext, m_outputBlock.data(), &m_outputStatus);
    if (m_outputConverter)
    {
        m_outputConverter->Convert(m_outputBlock.data(), m_outputConvBuffer.data(), 1);
        m_outputFramesLeft = m_outputConvFrames;
    }
    else
        m_outputFramesLeft = kFramesPerBlock;
    m_outputReadPos = 0;
}

void KxDeviceAudio_Juce_Plugin::Render(juce::AudioBuffer<float>& buffer, int numInputChannels, int numOutputChannels)
{
    Render(buffer.getArrayOfWritePointers(), buffer.getNumChannels(), buffer.getNumSamples(), numInputChannels,
           numOutputChannels);
}

void KxDeviceAudio_Juce_Plugin::Render(float* const* channels, int channelCount, int frames, int numInputChannels,
                                       int numOutputChannels)
{
    if (!channels || frames <= 0)
        return;
    numInputChannels = std::clamp(numInputChannels, 0, channelCount);
    numOutputChannels = std::clamp(numOutputChannels, 0, channelCount);
    for (int c = numInputChannels; c < numOutputChannels; ++c)
        if (channels[c])
            std::fill(channels[c], channels[c] + frames, 0.0f);
    if (!m_open)
        return;

    // Input: host frames collect into the current block (at the host rate when converting).
    float* in[2] = {nullptr, nullptr};
    const int inCount = PresentChannels(channels, channelCount, numInputChannels, in);
    if (inCount > 0)
    {
        const int32_t target = m_inputConverter ? m_inputConvFrames : kFramesPerBlock;
        int32_t* destination = m_inputConverter ? m_inputConvBuffer.data() : m_inputBlock.data();
        int position = 0;
        while (position < frames)
        {
            if (m_inputWritePos >= target)
                DeliverInputBlock();
            const int k = std::min<int>(m_inputFramesFree, frames - position);
            for (int c = 0; c < inCount; ++c)
            {
                const float* source = in[c] + position;
                int32_t* d = destination + static_cast<size_t>(m_inputWritePos) * kChannels + c;
                for (int f = 0; f < k; ++f)
                    d[f * kChannels] = HostToFixed(source[f]);
            }
            position += k;
            m_inputFramesFree -= k;
            m_inputWritePos += k;
        }
        if (m_inputWritePos >= target)
            DeliverInputBlock();
    }

    // Output: engine blocks are rendered on demand; the rest carries over.
    float* out[2] = {nullptr, nullptr};
    const int outCount = PresentChannels(channels, channelCount, numOutputChannels, out);
    int position = 0;
    while (position < frames)
    {
        if (m_outputFramesLeft == 0)
        {
            m_renderingBlockHostFrame = position;
            RenderOutputBlock();
        }
        const int k = std::min<int>(m_outputFramesLeft, frames - position);
        const int32_t* source = m_outputConverter ? m_outputConvBuffer.data() : m_outputBlock.data();
        for (int c = 0; c < outCount; ++c)
        {
            const int32_t* s = source + static_cast<size_t>(m_outputReadPos) * kChannels + c;
            float* d = out[c] + position;
            for (int f = 0; f < k; ++f)
                d[f] = static_cast<float>(s[f * kChannels]) * kDeviceAudioJucePluginFixedToFloat;
        }
        position += k;
        m_outputFramesLeft -= k;
        m_outputReadPos += k;
    }
}
