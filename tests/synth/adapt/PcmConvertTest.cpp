/*
 * Checks the conversions between 8-bit or 16-bit PCM and 32-bit fixed point, where 1.0 is
 * 0x1000000, together with interleaving and changes of channel count. Tables of exact values pin
 * down scaling, rounding direction and the extremes. Buffers start with marker values, so a word
 * that was not written, or written beyond the result, shows up in the comparison.
 */
#include "synth/adapt/VosPcmConvert.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Pcm16Case
{
    int16_t pcm;
    int32_t fixed;
};

TEST(PcmConvert, SixteenBitExtremesBothWays)
{
    // One 16-bit step is 512 in fixed point (0x1000000 / 32768), so 32767 gives 0xFFFE00, just
    // short of 1.0, while -32768 reaches -1.0 exactly.
    const Pcm16Case cases[] = {{32767, 0x00FFFE00}, {-32768, -0x1000000}, {0, 0}, {1, 512}, {-1, -512}};
    for (const auto& c : cases)
    {
        int32_t fixed = 7;
        EXPECT_EQ(&fixed + 1, VosPcm16ToFixed(&c.pcm, &fixed, 1));
        EXPECT_EQ(c.fixed, fixed) << c.pcm;
        int16_t back = 7;
        // Fed from the table and not from the result above, so an error in one direction cannot
        // hide one in the other.
        VosFixedToPcm16(&c.fixed, 1, &back);
        EXPECT_EQ(c.pcm, back) << c.pcm;
    }
}

struct EightBitCase
{
    int32_t fixed;
    int8_t signed8;
    uint8_t unsigned8;
};

TEST(PcmConvert, EightBitSignedAndUnsigned)
{
    // Narrowing shifts right by 17 bits, as one 8-bit step is 0x20000: 0xFFFFFF becomes 127. The
    // unsigned form is the signed one plus 128.
    const EightBitCase cases[] = {
        {0, 0, 128},                   // silence is 128 unsigned
        {-0x1000000, -128, 0},         // -1.0
        {0x1000000 - 1, 127, 255},     // just under +1.0
        {0x20000, 1, 129},
        {-1, -1, 127},                 // arithmetic shift toward minus infinity
    };
    for (const auto& c : cases)
    {
        int8_t s = 0;
        uint8_t u = 0;
        EXPECT_EQ(&c.fixed + 1, VosFixedToPcm8(&c.fixed, 1, &s));
        EXPECT_EQ(&c.fixed + 1, VosFixedToPcmU8(&c.fixed, 1, &u));
        EXPECT_EQ(c.signed8, s) << c.fixed;
        EXPECT_EQ(c.unsigned8, u) << c.fixed;
    }
    const int8_t in[] = {127, -128};
    int32_t out[2];
    EXPECT_EQ(out + 2, VosPcm8ToFixed(in, out, 2));
    EXPECT_EQ(127 * 131072, out[0]);
    EXPECT_EQ(-0x1000000, out[1]);
}

TEST(PcmConvert, InterleaveRoundTrip)
{
    const int32_t left[] = {1, 2, 3}, right[] = {-1, -2, -3};
    int32_t frames[6];
    VosInterleave(left, right, 3, frames);
    EXPECT_EQ((std::vector<int32_t>{1, -1, 2, -2, 3, -3}), std::vector<int32_t>(frames, frames + 6));
    int32_t l[3], r[3];
    VosDeinterleave(frames, 3, l, r);
    EXPECT_EQ(std::vector<int32_t>(left, left + 3), std::vector<int32_t>(l, l + 3));
    EXPECT_EQ(std::vector<int32_t>(right, right + 3), std::vector<int32_t>(r, r + 3));
}

struct ChannelCase
{
    const char* name;
    int32_t from, to;
    // Counted in words, not frames: two stereo frames give 4, and an unsupported pair of channel
    // counts gives 0.
    int32_t written;
    std::vector<int32_t> expected;  // destination words (sentinel 99 untouched)
};

TEST(PcmConvert, ChannelCountChanges)
{
    const int16_t pcm16[] = {1000, -1000, 200, 100};
    const int8_t pcm8[] = {10, -10, 2, 4};
    const int32_t fixed[] = {1000, -1000, 301, 100};
    // Stereo to mono averages each pair: (200 + 100) * 512 / 2 is 300 * 256, and 1000 with -1000
    // cancels to 0.
    const ChannelCase cases[] = {
        {"same", 2, 2, 4, {1000 * 512, -1000 * 512, 200 * 512, 100 * 512, 99, 99}},
        {"mono to stereo", 1, 2, 4, {1000 * 512, 1000 * 512, -1000 * 512, -1000 * 512, 99, 99}},
        {"stereo to mono", 2, 1, 2, {0, 300 * 256, 99, 99, 99, 99}},
        {"three to two", 3, 2, 0, {99, 99, 99, 99, 99, 99}},
        {"two to three", 2, 3, 0, {99, 99, 99, 99, 99, 99}},
    };
    for (const auto& c : cases)
    {
        // Two words more than the largest result of 4, to catch a write past the end.
        std::vector<int32_t> d(6, 99);
        EXPECT_EQ(c.written, VosPcm16ToFixedChannels(pcm16, d.data(), 2, c.from, c.to)) << c.name;
        EXPECT_EQ(c.expected, d) << c.name;
    }
    std::vector<int32_t> d(4, 99);
    // Half the 8-bit step per channel: (2 + 4) * 65536.
    EXPECT_EQ(2, VosPcm8ToFixedChannels(pcm8, d.data(), 2, 2, 1));
    EXPECT_EQ(0, d[0]);
    EXPECT_EQ(6 * 65536, d[1]);
    EXPECT_EQ(4, VosPcm8ToFixedChannels(pcm8, d.data(), 2, 1, 2));
    EXPECT_EQ((std::vector<int32_t>{10 * 131072, 10 * 131072, -10 * 131072, -10 * 131072}), d);
    EXPECT_EQ(2, VosFixedToFixedChannels(fixed, d.data(), 2, 2, 1));
    EXPECT_EQ(0, d[0]);
    EXPECT_EQ(200, d[1]);  // (301 + 100) >> 1
    EXPECT_EQ(0, VosFixedToFixedChannels(fixed, d.data(), 2, 3, 2));
}

}  // namespace
