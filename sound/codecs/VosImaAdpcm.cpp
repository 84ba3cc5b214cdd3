/*
 * Compresses 16-bit samples to 4-bit codes, each giving the quantised difference from a running
 * prediction. VosImaEncodeBlock stores the first frame verbatim in the block header and feeds the
 * others through VosImaEncodeSample. That function updates the predictor and step index in place,
 * so the samples of a channel must be encoded in order.
 */
#include "sound/codecs/VosImaAdpcm.h"

#include <cstring>

const int16_t kVosImaStepTable[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

const int8_t kVosImaIndexTable[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};

int32_t VosImaEncodeSample(int32_t* stepIndex, int32_t sample, int32_t* predictor)
{
    int32_t index = *stepIndex < 0 ? 0 : (*stepIndex > 88 ? 88 : *stepIndex);
    const int32_t step = kVosImaStepTable[index];
    int32_t diff = sample - *predictor;
    int32_t code = 0;
    if (diff < 0) {
        code = 8;
        diff = -diff;
    }
    // Builds the same delta a decoder derives from the code. With step 7, predictor 0 and sample
    // 10, the tests take 7 and then 3, giving code 6 and a delta of 10; the step index then rises
    // by 6.
    int32_t delta = step >> 3;
    if (diff >= step) {
        code |= 4;
        diff -= step;
        delta += step;
    }
    if (diff >= step / 2) {
        code |= 2;
        diff -= step / 2;
        delta += step / 2;
    }
    if (diff >= step / 4) {
        code |= 1;
        delta += step / 4;
    }
    // The predictor moves by the quantised delta, not the true difference. It thus stays equal to
    // the decoder's output, and rounding errors do not pile up.
    int32_t next = (code & 8) ? *predictor - delta : *predictor + delta;
    if (next > 32767)
        next = 32767;
    if (next < -32768)
        next = -32768;
    *predictor = next;
    // Codes with a small magnitude lower the index by 1 and larger ones raise it by 2 to 8; the
    // sign bit makes no difference. The clamp keeps it inside the 89-entry step table.
    index += kVosImaIndexTable[code];
    *stepIndex = index < 0 ? 0 : (index > 88 ? 88 : index);
    return code;
}

int32_t VosImaEncodeBlock(const int16_t* samples, uint8_t* block, int32_t channels, int32_t* stepIndex)
{
    if (channels != 1 && channels != 2)
        return -996;
    int32_t predictor[2] = {0, 0};
    uint8_t* p = block;
    for (int32_t c = 0; c < channels; ++c) {
        // Clamped before use because the index is also stored in the block header, where the
        // decoder picks it up.
        stepIndex[c] = stepIndex[c] < 0 ? 0 : (stepIndex[c] > 88 ? 88 : stepIndex[c]);
        predictor[c] = samples[c];
        const uint16_t first = static_cast<uint16_t>(samples[c]);
        *p++ = static_cast<uint8_t>(first & 0xFF);
        *p++ = static_cast<uint8_t>(first >> 8);
        *p++ = static_cast<uint8_t>(stepIndex[c]);
        *p++ = 0;
    }
    // 504 codes remain after the header sample, which makes 63 words per channel.
    const int32_t words = (VOS_IMA_SAMPLES_PER_BLOCK - 1) / 8;  // per channel
    for (int32_t w = 0; w < words; ++w) {
        for (int32_t c = 0; c < channels; ++c) {
            uint32_t word = 0;
            for (int32_t k = 0; k < 8; ++k) {
                const int32_t frame = 1 + w * 8 + k;
                const int32_t code = VosImaEncodeSample(&stepIndex[c], samples[frame * channels + c], &predictor[c]);
                // The earliest sample takes the lowest four bits of the word.
                word |= static_cast<uint32_t>(code) << (4 * k);
            }
            *p++ = static_cast<uint8_t>(word);
            *p++ = static_cast<uint8_t>(word >> 8);
            *p++ = static_cast<uint8_t>(word >> 16);
            *p++ = static_cast<uint8_t>(word >> 24);
        }
    }
    return 0;
}
