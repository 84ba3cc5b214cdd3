#pragma once
// What a block format or a parameter from outside (network texts, synth
// documents) may make an effect unit cost. Units size every buffer from these
// in SetFormat, so Process never allocates; a format outside them is refused
// with -999 and the unit stays silent until a usable one arrives.
#include <cstdint>

#include "sound/graph/VosFxP.h"

// Sample rates a unit accepts, in hertz.
constexpr int32_t kVosFxMinSampleRate = 1000;
constexpr int32_t kVosFxMaxSampleRate = 384000;
// Frames of one block a unit accepts.
constexpr int32_t kVosFxMaxBlockFrames = 65536;

// Longest reverb pre-delay, 8.24 seconds (2.0 s); longer requests are held here.
constexpr int32_t kVosReverbMaxPreDelay = 2 << 24;

// True when a format's rate, channels and frames lie within the limits above
// and its samples per block are frames x channels.
inline bool VosFxFormatUsable(const VosFxFormat& f)
{
    return f.sampleRate >= kVosFxMinSampleRate && f.sampleRate <= kVosFxMaxSampleRate && f.channels >= 1 &&
           f.channels <= 2 && f.framesPerBlock >= 1 && f.framesPerBlock <= kVosFxMaxBlockFrames &&
           f.samplesPerBlock == f.framesPerBlock * f.channels;
}
