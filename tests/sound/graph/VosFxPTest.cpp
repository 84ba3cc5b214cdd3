// The node base: set-up, formats and the dry/wet protocol, shown with a unit
// that counts the blocks it processes and triples what it is given.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "sound/graph/VosFxP.h"

namespace vos_fx_p_test
{

namespace {

// The tests take a node through Init, SetFormat, SetParameter and Process and compare the samples
// that come out with multiples of the input. CountingUnit asks BeginWetDry what a block needs,
// triples it if there is wet work to do, and calls EndWetDry only when a dry part has to be mixed
// back in. Tripling sets the wet share apart from the dry one, so a wrong mix shows in the sum.
// Levels are 8.24 fixed point, 0x1000000 being 1.0, and are set after Init because Init puts in
// its own.
constexpr int32_t kOne = 0x1000000;
constexpr int32_t kHalf = 0x800000;

class CountingUnit : public VosFxP
{
public:
    // The answer of BeginWetDry steers the block: 0 means it is already finished, 1 means process
    // it and stop, 2 means process it and then let EndWetDry add the dry part. With both levels at
    // one half, a sample of 8 arrives as 4, is tripled to 12, and the dry 4 makes it 16.
    int32_t Process(int32_t* block, void*) override
    {
        const int32_t r = BeginWetDry(block);
        lastBegin = r;
        if (r == 0)
            return 0;
        ++processed;
        for (int32_t i = 0; i < GetFormat().samplesPerBlock; ++i)
            block[i] *= 3;
        if (r == 2)
            EndWetDry(block);
        return 0;
    }
    int processed = 0;
    // Starts at -1, which is not an answer the cases expect, so a Process that never ran cannot
    // pass for one that had nothing to do.
    int32_t lastBegin = -1;
};

// Samples count both channels and take four bytes each: 64 frames give 128 samples and 512 bytes.
VosFxFormat StereoFormat(int32_t frames)
{
    return VosFxFormat{sizeof(VosFxFormat), 44100, 2, frames, frames * 2, frames * 8};
}

// A block of even sample values, so that halving is exact.
std::vector<int32_t> TestBlock(int32_t samples)
{
    std::vector<int32_t> block(static_cast<size_t>(samples));
    // Seven levels of both signs repeat, and 2 * i sets the repeats apart, so a misplaced sample
    // shows: index 3 gives 6, index 10 gives 20.
    for (int32_t i = 0; i < samples; ++i)
        block[static_cast<size_t>(i)] = (i % 7 - 3) * 0x100000 + 2 * i;
    return block;
}

struct DryWetCase
{
    const char* name;
    int32_t dry;
    int32_t wet;
    int expectedProcessed;
    int32_t expectedBegin;
    // out = (input * numerator) / denominator
    int32_t numerator;
    int32_t denominator;
};

class DryWetProtocol : public ::testing::TestWithParam<DryWetCase>
{
};

TEST_P(DryWetProtocol, OutputAndProcessing)
{
    const DryWetCase& c = GetParam();
    CountingUnit unit;
    ASSERT_TRUE(unit.Init(static_cast<const VosFxInitRecord*>(nullptr)));
    const VosFxFormat format = StereoFormat(64);
    ASSERT_EQ(0, unit.SetFormat(&format));
    // Both levels are written, even when zero, because Init leaves wet at 1.0.
    unit.SetParameter(kVosFxParamDry, c.dry);
    unit.SetParameter(kVosFxParamWet, c.wet);

    const std::vector<int32_t> input = TestBlock(format.samplesPerBlock);
    std::vector<int32_t> block = input;
    EXPECT_EQ(0, unit.Process(block.data(), nullptr));
    EXPECT_EQ(c.expectedProcessed, unit.processed);
    EXPECT_EQ(c.expectedBegin, unit.lastBegin);
    // The product is formed in 64 bits, and as the inputs are even, dividing by 2 leaves no
    // remainder.
    for (size_t i = 0; i < block.size(); ++i)
        ASSERT_EQ(static_cast<int64_t>(input[i]) * c.numerator / c.denominator, block[i]) << "sample " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Levels, DryWetProtocol,
    ::testing::Values(DryWetCase{"SilentWithoutProcessing", 0, 0, 0, 0, 0, 1},
                      DryWetCase{"DryOnlyPassesUnchanged", kOne, 0, 0, 0, 1, 1},
                      DryWetCase{"DryHalfWithoutProcessing", kHalf, 0, 0, 0, 1, 2},
                      DryWetCase{"WetOnlyProcessesUnscaled", 0, kOne, 1, 1, 3, 1},
                      DryWetCase{"WetHalfScalesTheInput", 0, kHalf, 1, 1, 3, 2},
                      // 3 x (x / 2) processed plus x / 2 kept dry
                      DryWetCase{"HalfAndHalfMixes", kHalf, kHalf, 1, 2, 2, 1},
                      DryWetCase{"FullDryAndWet", kOne, kOne, 1, 2, 4, 1}),
    [](const ::testing::TestParamInfo<DryWetCase>& info) { return std::string(info.param.name); });

TEST(VosFxP, LevelsAfterConstructionAndInit)
{
    CountingUnit unit;
    // Before Init the state is -999 and wet is 0; Init turns the unit into one that only
    // processes, with dry 0 and wet 1.0.
    EXPECT_EQ(-999, unit.GetState());
    EXPECT_EQ(0, unit.GetWetLevel());
    ASSERT_TRUE(unit.Init(static_cast<const VosFxInitRecord*>(nullptr)));
    EXPECT_EQ(1, unit.GetState());
    EXPECT_EQ(0, unit.GetInfo(kVosFxInfoDry));
    EXPECT_EQ(kOne, unit.GetInfo(kVosFxInfoWet));
    EXPECT_STREQ("Unknown", unit.GetDisplayName());
    EXPECT_EQ(0, unit.SetParameter(4711, 5));  // ignored
}

TEST(VosFxP, DryLevelAsIntegerOrRealText)
{
    CountingUnit integer;
    CountingUnit real;
    ASSERT_TRUE(integer.Init(static_cast<const VosFxInitRecord*>(nullptr)));
    ASSERT_TRUE(real.Init(static_cast<const VosFxInitRecord*>(nullptr)));
    // Without a point the number is the raw 8.24 value, 8388608 being 0x800000; with a point it is
    // scaled, so .5 gives the same level.
    integer.SetParametersText("0=8388608");
    real.SetParametersText("p=0=.5;1=.25");
    EXPECT_EQ(kHalf, integer.GetDryLevel());
    EXPECT_EQ(kHalf, real.GetDryLevel());
    EXPECT_EQ(0x400000, real.GetWetLevel());
}

TEST(VosFxP, FormatChangeResizesTheDryCopy)
{
    CountingUnit unit;
    ASSERT_TRUE(unit.Init(static_cast<const VosFxInitRecord*>(nullptr)));
    unit.SetParameter(kVosFxParamDry, kHalf);
    unit.SetParameter(kVosFxParamWet, kHalf);
    // The block grows and then shrinks, so a dry copy still sized for the previous format would
    // show. Half dry and half wet give 3x/2 + x/2 = 2x at each size.
    for (int32_t frames : {16, 256, 8})
    {
        const VosFxFormat format = StereoFormat(frames);
        unit.SetFormat(&format);
        const std::vector<int32_t> input = TestBlock(format.samplesPerBlock);
        std::vector<int32_t> block = input;
        unit.Process(block.data(), nullptr);
        for (size_t i = 0; i < block.size(); ++i)
            ASSERT_EQ(input[i] * 2, block[i]) << frames << " frames, sample " << i;
    }
}

TEST(VosFxP, UnusableFormatsTouchNothing)
{
    CountingUnit unit;
    ASSERT_TRUE(unit.Init(static_cast<const VosFxInitRecord*>(nullptr)));
    unit.SetParameter(kVosFxParamDry, kHalf);
    unit.SetParameter(kVosFxParamWet, kHalf);
    int32_t block[4] = {8, 8, 8, 8};
    // No format yet, a negative and an oversized sample count.
    for (int32_t samples : {0, -4, kVosFxMaxBlockSamples + 1})
    {
        VosFxFormat format{sizeof(VosFxFormat), 44100, 2, samples / 2, samples, samples * 4};
        if (samples != 0)
            unit.SetFormat(&format);
        // The answer still follows the levels, but no sample may be touched: halving would turn 8
        // into 4, and a loop over the oversized count would run far past these four values.
        EXPECT_EQ(2, unit.BeginWetDry(block));
        EXPECT_EQ(0, unit.EndWetDry(block));
        EXPECT_EQ(8, block[0]);
    }
}

TEST(VosFxP, ShortFormatRecordCopiesOnlyItsSize)
{
    CountingUnit unit;
    ASSERT_TRUE(unit.Init(static_cast<const VosFxInitRecord*>(nullptr)));
    VosFxFormat format = StereoFormat(32);
    format.size = 16;  // size, rate, channels, frames: no sample count
    unit.SetFormat(&format);
    EXPECT_EQ(32, unit.GetFormat().framesPerBlock);
    // The record does hold 64 samples, but that field lies beyond the 16 bytes, so the unit keeps
    // its earlier 0.
    EXPECT_EQ(0, unit.GetFormat().samplesPerBlock);
}

class ObserverUnit : public VosFxP
{
public:
    int32_t SetObserver(void* record) override
    {
        observer = record;
        // An unusual answer, so the test can tell that the helper passes on the unit's own result;
        // its refusals give 0.
        return 7;
    }
    int32_t IsObserver() override { return 1; }
    void* observer = nullptr;
};

TEST(VosFxP, ObserverIsSetOnlyOnObserverUnits)
{
    ObserverUnit observer;
    CountingUnit plain;
    int record = 0;
    EXPECT_EQ(7, VosFxSetObserverOnObserverUnit(&observer, &record));
    EXPECT_EQ(&record, observer.observer);
    EXPECT_EQ(0, VosFxSetObserverOnObserverUnit(&plain, &record));
    EXPECT_EQ(0, VosFxSetObserverOnObserverUnit(nullptr, &record));
}

} // namespace

}  // namespace vos_fx_p_test
