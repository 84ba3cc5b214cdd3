#pragma once
// The modulated delay at the heart of the chorus: each voice reads the delay
// line at a distance that sweeps as a triangle between 0 and depth samples.
// Caller-owned state and line; audio thread, no allocation.
#include <cstdint>

struct DspModDelayState
{
    int32_t voiceCount;
    int32_t* direction;  // per voice: 1 rising, 0 falling
    int32_t* phase;      // per voice, 20.12 samples
    int32_t* increment;  // per voice, 20.12 samples per sample
    int32_t depth;       // samples
    int32_t writeIndex;
    int32_t baseOffset;  // samples
    int32_t lineLength;  // samples (frames for a stereo line)
    int32_t* line;       // 8.24; stereo lines hold left and right interleaved
    int32_t feedback;    // 8.24
    int32_t outputShift; // bits
};

// In place over n samples (mono) or n frames (stereo, interleaved).
void DspChorusMono(int32_t* samples, int32_t n, DspModDelayState* state);
void DspChorusStereo(int32_t* frames, int32_t n, DspModDelayState* state);
