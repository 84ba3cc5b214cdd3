/*
 * Fits host blocks of arbitrary length to fixed stereo engine blocks in 8.24 fixed point. Render
 * first collects host input and hands on each block as it fills, then plays rendered output,
 * asking for a new engine block whenever the current one is used up. Each direction keeps a frame
 * count and a position between calls, so a host block may end anywhere inside an engine block.
 * With conversion on, the host side of both directions works in separate buffers whose used length
 * varies from block to block.
 */
#include "plugin/KxDeviceAudio_Juce_Plugin.h"

#include <algorithm>
#include <cmath>
#include <new>

#include <juce_audio_basics/juce_audio_basics.h>

#include "base/KxAudioDeviceList.h"
#include "base/KxContext.h"
#include "sound/dsp/VosLinearResample.h"

namespace {

// Undoes the scaling of HostToFixed: 16777216 becomes 1.0 again.
constexpr float kDeviceAudioJucePluginFixedToFloat = 5.9604645e-08f;  // 2^-24

// The first `wanted` present channels of `channels`, in order (null ones skipped).
int PresentChannels(float* const* channels, int channelCount, int wanted, float** out)
{
    int found = 0;
    // The limit of 2 matches the two-slot arrays Render passes in. It counts channels looked at,
    // not channels found: with the first of two null, out[0] is the second and the result is 1.
    for (int c = 0; c < std::min({2, wanted, channelCount}); ++c)
        if (channels[c])
            out[found++] = channels[c];
    return found;
}

}  // namespace

