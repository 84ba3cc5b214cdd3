#pragma once
// Block operations and the pitch conversion the synthesizer engine and its
// tone generators share: the send add of the reverb and chorus buses, the
// four-tap smoothing filter of the engine's outputs and the semitone-to-ratio
// conversion. No state of their own; any thread, audio thread included.
#include <cstdint>

// Smoothing-filter history: for the left (or only) channel the last three
// inputs, newest first, and a fourth word that takes the oldest; then the
// same four for the right channel. Zero at start.
struct HvSynthSmoothingState
{
    int32_t words[8];
};

// Adds count samples of source into destination at a MIDI level: 0 adds
// nothing, 127 the samples unchanged, any other level sample >> 7 x level
// (sample x level / 128). Levels outside 0..127 are held to it.
void HvSynthSendAdd(int32_t count, const int32_t* source, int32_t* destination, int32_t level);
// Adds a tick of samples: the first split at position, the rest at the start
// of accumulation (wrapping sums); and into each send bus given (not null) at
// its level as HvSynthSendAdd adds. One pass over the tick.
void HvSynthMixTick(const int32_t* tick, int32_t samples, int32_t split, int32_t* position, int32_t* accumulation,
                    int32_t* reverb, int32_t reverbLevel, int32_t* chorus, int32_t chorusLevel);
// Frames of interleaved stereo from mono samples: both sides the sample, or
// when scaled, (sample >> 7) x left and x right (wrapping 32-bit products).
void HvSynthMonoToStereo(const int32_t* mono, int32_t frames, int32_t* stereo, bool scaled, int32_t left,
                         int32_t right);

// Symmetric four-tap low-pass (-3/16, 3/4, 3/4, -3/16; gain 9/8 at zero
// frequency, delay 1.5 frames) over interleaved frames in place. With
// n < total and an accumulation buffer the first n frames are in block and the
// remaining total - n at the start of the accumulation buffer; otherwise n
// frames of block. Channels other than 2 filter as one channel.
void HvSynthSmoothingFir(int32_t* block, HvSynthSmoothingState* state, int32_t* accumulation, int32_t n,
                         int32_t total, int32_t channels);

// Frequency ratio (12.20, 1.0 = 0x100000) of a pitch in semitones with 20
// fractional bits, negative allowed: the 13-entry semitone table, linear
// between its entries, shifted by whole octaves. Saturates at INT32_MAX far
// above; 0 far below.
int32_t SemitonesToRatio(int32_t pitch);

// Entry k of the semitone table: floor(2^(k / 12) x 2^20), k = 0..12.
int32_t HvSynthSemitoneTableEntry(int32_t k);
