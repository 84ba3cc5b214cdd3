/*
 * Converts PCM between unsigned 8-bit and signed 16-bit while mapping mono and stereo.
 * VosPcmConvert chooses a loop by channel counts, and the helpers choose the sample type by bit
 * depth. Unsupported formats leave the destination untouched.
 */
#include "sound/codecs/VosPcmConvert.h"

#include <cstring>

namespace {

int32_t ReadSample(const void* source, int32_t bits, int32_t index)
{
    if (bits == 8)
        return static_cast<const uint8_t*>(source)[index];
    return static_cast<const int16_t*>(source)[index];
}

void WriteSample(void* destination, int32_t bits, int32_t index, int32_t value)
{
    if (bits == 8)
        static_cast<uint8_t*>(destination)[index] = static_cast<uint8_t>(value);
    else
        static_cast<int16_t*>(destination)[index] = static_cast<int16_t>(value);
}

// Narrowing can leave a negative result that becomes right only through the cast in WriteSample:
// 18432 gives 72 - 128 = -56, stored as 200. Widening 200 gives 51200 - 32768 = 18432 again.
int32_t ConvertSample(int32_t value, int32_t sourceBits, int32_t destinationBits)
{
    if (sourceBits == destinationBits)
        return value;
    if (sourceBits == 8)
        return value * 256 - 32768;
    return (value >> 8) - 128;
}

bool Supported(int32_t bits, int32_t channels)
{
    return (bits == 8 || bits == 16) && (channels == 1 || channels == 2);
}

} // namespace

void VosPcmConvert(const void* source, void* destination, int32_t count, int32_t sourceBits, int32_t sourceChannels,
                   int32_t destinationBits, int32_t destinationChannels)
{
    if (!source || !destination || count <= 0 || !Supported(sourceBits, sourceChannels) ||
        !Supported(destinationBits, destinationChannels))
        return;
    if (sourceChannels == destinationChannels) {
        if (sourceBits == destinationBits) {
            // memmove lets source and destination overlap when the format does not change.
            std::memmove(destination, source, static_cast<size_t>(count) * static_cast<size_t>(sourceBits / 8));
            return;
        }
        // Widening writes ahead of the read position, so here the two buffers must not share
        // memory.
        for (int32_t i = 0; i < count; ++i)
            WriteSample(destination, destinationBits, i,
                        ConvertSample(ReadSample(source, sourceBits, i), sourceBits, destinationBits));
    } else if (sourceChannels == 1) {
        // The destination needs room for 2 * count samples.
        for (int32_t i = 0; i < count; ++i) {
            const int32_t v = ConvertSample(ReadSample(source, sourceBits, i), sourceBits, destinationBits);
            WriteSample(destination, destinationBits, 2 * i, v);
            WriteSample(destination, destinationBits, 2 * i + 1, v);
        }
    } else {
        // The index steps over source pairs, and an odd sample at the end is dropped: a count of 5
        // writes 2 samples.
        for (int32_t i = 0; i + 1 < count; i += 2)
            WriteSample(destination, destinationBits, i / 2,
                        ConvertSample(ReadSample(source, sourceBits, i), sourceBits, destinationBits));
    }
}
