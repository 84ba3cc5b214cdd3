#pragma once
// A PCM sound converted into a new buffer (for the DLS bank's samples).
// Allocates: not for the audio thread.
#include <cstdint>

// frames x output channels samples of output bits (8 unsigned or 16 signed),
// converted from source samples of 8 or 16 bits with 1 or 2 channels. The
// buffer comes from KxCalloc (free with KxFree); null for bad arguments or
// when memory runs out.
void* DspConvertPcmToNew(const void* source, int32_t frames, int32_t outputBits, int32_t sourceChannels,
                         int32_t sourceBits, int32_t outputChannels);
