/*
 * Checks the mixing of a source block into a 32-bit fixed-point destination block:
 * MixPcmToFixedPoint takes 16-bit or 8-bit PCM, and MixFixedBlock takes samples that are already
 * 8.24. Block fills in the descriptors, which only point at the test's own vectors. Each case
 * picks channel counts, gains and whether to store or add. Destinations start at 100 with one
 * extra element, which shows both leftovers under a store and writes past the last frame.
 */
#include "sound/dsp/VosPcmBlock.h"

#include <gtest/gtest.h>

#include <vector>

namespace vos_pcm_block_test
{

namespace {

constexpr int32_t kOne = 0x1000000;

// Selects which gain flag Block raises; kNoGain raises neither and leaves the gain fields alone.
enum GainMode
{
    kNoGain,
    kSingle,
    kChannels
};

// With kSingle, left serves as the one gain and right is ignored. The block keeps the raw data
// pointer, so the caller's buffer must outlive it.
VosPcmBlock Block(int32_t channels, int32_t bits, int32_t frames, void* data, GainMode mode = kNoGain,
                  int32_t left = kOne, int32_t right = kOne)
{
    VosPcmBlock b;
    b.channels = channels;
    b.bits = bits;
    b.frames = frames;
    b.data = data;
    if (mode == kSingle)
    {
        b.singleGainFlag = 1;
        b.gain = left;
    }
    else if (mode == kChannels)
    {
        b.channelGainsFlag = 1;
        b.leftGain = left;
        b.rightGain = right;
    }
    return b;
}

}  // namespace

TEST(VosPcmBlock, PcmIntoEveryLayout)
{
    const std::vector<int16_t> stereo16 = {32767, -32768, 1000, 3000};
    const std::vector<int16_t> mono16 = {1000, -2000};
    const std::vector<int8_t> stereo8 = {127, -128, 2, 4};
    const std::vector<int8_t> mono8 = {-128, 64};
    // One 16-bit unit is 512 and one signed 8-bit unit is 1 << 17. Stereo to mono halves after
    // scaling, so nothing is lost: 32767 and -32768 sum to -1, which gives -256. When channel
    // gains meet a mono destination, the left gain covers the whole sum: the right gain of 0 still
    // leaves -128 and 2000 << 8.
    const struct
    {
        const char* what;
        const void* data;
        int32_t channels;
        int32_t bits;
        GainMode mode;
        int32_t left;
        int32_t right;
        int32_t destinationChannels;
        bool store;
        std::vector<int32_t> out;  // destination starts at 100 everywhere
    } cases[] = {
        {"stereo 16 to mono averages exactly", stereo16.data(), 2, 16, kNoGain, 0, 0, 1, true, {-256, 2000 << 9}},
        {"stereo 16 to stereo", stereo16.data(), 2, 16, kNoGain, 0, 0, 2, true, {32767 << 9, -kOne, 1000 << 9, 3000 << 9}},
        {"stereo 16 channel gains", stereo16.data(), 2, 16, kChannels, kOne / 2, kOne / 4, 2, true,
         {32767 << 8, -kOne / 4, 1000 << 8, 3000 << 7}},
        {"stereo 16 to mono with the left gain", stereo16.data(), 2, 16, kChannels, kOne / 2, 0, 1, true, {-128, 2000 << 8}},
        {"mono 16 to stereo with side gains", mono16.data(), 1, 16, kChannels, kOne, kOne / 2, 2, true,
         {1000 << 9, 1000 << 8, -2000 * 512, -2000 * 256}},
        {"mono 16 to stereo, single gain", mono16.data(), 1, 16, kSingle, kOne / 2, 0, 2, true,
         {1000 << 8, 1000 << 8, -2000 * 256, -2000 * 256}},
        {"mono 16 adds", mono16.data(), 1, 16, kNoGain, 0, 0, 1, false, {(1000 << 9) + 100, -2000 * 512 + 100}},
        {"stereo 8 to mono", stereo8.data(), 2, 8, kNoGain, 0, 0, 1, true, {-65536, 6 * 65536}},
        {"mono 8 to mono", mono8.data(), 1, 8, kNoGain, 0, 0, 1, true, {-kOne, 64 << 17}},
        {"bits other than 16 read as 8", mono8.data(), 1, 24, kNoGain, 0, 0, 1, true, {-kOne, 64 << 17}},
        {"mono 8 to stereo adds with gain", mono8.data(), 1, 8, kSingle, kOne / 2, 0, 2, false,
         {-kOne / 2 + 100, -kOne / 2 + 100, (64 << 16) + 100, (64 << 16) + 100}},
    };
    for (const auto& c : cases)
    {
        std::vector<int32_t> d(c.out.size() + 1, 100);
        // The const_cast only fits the tables' const pointers to the data field, which also serves
        // for destinations.
        VosPcmBlock source = Block(c.channels, c.bits, 2, const_cast<void*>(c.data), c.mode, c.left, c.right);
        VosPcmBlock destination = Block(c.destinationChannels, 32, 2, d.data());
        MixPcmToFixedPoint(&source, &destination, c.store);
        std::vector<int32_t> expected = c.out;
        expected.push_back(100);  // nothing past the frames
        EXPECT_EQ(expected, d) << c.what;
    }
}

TEST(VosPcmBlock, FixedIntoEveryLayout)
{
    const std::vector<int32_t> stereo = {3, 4, -3, 0};
    const std::vector<int32_t> mono = {kOne, -kOne / 2};
    // Stereo to mono rounds down: 3 + 4 gives 3, and -3 + 0 gives -2. With a gain, 1.0 and -0.5
    // average to 0.25, and half of that is kOne / 8. A mode01 of 1 stores, and other values such
    // as 7 add.
    const struct
    {
        const char* what;
        const std::vector<int32_t>* source;
        int32_t channels;
        GainMode mode;
        int32_t left;
        int32_t right;
        int32_t destinationChannels;
        int32_t mode01;
        std::vector<int32_t> out;  // destination starts at 100
    } cases[] = {
        {"equal counts copy", &stereo, 2, kNoGain, 0, 0, 2, 1, {3, 4, -3, 0}},
        {"equal counts add", &stereo, 2, kNoGain, 0, 0, 2, 0, {103, 104, 97, 100}},
        {"stereo to mono halves the sum (arithmetic)", &stereo, 2, kNoGain, 0, 0, 1, 1, {3, -2}},
        {"stereo to mono with gain", &mono, 2, kSingle, kOne / 2, 0, 1, 1, {kOne / 8}},
        {"mono to stereo duplicates", &mono, 1, kNoGain, 0, 0, 2, 1, {kOne, kOne, -kOne / 2, -kOne / 2}},
        {"mono to stereo with side gains", &mono, 1, kChannels, kOne / 2, kOne / 4, 2, 1,
         {kOne / 2, kOne / 4, -kOne / 4, -kOne / 8}},
        {"stereo pairs with side gains", &mono, 2, kChannels, kOne / 2, kOne, 2, 1, {kOne / 2, -kOne / 2}},
        {"any mode but 1 adds", &mono, 1, kSingle, kOne / 2, 0, 1, 7, {kOne / 2 + 100, -kOne / 4 + 100}},
    };
    for (const auto& c : cases)
    {
        // The frame count follows from the expected output, so the same two samples in mono serve
        // as two mono frames in one case and as a single stereo frame in another.
        const int32_t frames = static_cast<int32_t>(c.out.size()) / c.destinationChannels;
        std::vector<int32_t> d(c.out.size() + 1, 100);
        VosPcmBlock source = Block(c.channels, 32, frames, const_cast<int32_t*>(c.source->data()), c.mode, c.left, c.right);
        VosPcmBlock destination = Block(c.destinationChannels, 32, frames, d.data());
        MixFixedBlock(&source, &destination, c.mode01);
        std::vector<int32_t> expected = c.out;
        expected.push_back(100);
        EXPECT_EQ(expected, d) << c.what;
    }
}

}  // namespace vos_pcm_block_test
