/*
 * Converts between 16-bit samples and G.711 code bytes. Expansion is a lookup in two 256-entry
 * tables that the compiler fills from the decoding formulas, so nothing has to be initialised at
 * run time. Encoding computes each code directly: it scales the magnitude, finds its segment, and
 * packs segment and mantissa.
 */
#include "sound/codecs/VosG711.h"

#include <array>
#include <cstdlib>

namespace {

// The code is stored inverted. 0x84 is the bias added before the segment shift and taken off
// afterwards: 0x80 inverts to 0x7F, giving (120 + 132) << 7 = 32256, less 132 = 32124.
constexpr int16_t ULawToLinear(uint8_t code)
{
    const int u = static_cast<uint8_t>(~code);
    int t = ((u & 0x0F) << 3) + 0x84;
    t <<= (u & 0x70) >> 4;
    return static_cast<int16_t>((u & 0x80) ? (0x84 - t) : (t - 0x84));
}

constexpr int16_t ALawToLinear(uint8_t code)
{
    // A-law codes are stored with every other bit flipped, and a set top bit means positive.
    const int a = code ^ 0x55;
    int t = (a & 0x0F) << 4;
    const int segment = (a & 0x70) >> 4;
    if (segment == 0)
        t += 8;
    else
        t = (t + 0x108) << (segment - 1);
    return static_cast<int16_t>((a & 0x80) ? t : -t);
}

// The decoder is a template argument so that each law gets its own table in a constant expression.
template <int16_t (*F)(uint8_t)>
constexpr std::array<int16_t, 256> MakeTable()
{
    std::array<int16_t, 256> table{};
    for (int i = 0; i < 256; ++i)
        table[static_cast<size_t>(i)] = F(static_cast<uint8_t>(i));
    return table;
}

constexpr std::array<int16_t, 256> kULaw = MakeTable<ULawToLinear>();
constexpr std::array<int16_t, 256> kALaw = MakeTable<ALawToLinear>();

// Mu-law has two codes for zero, 0xFF and 0x7F; A-law has none, its smallest values being 8 and
// -8.
static_assert(kULaw[0x00] == -32124 && kULaw[0xFF] == 0 && kULaw[0x80] == 32124 && kULaw[0x7F] == 0, "mu-law");
static_assert(kALaw[0x00] == -5504 && kALaw[0x55] == -8 && kALaw[0xD5] == 8, "A-law");

} // namespace

int16_t VosG711ExpandULaw(uint8_t code)
{
    return kULaw[code];
}

int16_t VosG711ExpandALaw(uint8_t code)
{
    return kALaw[code];
}

void VosG711Expand(int32_t law, const uint8_t* bytes, int32_t count, int16_t* out, int32_t sourceChannels,
                   int32_t outputChannels)
{
    if (!bytes || !out || count <= 0)
        return;
    // The loops run forward and write two bytes for each code, so out must not overlap bytes.
    const std::array<int16_t, 256>& table = law == VOS_G711_ULAW ? kULaw : kALaw;
    if (sourceChannels == outputChannels) {
        const int64_t n = static_cast<int64_t>(count) * sourceChannels;
        for (int64_t i = 0; i < n; ++i)
            out[i] = table[bytes[i]];
    } else if (sourceChannels == 1 && outputChannels == 2) {
        for (int32_t i = 0; i < count; ++i)
            out[2 * i] = out[2 * i + 1] = table[bytes[i]];
    } else if (sourceChannels == 2 && outputChannels == 1) {
        for (int32_t i = 0; i < count; ++i)
            out[i] = table[bytes[2 * i]];
    }
}

void VosG711EncodeALaw(const int16_t* samples, int32_t count, uint8_t* out)
{
    for (int32_t i = 0; i < count; ++i) {
        const int32_t sample = samples[i];
        // Division truncates toward zero, so both signs share one magnitude scale. -32768 gives
        // 4096, which without the limit would carry out of the mantissa into the segment bits.
        int32_t m = std::abs(sample / 8);
        if (m > 4095)
            m = 4095;
        int segment = 7;
        static const int32_t kEnds[7] = {31, 63, 127, 255, 511, 1023, 2047};
        for (int s = 0; s < 7; ++s) {
            if (m <= kEnds[s]) {
                segment = s;
                break;
            }
        }
        // Sample 1000 has m = 125 in segment 2: (125 - 64) >> 2 = 15, code 0x2F, stored as 0xFA,
        // which expands to 1008.
        const int32_t code = segment == 0 ? (m >> 1) : (((m - (1 << (segment + 4))) >> segment) | (segment << 4));
        out[i] = static_cast<uint8_t>(sample < 0 ? (code ^ 0x55) : (code ^ 0xD5));
    }
}

void VosG711EncodeULaw(const int16_t* samples, int32_t count, uint8_t* out)
{
    for (int32_t i = 0; i < count; ++i) {
        const int32_t sample = samples[i];
        int32_t m = std::abs(sample / 4);
        if (m > 8159)
            m = 8159;
        int segment = 7;
        static const int32_t kEnds[7] = {31, 95, 223, 479, 991, 2015, 4063};
        for (int s = 0; s < 7; ++s) {
            if (m <= kEnds[s]) {
                segment = s;
                break;
            }
        }
        // Sample 1000 has m = 250 in segment 3: (250 - 256 + 32) >> 4 = 1, code 0x31, stored
        // inverted as 0xCE, which expands to 988.
        const int32_t code =
            segment == 0 ? (m >> 1) : (((m - (1 << (segment + 5)) + 32) >> (segment + 1)) | (segment << 4));
        int32_t byte = ~code & 0xFF;
        // -3 to -1 scale to magnitude 0 and take the positive zero 0xFF instead of 0x7F.
        if (sample < -3)
            byte &= 0x7F;
        out[i] = static_cast<uint8_t>(byte);
    }
}
