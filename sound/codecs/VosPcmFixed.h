#pragma once
// PCM to and from 8.24 fixed point with channel mapping, for the writers and
// the audio paths. Any thread, audio thread included; no allocation.
#include <cstdint>

// Source samples: signed 8-bit (x 2^17), 16-bit (x 2^9) or 8.24 (unchanged).
// Equal channels convert every sample; 1 -> 2 writes each sample to both
// channels; 2 -> 1 writes the average of the pair. Other channel pairs convert
// nothing. Answers the end of the output.
int32_t* VosPcmConvertIn8(const int8_t* source, int32_t* destination, int32_t frames, int32_t sourceChannels,
                          int32_t destinationChannels);
int32_t* VosPcmConvertIn16(const int16_t* source, int32_t* destination, int32_t frames, int32_t sourceChannels,
                           int32_t destinationChannels);
int32_t* VosPcmConvertIn32(const int32_t* source, int32_t* destination, int32_t frames, int32_t sourceChannels,
                           int32_t destinationChannels);

// 8.24 to 16 bits (>> 9) and to signed 8 bits (>> 17); neither clips.
void VosFixedToPcm16(const int32_t* samples, int32_t count, int16_t* out);
// The 8-bit form answers the position after the last read sample.
const int32_t* VosFixedToPcm8(const int32_t* samples, int32_t count, int8_t* out);
