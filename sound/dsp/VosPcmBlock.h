#pragma once
// VosPcmBlock: a block of samples as the conversion paths see it, and the two
// kernels that bring a block into another channel layout with its gains:
// MixPcmToFixedPoint for 8- and 16-bit PCM, MixFixedBlock for 8.24 samples.
// Every combination of layout, bit depth, gain mode and store or add has its
// own loop, chosen once per block. Any thread, audio thread included; no
// allocation. Channel counts are 1 or 2 (the callers check them).
#include <cstdint>

struct VosPcmBlock
{
    int32_t channels = 0;        // 1 or 2
    int32_t bits = 32;           // 8 or 16 for PCM (any value but 16 reads as 8); 32 for 8.24
    int32_t frames = 0;
    int32_t singleGainFlag = 0;  // 1: gain applies to both sides
    int32_t channelGainsFlag = 0;  // 1: left and right gains apply (wins over the single gain)
    int32_t gain = 0;            // 8.24
    int32_t leftGain = 0;        // 8.24
    int32_t rightGain = 0;       // 8.24
    void* data = nullptr;
    int32_t size = 48;           // of the record
    int32_t sampleRate = 0;
};
static_assert(sizeof(void*) != 8 || sizeof(VosPcmBlock) == 48, "the block record is 48 bytes");

// Converts destination->frames frames of PCM from source into the
// destination's layout (8.24). Store true writes, false adds.
void MixPcmToFixedPoint(const VosPcmBlock* source, VosPcmBlock* destination, bool store);
// The same for an 8.24 source; mode 1 writes, any other mode adds.
void MixFixedBlock(const VosPcmBlock* source, VosPcmBlock* destination, int32_t mode);
