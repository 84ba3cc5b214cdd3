#pragma once
// Offline time and pitch stretch of 8.24 audio, for loops that must fit the
// tempo and key of a mix: the time stretch keeps the pitch by repeating or
// skipping whole periods of the waveform with crossfades of one period; the
// pitch change is linear resampling, with the stretch restoring the length.
// The output starts with the input's start and fills its length; where it
// stops before the sound does and louder than the sound ends by itself, its
// last few milliseconds fade out.
//
// Threads: any but the audio thread. VosTimePitchStretch allocates its working
// buffers; both cost (longest - shortest + 1) x longest operations per period
// step, so they run when a loop is loaded or retimed, never per block.
#include <cstdint>

// Bounds of one call (shared content decides lengths and ratios).
constexpr int32_t kVosStretchMaxFrames = 1 << 24;      // input or output frames of one call (~6 min at 44.1 kHz)
constexpr float kVosStretchMaxPitchRatio = 16.0f;      // pitch ratios from 1/16 to 16
constexpr int32_t kVosStretchMinRate = 100;            // below it the shortest period would be 0 frames
constexpr int32_t kVosStretchMaxRate = 1000000;

// Stretches inputSamples mono samples by ratio (8.24; 1.0 copies, above 1.0
// lengthens, below shortens) into output. The target length is ratio x
// inputSamples (single precision, truncated), and no more than outputCapacity
// samples are ever written. Periods are searched between shortestPeriod and
// longestPeriod samples (0 < shortest <= longest). The output fills the
// target and ends within one period of the input's end (input shorter than
// two periods is copied, followed by silence). Returns the samples written.
int32_t VosTimeStretch(const int32_t* input, int32_t inputSamples, int32_t* output, int32_t outputCapacity,
                       int32_t shortestPeriod, int32_t longestPeriod, int32_t ratio);

// Makes outputFrames frames of (1 or 2 interleaved) channels from inputFrames
// frames: duration scaled by outputFrames / inputFrames, pitch by pitchRatio.
// Periods between rate / 100 and rate / 50 frames. Input shorter than two
// longest periods (after a pitch fall lengthens it) is only resampled by
// pitchRatio: it takes VosTimePitchLength frames of the output, cut or
// followed by silence. Where the output stops before the sound (within the
// stretch's last period, or where it cuts the resampled sound) and its last
// millisecond is louder than the sound's own, its last 3 ms (at most a
// sixteenth of it) fade out to 0; a sound that stops where it would end anyway
// (silence, a decay, a loop's own level) keeps its end. False, with the
// output untouched, when an argument is outside the bounds above or a working
// buffer cannot be allocated. Allocates.
bool VosTimePitchStretch(const int32_t* input, int32_t inputFrames, int32_t channels, int32_t* output,
                         int32_t outputFrames, int32_t sampleRate, float pitchRatio);

// The frames inputFrames frames take transposed by pitchRatio alone (no time
// change asked): inputFrames / pitchRatio (rounded up) for input too short to
// stretch, which is only resampled; inputFrames for longer input, which the
// stretch keeps at its length. inputFrames for arguments outside the bounds.
int32_t VosTimePitchLength(int32_t inputFrames, int32_t sampleRate, float pitchRatio);