int32_t KxDeviceAudio_Juce_Plugin::HostToFixed(float sample)
{
    const double v = static_cast<double>(sample) * 16777216.0;
    // Only NaN differs from itself. It would fail both range checks below and reach the cast,
    // which is undefined for it.
    if (!(v == v))
        return 0;
    if (v >= 2147483647.0)
        return 2147483647;
    // The limits are tested before the cast because converting an out-of-range double is
    // undefined. The minimum is written as a subtraction since 2147483648 does not fit an int.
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
    : m_context(context), m_sampleRate(sampleRate), m_outputBlock(kSamplesPerBlock, 0), m_inputBlock(kSamplesPerBlock, 0),
      m_hostRate(sampleRate)
{
}

// Adds the fraction left by earlier blocks before dividing, so nothing is lost to rounding. From
// 44100 to 48000 a block adds 49152000: the first gives 1114 and leaves 24600, the second divides
// 49176600, gives 1115 and leaves 5100. Needs a nonzero engine rate, which SetHostRate checks
// before it turns conversion on.
int32_t KxDeviceAudio_Juce_Plugin::NextHostFrames(int64_t& remainder) const
{
    const int64_t total = remainder + static_cast<int64_t>(kFramesPerBlock) * m_hostRate;
    remainder = total % m_sampleRate;
    return static_cast<int32_t>(total / m_sampleRate);
}

KxDeviceAudio_Juce_Plugin::~KxDeviceAudio_Juce_Plugin()
{
    // Close still uses the context, so a non-null context must outlive the device.
    Close();
    DeleteConverters();
}

bool KxDeviceAudio_Juce_Plugin::StartOutput()
{
    // One count serves both directions: output and input both started make 2.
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
    m_outputRemainder = m_inputRemainder = 0;
    std::fill(std::begin(m_outputCarry), std::end(m_outputCarry), 0);
    std::fill(std::begin(m_inputCarry), std::end(m_inputCarry), 0);
    // Converters survive Close, so reopening keeps the host rate, but the remainder starts again
    // from zero and the input length must follow it. Output needs no count here: with no frames
    // left, the next Render makes a block and counts it then.
    if (m_converting)
        m_inputConvFrames = NextHostFrames(m_inputRemainder);
    m_inputFramesFree = m_converting ? m_inputConvFrames : kFramesPerBlock;
    m_open = true;

    // Clients are told the engine's rate and block size whatever the host rate is; the last value
    // is the block in bytes, 2048 samples of 4 bytes.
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
    m_converting = false;
    // Swapping with an empty vector gives the memory back, which clear() would not do.
    std::vector<int32_t>().swap(m_outputConvBuffer);
    std::vector<int32_t>().swap(m_inputConvBuffer);
    m_outputConvFrames = m_inputConvFrames = 0;
}

void KxDeviceAudio_Juce_Plugin::SetHostRate(int32_t hostRate)
{
    // Goes back to the unconverted state first, so each early return below leaves a device that
    // works at the engine's rate.
    DeleteConverters();
    // Carry-over made at the old rate does not fit the new one.
    m_outputFramesLeft = 0;
    m_outputReadPos = 0;
    m_inputWritePos = 0;
    m_inputFramesFree = kFramesPerBlock;
    m_outputRemainder = m_inputRemainder = 0;
    std::fill(std::begin(m_outputCarry), std::end(m_outputCarry), 0);
    std::fill(std::begin(m_inputCarry), std::end(m_inputCarry), 0);
    m_hostRate = m_sampleRate;
    if (hostRate == m_sampleRate || hostRate <= 0 || m_sampleRate <= 0)
        return;
    // The most host frames one engine block can take (the ratio rounded up).
    const int64_t most = (static_cast<int64_t>(kFramesPerBlock) * hostRate + m_sampleRate - 1) / m_sampleRate;
    // From 44100 to 48000 this is 1115. A carried remainder is always below the engine rate, so
    // NextHostFrames cannot exceed this count and the buffers sized by it hold every block.
    if (most < 1 || most > 64 * kFramesPerBlock)
        return;  // a ratio past any real host's: unconverted, as when memory runs out
    try
    {
        m_outputConvBuffer.assign(static_cast<size_t>(kChannels) * static_cast<size_t>(most), 0);
        m_inputConvBuffer.assign(static_cast<size_t>(kChannels) * static_cast<size_t>(most), 0);
    }
    catch (const std::bad_alloc&)
    {
        DeleteConverters();
        return;
    }
    // Set only once both buffers exist, and before NextHostFrames, which reads it.
    m_hostRate = hostRate;
    m_converting = true;
    m_outputConvFrames = NextHostFrames(m_outputRemainder);
    m_outputRemainder = 0;  // counted again from the first block rendered
    // Unlike the output's, this remainder is kept, because the count belongs to the block that
    // starts filling now.
    m_inputConvFrames = NextHostFrames(m_inputRemainder);
    m_inputFramesFree = m_inputConvFrames;
}

void KxDeviceAudio_Juce_Plugin::DeliverInputBlock()
{
    if (m_converting)
    {
        // 8.24 host frames per engine frame for this block's own frame count.
        const auto step = static_cast<int32_t>(static_cast<double>(m_inputConvFrames) / kFramesPerBlock * 16777216.0);
        // A block of 1114 host frames gives a step of 1114 x 16384 = 18251776, about 1.088 host
        // frames per engine frame.
        vos_resample::Linear(kChannels, m_inputConvBuffer.data(), m_inputConvFrames, m_inputBlock.data(),
                             kFramesPerBlock, step, m_inputCarry, true);
    }
    if (m_capture)
        m_capture(m_inputContext, m_inputBlock.data(), &m_inputStatus, 0);
    // Chosen only after the conversion above, which needs the length the finished block was filled
    // to.
    if (m_converting)
        m_inputConvFrames = NextHostFrames(m_inputRemainder);
    m_inputFramesFree = m_converting ? m_inputConvFrames : kFramesPerBlock;
    m_inputWritePos = 0;
}

void KxDeviceAudio_Juce_Plugin::RenderOutputBlock()
{
    // A client that writes nothing (stopped, or between documents) gives
    // silence, never the previous block again.
    std::fill(m_outputBlock.begin(), m_outputBlock.end(), 0);
    // Known while the block renders: its MIDI lands at host frames by this count.
    if (m_converting)
        m_outputConvFrames = NextHostFrames(m_outputRemainder);
    if (m_render)
        m_render(m_outputContext, m_outputBlock.data(), &m_outputStatus);
    if (m_converting)
    {
        // For 1114 host frames the step is 15421785, about 0.919 engine frames per host frame.
        const auto step = static_cast<int32_t>(static_cast<double>(kFramesPerBlock) / m_outputConvFrames * 16777216.0);
        const int32_t made = vos_resample::Linear(kChannels, m_outputBlock.data(), kFramesPerBlock,
                                                  m_outputConvBuffer.data(), m_outputConvFrames, step, m_outputCarry, true);
        // Never short of its frames (the step is rounded down, so it never is).
        std::fill(m_outputConvBuffer.begin() + static_cast<ptrdiff_t>(made) * kChannels,
                  m_outputConvBuffer.begin() + static_cast<ptrdiff_t>(m_outputConvFrames) * kChannels, 0);
        m_outputFramesLeft = m_outputConvFrames;
    }
    else
        m_outputFramesLeft = kFramesPerBlock;
    m_outputReadPos = 0;
}

// With 1024 unconverted frames rendered and 512 played, this returns 512. A closed device reports
// 0, though its counters are cleared as well.
int32_t KxDeviceAudio_Juce_Plugin::DropOutputLeft()
{
    const int32_t dropped = m_open ? m_outputFramesLeft : 0;
    m_outputFramesLeft = 0;
    m_outputReadPos = 0;
    return dropped;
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
    // Outputs that have no matching input hold no host audio: 0 in and 2 out clears both, 2 in and
    // 2 out clears none. This comes before the open check, so it also happens while the device is
    // closed.
    for (int c = numInputChannels; c < numOutputChannels; ++c)
        if (channels[c])
            std::fill(channels[c], channels[c] + frames, 0.0f);
    if (!m_open)
        return;

    // Input: host frames collect into the current block (at the host rate when converting).
    float* in[2] = {nullptr, nullptr};
    // Input is read completely before any output is written, because both use the same host
    // channels and the output loop overwrites them.
    const int inCount = PresentChannels(channels, channelCount, numInputChannels, in);
    if (inCount > 0)
    {
        int32_t* destination = m_converting ? m_inputConvBuffer.data() : m_inputBlock.data();
        int position = 0;
        while (position < frames)
        {
            if (m_inputFramesFree <= 0)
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
        // Hands on a block that fills exactly at the end of the host block now, instead of at the
        // next call.
        if (m_inputFramesFree <= 0)
            DeliverInputBlock();
    }

    // Output: engine blocks are rendered on demand; the rest carries over.
    float* out[2] = {nullptr, nullptr};
    const int outCount = PresentChannels(channels, channelCount, numOutputChannels, out);
    int position = 0;
    // Runs even when there is no output channel to write, so the engine keeps advancing with the
    // host.
    while (position < frames)
    {
        if (m_outputFramesLeft == 0)
        {
            // Set before rendering so the client can read it meanwhile: with 300 frames carried
            // over and a host block of 512, the new block starts at frame 300.
            m_renderingBlockHostFrame = position;
            RenderOutputBlock();
        }
        const int k = std::min<int>(m_outputFramesLeft, frames - position);
        const int32_t* source = m_converting ? m_outputConvBuffer.data() : m_outputBlock.data();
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
