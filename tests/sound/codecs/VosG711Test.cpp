/*
 * Checks the G.711 expanders and encoders and the PCM converter against fixed values. The
 * functions fill buffers supplied by the tests, which preset them to a marker value where an
 * untouched or overrun output has to show. Tables pin down single values, a loop over all 256
 * codes ties expansion and encoding together, and further cases cover channel mapping and
 * unsupported formats.
 */
#include "sound/codecs/VosG711.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "sound/codecs/VosPcmConvert.h"

struct ExpandCase
{
    int32_t law;
    uint8_t code;
    int16_t value;
};

TEST(VosG711, ExpansionTableValues)
{
    // Mu-law codes are stored inverted: 0xFE becomes 0x01, and (1 x 8 + 132) - 132 = 8. A-law
    // codes are XORed with 0x55: 0x00 becomes 0x55, a negative value in segment 5 with mantissa 5,
    // so (80 + 8 + 256) x 16 = 5504 with a minus sign.
    const ExpandCase cases[] = {
        {VOS_G711_ULAW, 0x00, -32124}, {VOS_G711_ULAW, 0xFF, 0},    {VOS_G711_ULAW, 0x7F, 0},
        {VOS_G711_ULAW, 0x80, 32124},  {VOS_G711_ULAW, 0xFE, 8},    {VOS_G711_ULAW, 0x7E, -8},
        {VOS_G711_ALAW, 0x00, -5504},  {VOS_G711_ALAW, 0x55, -8},   {VOS_G711_ALAW, 0xD5, 8},
        {VOS_G711_ALAW, 0xAA, 32256},  {VOS_G711_ALAW, 0x2A, -32256},
    };
    for (const ExpandCase& c : cases) {
        // Starts at 1, a value no row expects, so that the codes expanding to 0 prove a write took
        // place.
        int16_t out = 1;
        VosG711Expand(c.law, &c.code, 1, &out, 1, 1);
        EXPECT_EQ(out, c.value) << "law " << c.law << " code " << int(c.code);
    }
    // Any law other than 0 is A-law.
    const uint8_t code = 0xD5;
    int16_t out = 0;
    VosG711Expand(7, &code, 1, &out, 1, 1);
    EXPECT_EQ(out, 8);
}

struct EncodeCase
{
    int16_t sample;
    uint8_t alaw;
    uint8_t ulaw;
};

TEST(VosG711, EncoderValues)
{
    // For A-law, 1000 falls in segment 2 with mantissa 15, so 0x2F XOR 0xD5 gives 0xFA. Its
    // negative differs only in the top bit. In mu-law -1 still gets the code of positive zero,
    // while -4 already gets that of negative zero.
    const EncodeCase cases[] = {
        {0, 0xD5, 0xFF}, {-32768, 0x2A, 0x00}, {32767, 0xAA, 0x80}, {-1, 0x55, 0xFF}, {-4, 0x55, 0x7F},
        {8, 0xD5, 0xFE}, {1000, 0xFA, 0xCE}, {-1000, 0x7A, 0x4E},
    };
    for (const EncodeCase& c : cases) {
        uint8_t a = 0;
        uint8_t u = 0;
        VosG711EncodeALaw(&c.sample, 1, &a);
        VosG711EncodeULaw(&c.sample, 1, &u);
        EXPECT_EQ(a, c.alaw) << c.sample;
        EXPECT_EQ(u, c.ulaw) << c.sample;
    }
}

// Expanding a code and encoding the result must give the same code again. A-law has no zero level,
// its smallest values being 8 and -8, so it needs no exception. Mu-law has two codes for 0, and
// the sign is lost in the expanded sample.
TEST(VosG711, EveryCodeSurvivesExpandAndEncode)
{
    for (int code = 0; code < 256; ++code) {
        const int16_t a = VosG711ExpandALaw(static_cast<uint8_t>(code));
        uint8_t back = 0;
        VosG711EncodeALaw(&a, 1, &back);
        EXPECT_EQ(back, code) << "A-law " << code;
        const int16_t u = VosG711ExpandULaw(static_cast<uint8_t>(code));
        VosG711EncodeULaw(&u, 1, &back);
        if (code == 0x7F)  // negative zero comes back as positive zero
            EXPECT_EQ(back, 0xFF);
        else
            EXPECT_EQ(back, code) << "mu-law " << code;
    }
}

