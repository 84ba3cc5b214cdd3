// The mixer's fitting of a loop to a mix: any length of user audio, one or two
// channels, any rate, pitch ratio and target length within the stretch's
// bounds. The output must be written within its length, never past it.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "synth/adapt/VosTimeStretch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 8 || size > (1u << 20))
        return 0;
    const int32_t channels = (data[0] & 1) + 1;
    static const int32_t kRates[] = {8000, 11025, 22050, 44100, 48000, 96000, 100, 192000};
    const int32_t rate = kRates[data[1] & 7];
    // Semitones -24..+24 by eighths, and now and then a ratio at the bounds.
    float pitch = std::pow(2.0f, (static_cast<int>(data[2]) * 8 / 255.0f * 6.0f - 24.0f) / 12.0f);
    if (data[3] == 0xFF) pitch = kVosStretchMaxPitchRatio;
    if (data[3] == 0xFE) pitch = 1.0f / kVosStretchMaxPitchRatio;
    const uint16_t scale = static_cast<uint16_t>(data[4] | (data[5] << 8));
    data += 8;
    size -= 8;
    const auto frames = static_cast<int32_t>(size / (4 * channels));
    std::vector<int32_t> input(static_cast<size_t>(frames) * channels);
    if (!input.empty()) std::memcpy(input.data(), data, input.size() * 4);
    for (int32_t& s : input) s >>= 4;  // 8.24 audio with headroom, as the cache holds it
    // The target: from nothing to four times the input, in 1/4096 steps.
    const int64_t target = static_cast<int64_t>(frames) * scale / 16384;
    const auto outputFrames = static_cast<int32_t>(target > kVosStretchMaxFrames ? kVosStretchMaxFrames : target);
    std::vector<int32_t> output(static_cast<size_t>(outputFrames) * channels + 1, 0x5A5A5A5A);
    VosTimePitchStretch(input.data(), frames, channels, output.data(), outputFrames, rate, pitch);
    if (output.back() != 0x5A5A5A5A) __builtin_trap();
    VosTimePitchLength(frames, rate, pitch);
    return 0;
}
