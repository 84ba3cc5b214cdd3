/*
 * Checks both formats, allocates a buffer sized for the target format and lets VosPcmConvert fill
 * it; ownership passes to the caller.
 */
#include "sound/dsp/DspConvertPcmToNew.h"

#include <new>

#include "base/KxMemory.h"
#include "sound/codecs/VosPcmConvert.h"

namespace {

bool ConvertPcmToNewSupported(int32_t bits, int32_t channels)
{
    return (bits == 8 || bits == 16) && (channels == 1 || channels == 2);
}

} // namespace

void* DspConvertPcmToNew(const void* source, int32_t frames, int32_t outputBits, int32_t sourceChannels,
                         int32_t sourceBits, int32_t outputChannels)
{
    if (!source || frames <= 0 || !ConvertPcmToNewSupported(outputBits, outputChannels) || !ConvertPcmToNewSupported(sourceBits, sourceChannels))
        return nullptr;
    // Worked out in 64 bits, since 2^31 - 1 frames of 16-bit stereo need almost 2^33 bytes.
    uint64_t size = static_cast<uint64_t>(frames) * static_cast<uint64_t>(outputChannels);
    if (outputBits == 16)
        size *= 2;
    void* out = nullptr;
    try {
        out = KxCalloc(size, 1);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    // The count is in samples over all source channels: 100 stereo frames pass 200.
    VosPcmConvert(source, out, frames * sourceChannels, sourceBits, sourceChannels, outputBits, outputChannels);
    return out;
}
