#pragma once
// IMA/DVI ADPCM encoding as stored in WAVE format 17: 4-bit codes, a 4-byte
// header per channel, 8 codes per little-endian 32-bit word. Any thread.
#include <cstdint>

enum : int32_t
{
    VOS_IMA_BLOCK_BYTES_PER_CHANNEL = 256,
    VOS_IMA_SAMPLES_PER_BLOCK = 505  // (256 - 4) x 2 + 1, for one or two channels
};

extern const int16_t kVosImaStepTable[89];
extern const int8_t kVosImaIndexTable[16];

// One sample: the 4-bit code; the step index and predictor move on.
int32_t VosImaEncodeSample(int32_t* stepIndex, int32_t sample, int32_t* predictor);

// Encodes VOS_IMA_SAMPLES_PER_BLOCK interleaved frames of 16-bit samples (only
// read) into one block of 256 x channels bytes. stepIndex holds one index per
// channel and carries on from block to block; the predictor restarts at each
// block's first sample. 0, or -996 for channels other than 1 or 2.
int32_t VosImaEncodeBlock(const int16_t* samples, uint8_t* block, int32_t channels, int32_t* stepIndex);
