/*
 * Prepares and steers the delay line state that DspChorusMono and DspChorusStereo run on. The
 * constructor sizes the line and voice vectors once and points m_kernel into their storage, so
 * they must not be resized afterwards. Depth and speed changes and Reset all end in
 * RecomputeVoices, which restarts the sweep phases. After a failed allocation m_error makes
 * processing leave the block untouched.
 */
#include "synth/units/ChorusModel.h"

#include <algorithm>
#include <new>

ChorusModel::ChorusModel(int32_t bufferTimeMs, int32_t maxDepthUs, int32_t voiceCountLog2, int32_t sampleRate,
                         int32_t channels)
    : m_channels(channels), m_sampleRate(sampleRate), m_bufferTime(bufferTimeMs), m_maxDepth(maxDepthUs)
{
    // Only whole steps of 100 microseconds count: 6300 at 48000 Hz gives 63 * 48000 / 10000 = 302
    // samples.
    m_maxDepthSamples = static_cast<int32_t>(static_cast<int64_t>(sampleRate) * (maxDepthUs / 100) / 10000);
    const int32_t voices = 1 << voiceCountLog2;
    m_kernel.voiceCount = voices;
    m_kernel.baseOffset = static_cast<int32_t>(static_cast<int64_t>(bufferTimeMs) * sampleRate / 1000);
    m_kernel.lineLength = m_kernel.baseOffset + m_maxDepthSamples + 100;
    m_kernel.outputShift = voiceCountLog2;
    try
    {
        m_line.assign(static_cast<size_t>(m_kernel.lineLength) * static_cast<size_t>(channels), 0);
        m_direction.assign(static_cast<size_t>(voices), 1);
        m_phase.assign(static_cast<size_t>(voices), 0);
        m_increment.assign(static_cast<size_t>(voices), 0);
    }
    catch (const std::bad_alloc&)
    {
        m_error = -998;
        return;
    }
    m_kernel.line = m_line.data();
    m_kernel.direction = m_direction.data();
    m_kernel.phase = m_phase.data();
    m_kernel.increment = m_increment.data();
    m_kernel.writeIndex = 0;
    SetDepth(6300);
    SetSpeed(1100);
    SetFeedback(0);
}

void ChorusModel::SetDepth(int32_t microseconds)
{
    m_depth = std::min(microseconds, m_maxDepth);
    RecomputeVoices();
}

void ChorusModel::SetSpeed(int32_t milliHertz)
{
    // Rounded down to 20.12: 1100 gives 1100 * 4096 / 1000 = 4505.
    m_speed = static_cast<int32_t>(static_cast<int64_t>(milliHertz) * 4096 / 1000);
    RecomputeVoices();
}

void ChorusModel::SetFeedback(int32_t percent)
{
    m_kernel.feedback = static_cast<int32_t>(static_cast<int64_t>(percent) * 0x1000000 / 100);
}

void ChorusModel::Reset()
{
    std::fill(m_line.begin(), m_line.end(), 0);
    m_kernel.writeIndex = 0;
    RecomputeVoices();
}

// With depth 6300 and speed 1100 at 48000 Hz, d is 302 and the two phases are 0 and 151. Voice 0
// gets (302 << 12) / 48000 = 25, then 25 * 4505 >> 12 = 27 per sample; voice 1 starts from 312 and
// gets 28.
void ChorusModel::RecomputeVoices()
{
    if (m_error || m_sampleRate <= 0)
        return;
    const int64_t d = static_cast<int64_t>(m_depth / 100) * m_sampleRate / 10000;
    m_kernel.depth = static_cast<int32_t>(d);
    for (int32_t i = 0; i < m_kernel.voiceCount; ++i)
    {
        // Voice 1 sweeps as if 10 samples deeper, so the two drift apart.
        m_phase[static_cast<size_t>(i)] = static_cast<int32_t>((i * d) >> 1);
        const int64_t perSample = ((i * 10 + d) << 12) / m_sampleRate;
        m_increment[static_cast<size_t>(i)] = static_cast<int32_t>((perSample * m_speed) >> 12);
    }
}

int32_t ChorusModel::ProcessMono(int32_t* block, int32_t frames)
{
    if (!m_error)
        DspChorusMono(block, frames, &m_kernel);
    return 0;
}

int32_t ChorusModel::ProcessStereo(int32_t* block, int32_t frames)
{
    if (!m_error)
        DspChorusStereo(block, frames, &m_kernel);
    return 0;
}
