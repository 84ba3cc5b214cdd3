#pragma once
// Conversions between the engine's 8.24 samples (full scale +-0x1000000) and
// 8- and 16-bit integer PCM, stereo interleaving and conversions that change
// the channel count. Exact shifts, no dithering; values beyond full scale are
// not limited. Any thread, audio thread included: no allocation, no state.
#include <cstdint>

// 8.24 to 16-bit and signed 8-bit, and the block conversions in: the codecs' own.
#include "sound/codecs/VosPcmFixed.h"

// 16-bit to 8.24 (shifted left 9). Returns the position after the last written sample.
int32_t* VosPcm16ToFixed(const int16_t* source, int32_t* destination, int32_t count);
// Signed 8-bit to 8.24 (shifted left 17). Returns the position after the last written sample.
int32_t* VosPcm8ToFixed(const int8_t* source, int32_t* destination, int32_t count);
// 8.24 to unsigned 8-bit ((shifted right 17) + 128). Returns the position after the last read sample.
const int32_t* VosFixedToPcmU8(const int32_t* source, int32_t count, uint8_t* destination);
// Frame i of the destination is (left[i], right[i]).
void VosInterleave(const int32_t* left, const int32_t* right, int32_t frames, int32_t* destination);
void VosDeinterleave(const int32_t* source, int32_t frames, int32_t* left, int32_t* right);

// To 8.24 with a change of channel count: equal counts convert straight, 1 to
// 2 doubles each sample, 2 to 1 averages each pair; any other pair of counts
// writes nothing. Returns the samples written.
int32_t VosPcm16ToFixedChannels(const int16_t* source, int32_t* destination, int32_t frames, int32_t sourceChannels,
                                int32_t destinationChannels);
int32_t VosPcm8ToFixedChannels(const int8_t* source, int32_t* destination, int32_t frames, int32_t sourceChannels,
                               int32_t destinationChannels);
int32_t VosFixedToFixedChannels(const int32_t* source, int32_t* destination, int32_t frames, int32_t sourceChannels,
                                int32_t destinationChannels);
