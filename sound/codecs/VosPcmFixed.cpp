/*
 * Moves PCM into 8.24 fixed point, where 16777216 stands for full scale 1.0, and back to 16 or 8
 * bits. The three input functions share one template for channel mapping and supply only how a
 * sample is widened and how a pair is averaged. The output functions shift back down by the same
 * powers of two.
 */
#include "sound/codecs/VosPcmFixed.h"

namespace {

// widen(sample) gives 8.24; pair(left, right) the 8.24 average of a pair.
template <typename Sample, typename Widen, typename Pair>
int32_t* Convert(const Sample* source, int32_t* destination, int32_t frames, int32_t sourceChannels,
                 int32_t destinationChannels, Widen widen, Pair pair)
{
    // With nothing to convert the start pointer comes back, so end minus start is the number of
    // values written in every case.
    if (!source || !destination || frames <= 0)
        return destination;
    if (sourceChannels == destinationChannels && (sourceChannels == 1 || sourceChannels == 2)) {
        const int32_t n = frames * sourceChannels;
        for (int32_t i = 0; i < n; ++i)
            *destination++ = widen(source[i]);
    } else if (sourceChannels == 1 && destinationChannels == 2) {
        for (int32_t i = 0; i < frames; ++i) {
            const int32_t v = widen(source[i]);
            *destination++ = v;
            *destination++ = v;
        }
    } else if (sourceChannels == 2 && destinationChannels == 1) {
        for (int32_t i = 0; i < frames; ++i)
            *destination++ = pair(source[2 * i], source[2 * i + 1]);
    }
    return destination;
}

} // namespace

int32_t* VosPcmConvertIn8(const int8_t* source, int32_t* destination, int32_t frames, int32_t sourceChannels,
                          int32_t destinationChannels)
{
    // The pair factor is half the single-sample factor, so averaging needs no division: 100 and 50
    // give 150 * 65536, the same as 75 * 131072.
    return Convert(
        source, destination, frames, sourceChannels, destinationChannels,
        [](int8_t s) { return static_cast<int32_t>(s) * 131072; },
        [](int8_t l, int8_t r) { return (static_cast<int32_t>(l) + r) * 65536; });
}

int32_t* VosPcmConvertIn16(const int16_t* source, int32_t* destination, int32_t frames, int32_t sourceChannels,
                           int32_t destinationChannels)
{
    // The half step survives the average: 1 and 2 give 3 * 256 = 768, which is 1.5 * 512.
    return Convert(
        source, destination, frames, sourceChannels, destinationChannels,
        [](int16_t s) { return static_cast<int32_t>(s) * 512; },
        [](int16_t l, int16_t r) { return (static_cast<int32_t>(l) + r) * 256; });
}

int32_t* VosPcmConvertIn32(const int32_t* source, int32_t* destination, int32_t frames, int32_t sourceChannels,
                           int32_t destinationChannels)
{
    // Two 32-bit values can overflow when added, so the sum is formed in 64 bits. The shift rounds
    // down: 1 and 2 give 1.
    return Convert(
        source, destination, frames, sourceChannels, destinationChannels, [](int32_t s) { return s; },
        [](int32_t l, int32_t r) { return static_cast<int32_t>((static_cast<int64_t>(l) + r) >> 1); });
}

void VosFixedToPcm16(const int32_t* samples, int32_t count, int16_t* out)
{
    // Samples must lie between -16777216 and 16777215. The top value gives 32767, while 16777216
    // would give 32768 and wrap to -32768.
    for (int32_t i = 0; i < count; ++i)
        out[i] = static_cast<int16_t>(samples[i] >> 9);
}

const int32_t* VosFixedToPcm8(const int32_t* samples, int32_t count, int8_t* out)
{
    // The shift rounds down, so any small negative value becomes -1 instead of 0.
    for (int32_t i = 0; i < count; ++i)
        out[i] = static_cast<int8_t>(samples[i] >> 17);
    return count > 0 ? samples + count : samples;
}
