#pragma once
// Conversion between 8- and 16-bit PCM with 1 or 2 channels. 8-bit samples
// are unsigned (128 = silence), 16-bit samples signed. Any thread.
#include <cstdint>

// count = source samples. Equal channels convert sample by sample; 1 -> 2
// writes each converted sample twice; 2 -> 1 keeps the left sample of each
// pair. Bits other than 8 or 16, or channel counts other than 1 or 2, convert
// nothing. 8 -> 16: sample x 256 - 32768; 16 -> 8: (sample >> 8) - 128.
void VosPcmConvert(const void* source, void* destination, int32_t count, int32_t sourceBits, int32_t sourceChannels,
                   int32_t destinationBits, int32_t destinationChannels);
