#pragma once
// Shared pieces of the stream node tests: WAV files made in memory and the
// two contexts.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/KxContext.h"
#include "sound/VosContext.h"
#include "sound/graph/VosFxP.h"

namespace stream_test {

constexpr int32_t kOne = 0x1000000;

inline void PutLe(std::vector<uint8_t>& out, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A 16-bit PCM WAV file of `frames` frames, every sample `value`.
inline std::vector<uint8_t> ConstantWav(int32_t rate, int32_t channels, int32_t frames, int16_t value)
{
    std::vector<uint8_t> out;
    const uint32_t data = static_cast<uint32_t>(frames * channels * 2);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    PutLe(out, 36 + data, 4);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    PutLe(out, 16, 4);
    PutLe(out, 1, 2);
    PutLe(out, static_cast<uint32_t>(channels), 2);
    PutLe(out, static_cast<uint32_t>(rate), 4);
    PutLe(out, static_cast<uint32_t>(rate * channels * 2), 4);
    PutLe(out, static_cast<uint32_t>(channels * 2), 2);
    PutLe(out, 16, 2);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    PutLe(out, data, 4);
    for (int32_t i = 0; i < frames * channels; ++i)
        PutLe(out, static_cast<uint16_t>(value), 2);
    return out;
}

// A 16-bit linear AU file of `frames` frames, every sample `value`; the
// header's data size is `sizeField` (the real size when it is 0xFFFFFFFE).
inline std::vector<uint8_t> ConstantAu(int32_t rate, int32_t channels, int32_t frames, int16_t value,
                                       uint32_t sizeField = 0xFFFFFFFEu)
{
    std::vector<uint8_t> out{'.', 's', 'n', 'd'};
    auto be = [&out](uint32_t v) {
        for (int i = 3; i >= 0; --i)
            out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    const uint32_t data = static_cast<uint32_t>(frames * channels * 2);
    be(24);
    be(sizeField == 0xFFFFFFFEu ? data : sizeField);
    be(3);
    be(static_cast<uint32_t>(rate));
    be(static_cast<uint32_t>(channels));
    for (int32_t i = 0; i < frames * channels; ++i)
    {
        out.push_back(static_cast<uint8_t>(static_cast<uint16_t>(value) >> 8));
        out.push_back(static_cast<uint8_t>(value & 0xFF));
    }
    return out;
}

// 44100 Hz stereo blocks of 1024 frames.
inline VosFxFormat BlockFormat()
{
    return VosFxFormat{static_cast<int32_t>(sizeof(VosFxFormat)), 44100, 2, 1024, 2048, 8192};
}

struct Contexts
{
    Contexts() { sound.Init(&app); }
    KxContext app{"Gemvane", false};
    VosContext sound;
};

}  // namespace stream_test