TEST(VosG711, ExpandMapsChannels)
{
    // These codes expand to 8, -8, 8, -8. The count of 2 means frames: mono to stereo reads two
    // codes and doubles them, stereo to mono reads four and keeps the left ones. The remaining 99s
    // show that nothing is written beyond the frames asked for.
    const uint8_t codes[] = {0xD5, 0x55, 0xD5, 0x55};
    std::vector<int16_t> out(8, 99);
    VosG711Expand(VOS_G711_ALAW, codes, 2, out.data(), 1, 2);
    EXPECT_EQ(out, (std::vector<int16_t>{8, 8, -8, -8, 99, 99, 99, 99}));
    std::fill(out.begin(), out.end(), 99);
    VosG711Expand(VOS_G711_ALAW, codes, 2, out.data(), 2, 1);
    EXPECT_EQ(out, (std::vector<int16_t>{8, 8, 99, 99, 99, 99, 99, 99}));
    std::fill(out.begin(), out.end(), 99);
    VosG711Expand(VOS_G711_ALAW, codes, 2, out.data(), 2, 2);
    EXPECT_EQ(out, (std::vector<int16_t>{8, -8, 8, -8, 99, 99, 99, 99}));
}

TEST(VosG711, EncodersOnlyReadTheirInput)
{
    const std::vector<int16_t> samples = {0, 1000, -1000, 32767, -32768};
    std::vector<int16_t> copy = samples;
    std::vector<uint8_t> out(samples.size());
    VosG711EncodeALaw(copy.data(), 5, out.data());
    VosG711EncodeULaw(copy.data(), 5, out.data());
    EXPECT_EQ(copy, samples);
}

// One conversion. The count covers source samples over all channels, not frames: a single stereo
// frame has a count of 2 and yields one mono sample.
struct PcmCase
{
    const char* name;
    std::vector<uint8_t> source;  // raw bytes
    int32_t count;
    int32_t sourceBits, sourceChannels, destinationBits, destinationChannels;
    std::vector<int32_t> expected;  // destination samples
};

TEST(VosPcmConvert, ConvertsBitsAndChannels)
{
    // 8-bit samples are unsigned with 0x80 as silence, so 0xFF widens to (255 - 128) x 256 =
    // 32512, and 0x7FFF narrows to 0x7F + 0x80 = 0xFF. Stereo to mono takes the left sample and
    // does not average.
    const std::vector<PcmCase> cases = {
        {"8 to 16 stereo to mono", {0x00, 0xFF}, 2, 8, 2, 16, 1, {-32768}},
        {"8 to 16 mono", {0x80, 0xFF, 0x00}, 3, 8, 1, 16, 1, {0, 32512, -32768}},
        {"8 mono to 16 stereo", {0x81}, 1, 8, 1, 16, 2, {256, 256}},
        {"16 to 8 mono", {0x00, 0x00, 0xFF, 0x7F, 0x00, 0x80}, 3, 16, 1, 8, 1, {0x80, 0xFF, 0x00}},
        {"16 stereo to 8 mono keeps the left", {0x00, 0x7F, 0x00, 0x80}, 2, 16, 2, 8, 1, {0xFF}},
        {"16 copy", {0x34, 0x12, 0xCD, 0xAB}, 2, 16, 1, 16, 1, {0x1234, static_cast<int16_t>(0xABCD)}},
        {"16 mono to stereo", {0x02, 0x00}, 1, 16, 1, 16, 2, {2, 2}},
        {"16 stereo to mono", {0x02, 0x00, 0x03, 0x00}, 2, 16, 2, 16, 1, {2}},
        {"8 copy", {0x10, 0x20}, 2, 8, 1, 8, 1, {0x10, 0x20}},
    };
    for (const PcmCase& c : cases) {
        // The 0xEE filling marks bytes not yet written, and the buffer is larger than any result
        // in the table.
        std::vector<uint8_t> out(64, 0xEE);
        VosPcmConvert(c.source.data(), out.data(), c.count, c.sourceBits, c.sourceChannels, c.destinationBits,
                      c.destinationChannels);
        std::vector<int32_t> got;
        for (size_t i = 0; i < c.expected.size(); ++i) {
            // Reads 8-bit results as unsigned bytes and puts 16-bit ones together low byte first,
            // to match how the table lists them.
            if (c.destinationBits == 8)
                got.push_back(out[i]);
            else
                got.push_back(static_cast<int16_t>(out[2 * i] | (out[2 * i + 1] << 8)));
        }
        EXPECT_EQ(got, c.expected) << c.name;
        const size_t used = c.expected.size() * static_cast<size_t>(c.destinationBits / 8);
        EXPECT_EQ(out[used], 0xEE) << c.name << ": wrote past its output";
    }
}

TEST(VosPcmConvert, RefusesOtherFormats)
{
    const int16_t source[4] = {1, 2, 3, 4};
    int16_t out[4] = {0, 0, 0, 0};
    // Each call has one unsupported value: a 24-bit source, three source channels, then a 32-bit
    // destination. The first source sample is 1, so a conversion that went ahead with a plain copy
    // would change the zero in out[0].
    VosPcmConvert(source, out, 4, 24, 1, 16, 1);
    VosPcmConvert(source, out, 4, 16, 3, 16, 1);
    VosPcmConvert(source, out, 4, 16, 1, 32, 1);
    EXPECT_EQ(out[0], 0);
}
