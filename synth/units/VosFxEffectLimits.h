#pragma once
// What parameter texts may make the delay, the fast reverb and the compressor
// cost or divide by, and the allocation of their sample lines. Their values
// come from documents and MIDI markers, so every length is computed in 64
// bits and held at these limits before anything is allocated. Block formats
// are bounded by synth/units/VosFxUnitLimits.h.
//
// Lines are allocated only in set-up (Init, SetFormat, parameter changes made
// under the sound lock); a failed allocation is reported as -998.
#include <cstdint>

#include "synth/units/VosFxUnitLimits.h"

// Longest span of a delay line (tap count x tap time), 8.24 seconds. The
// delay's lines are allocated for this span at set-up, so a tempo change on
// the audio thread only clears the part it uses.
constexpr int64_t kVosDelayMaxLineSpan = int64_t(32) << 24;
// Largest time exponent of the delay (2^(n - 10) s; 20 is far beyond the span).
constexpr int32_t kVosDelayMaxExponent = 20;
// Lowest tempo a tempo-synced delay divides by, beats per minute.
constexpr int32_t kVosDelayMinTempo = 1;

// Longest fast-reverb line, 8.24 seconds.
constexpr int32_t kVosFastReverbMaxTime = 4 << 24;

// Compressor: shortest attack and release (8.24 seconds, about 1 us), the
// smallest ratio (0.01) and the lowest threshold and limit (8.24 decibels;
// the gain helper gives 0 below about -144 dB, which would divide by zero).
constexpr int32_t kVosCompressorMinTime = 17;
constexpr int32_t kVosCompressorMinRatio = 167772;
constexpr int32_t kVosCompressorMinLevelDb = -(120 << 24);
constexpr int32_t kVosCompressorMaxLevelDb = 40 << 24;

// Equaliser: lowest band frequency, 16.16 hertz (1 Hz); band levels are held
// within +-40 dB, where the fixed-point gain still holds them.
constexpr int32_t kVosEqualiserMinLowestBand = 1 << 16;
constexpr int32_t kVosEqualiserMaxLevelDb = 40 << 24;

// count zeroed 32-bit samples from KxCalloc, or null when memory cannot be
// had (or count is not positive). Allocates: not for the audio thread.
int32_t* VosFxAllocSamples(int64_t count);
void VosFxFreeSamples(int32_t* samples);

// Test hook: the next n calls of VosFxAllocSamples fail (0 turns it off).
void VosFxFailNextAllocations(int32_t n);
