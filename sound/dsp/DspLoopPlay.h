#pragma once
// Looped sample playback for the wavetable tone generator: steps through a
// sample at a fixed-point rate, interpolates with a 7-bit fraction, ramps the
// gain and adds into an 8.24 output. The caller keeps every index inside its
// sample (loop end at most the sample length). Audio thread, no allocation.
#include <cstdint>

struct DspLoopPlayState
{
    int32_t current;        // sample index
    int32_t previous;       // sample index
    int32_t stepInteger;
    int32_t stepFraction;   // 24 bits
    int32_t unused[2];
    int32_t positionFraction;  // 24 bits
    int32_t released;
    int32_t frames;         // frames to render
    int32_t gain;           // 8.24
    int32_t gainStep;       // 8.24 per frame
    int32_t loopLength;     // samples
    int32_t loopEnd;        // sample index one past the loop
    int32_t stopAtEnd;
    int32_t holdUntilRelease;
};

enum : int32_t
{
    DSP_LOOP_PLAYING = 1,
    DSP_LOOP_FINISHED = 2
};

// Adds frames values into output; DSP_LOOP_FINISHED when the sample ended
// (later outputs untouched), else DSP_LOOP_PLAYING. A loop length below 1
// ends the sample at the loop end instead of wrapping forever.
int32_t DspLoopPlay16(int32_t* output, const int16_t* samples, DspLoopPlayState* state);
// The same over unsigned 8-bit samples (128 = silence).
int32_t DspLoopPlay8(int32_t* output, const uint8_t* samples, DspLoopPlayState* state);
