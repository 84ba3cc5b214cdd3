#pragma once
// The chorus's delay line and voices: two voices read the line at delays swept
// by triangle oscillators, with interpolation; their average replaces the
// input and is fed back into the line. Built whole for one rate and channel
// count (the line holds about one second plus the sweep); the setters only
// recompute the voices. Process: audio thread, no allocation.
#include <cstdint>
#include <vector>

#include "sound/dsp/DspChorus.h"

class ChorusModel
{
public:
    // Allocates the line (buffer time in ms plus the deepest sweep, in
    // microseconds, plus 100 frames) and the voices; GetError() answers -998
    // when that failed, and the model must then not be used. Starts at depth
    // 6300 us, speed 1100 (thousandths of a hertz), feedback 0.
    ChorusModel(int32_t bufferTimeMs, int32_t maxDepthUs, int32_t voiceCountLog2, int32_t sampleRate,
                int32_t channels);
    virtual ~ChorusModel() = default;

    int32_t GetError() const { return m_error; }

    // Depth in microseconds, held at the deepest sweep; recomputes the voices.
    void SetDepth(int32_t microseconds);
    // Sweep rate in thousandths of a hertz; recomputes the voices.
    void SetSpeed(int32_t milliHertz);
    void SetFeedback(int32_t percent);
    // Silent line, write index 0, voices recomputed.
    void Reset();

    // In place: frames mono samples, or frames interleaved stereo frames. 0.
    int32_t ProcessMono(int32_t* block, int32_t frames);
    int32_t ProcessStereo(int32_t* block, int32_t frames);

    int32_t GetLineFrames() const { return m_kernel.lineLength; }
    int32_t GetDepthSamples() const { return m_kernel.depth; }
    int32_t GetMaxDepthSamples() const { return m_maxDepthSamples; }
    int32_t GetDepth() const { return m_depth; }
    int32_t GetSpeed() const { return m_speed; }        // 20.12 hertz
    int32_t GetFeedback() const { return m_kernel.feedback; }  // 8.24
    const DspModDelayState& GetKernel() const { return m_kernel; }

private:
    void RecomputeVoices();

    int32_t m_channels = 0;
    int32_t m_sampleRate = 0;
    int32_t m_bufferTime = 0;
    int32_t m_maxDepth = 0;
    int32_t m_maxDepthSamples = 0;
    int32_t m_speed = 0;
    int32_t m_depth = 0;
    DspModDelayState m_kernel{};
    std::vector<int32_t> m_line;
    std::vector<int32_t> m_direction;
    std::vector<int32_t> m_phase;
    std::vector<int32_t> m_increment;
    int32_t m_error = 0;
};
