// The fast reverb: line and tap lengths across room types and times, the
// impulse's first value and its return through a tap, stereo channels kept
// apart, and the allocation failure answer.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "synth/units/VosFxEffectLimits.h"
#include "synth/units/VosFxPFastReverb.h"
#include "UnitTestSupport.h"

namespace fast_reverb_test
{

using namespace unit_test;

namespace {

UnitPtr<VosFxPFastReverb> Start(int32_t rate, int32_t channels, int32_t frames)
{
    UnitPtr<VosFxPFastReverb> unit = Make<VosFxPFastReverb>("fastreverb");
    if (!unit)
        return unit;
    const VosFxFormat format = Format(rate, channels, frames);
    EXPECT_EQ(0, unit->SetFormat(&format));
    return unit;
}

} // namespace

TEST(FastReverb, DefaultLineAt44100)
{
    UnitPtr<VosFxPFastReverb> unit = Start(44100, 1, 256);
    ASSERT_TRUE(unit);
    const VosFxPFastReverb::Inspection s = unit->Inspect();
    EXPECT_EQ(3355443, s.timeInForce);
    // Single-precision truncation: 8819, not 8820.
    EXPECT_EQ(8819, s.frames);
    const int32_t delays[VosFxPFastReverb::kTapCount] = {7938, 6968, 6086, 5027, 2911, 2382, 1323};
    for (int32_t k = 0; k < VosFxPFastReverb::kTapCount; ++k)
        EXPECT_EQ(delays[k], s.tapDelay[k]) << k;
}

TEST(FastReverb, RoomTypesAndTimes)
{
    struct Case
    {
        const char* text;
        int32_t result;       // of SetParameter for the first entry
        int32_t timeInForce;  // after the next block
        int32_t frames;       // at 44100 Hz
    };
    const Case cases[] = {
        {"1024=0", 0, 1677721, 4409},   // 0.03 s acts as 0.1 s
        {"1024=1", 0, 1677721, 4409},
        {"1024=2", 0, 2516582, 6614},
        {"1024=3", 0, 5872025, 15434},
        {"1024=4", 0, 7717519, 20286},
        {"1024=5", 0, 3858759, 10142},
        {"1024=8", 0, 3858759, 10142},  // the same line as type 5
        {"1024=6", -999, 3355443, 8819}, // not a room type: nothing changes
        {"1024=-1", -999, 3355443, 8819},
        {"1026=300", 0, 5033165, 13230},
        {"1026=0", 0, 1677721, 4409},
        {"1026=-50", 0, 1677721, 4409},
        {"1026=2147483647", 0, kVosFastReverbMaxTime, 176400},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        UnitPtr<VosFxPFastReverb> unit = Start(44100, 1, 128);
        ASSERT_TRUE(unit);
        const int32_t id = c.text[3] == '4' ? 1024 : 1026;
        EXPECT_EQ(c.result, unit->SetParameterText(id, c.text + 5));
        std::vector<int32_t> block(128, 0);
        EXPECT_EQ(0, unit->Process(block.data(), nullptr));
        const VosFxPFastReverb::Inspection s = unit->Inspect();
        EXPECT_EQ(c.timeInForce, s.timeInForce);
        EXPECT_EQ(c.frames, s.frames);
    }
}

// 4 x (0.6 / 7) of the impulse on its own sample, then the line returns it
// through the shortest tap 1323 frames later, scaled by the gain again.
TEST(FastReverb, ImpulseResponse)
{
    UnitPtr<VosFxPFastReverb> unit = Start(44100, 1, 441);
    ASSERT_TRUE(unit);
    std::vector<int32_t> out;
    for (int32_t b = 0; b < 4; ++b)
    {
        std::vector<int32_t> block(441, 0);
        if (b == 0)
            block[0] = kUnity;
        unit->Process(block.data(), nullptr);
        out.insert(out.end(), block.begin(), block.end());
    }
    EXPECT_NEAR(4.0 * 0.6 / 7.0, out[0] / 16777216.0, 1e-6);
    EXPECT_NEAR(0.3428571, out[0] / 16777216.0, 1e-6);
    for (int32_t i = 1; i < 1323; ++i)
        ASSERT_EQ(0, out[i]) << i;
    const double first = out[0] / 4.0 / 16777216.0;
    EXPECT_NEAR(4.0 * first * 0.6 / 7.0, out[1323] / 16777216.0, 1e-6);
}

TEST(FastReverb, StereoChannelsNeverMix)
{
    UnitPtr<VosFxPFastReverb> unit = Start(44100, 2, 512);
    ASSERT_TRUE(unit);
    for (int32_t b = 0; b < 100; ++b)
    {
        std::vector<int32_t> block(1024, 0);
        for (int32_t i = 0; i < 1024; i += 2)
            block[i] = (i * 7919) % 200000 - 100000;  // left only
        unit->Process(block.data(), nullptr);
        for (int32_t i = 1; i < 1024; i += 2)
            ASSERT_EQ(0, block[i]) << b << " " << i;
    }
}

TEST(FastReverb, FailedLineAllocationAnswers998)
{
    UnitPtr<VosFxPFastReverb> unit = Make<VosFxPFastReverb>("fastreverb");
    ASSERT_TRUE(unit);
    const VosFxFormat format = Format(44100, 2, 64);
    VosFxFailNextAllocations(1);
    EXPECT_EQ(-998, unit->SetFormat(&format));
    std::vector<int32_t> block(128, 1000);
    EXPECT_EQ(-998, unit->Process(block.data(), nullptr));
    EXPECT_EQ(1000, block[5]);  // left as it was
    VosFxFailNextAllocations(0);
    EXPECT_EQ(0, unit->SetFormat(&format));
    EXPECT_EQ(0, unit->Process(block.data(), nullptr));
}

TEST(FastReverb, FeedbackIsHeldWhereTheLoopStaysStable)
{
    UnitPtr<VosFxPFastReverb> unit = Start(22050, 1, 256);
    ASSERT_TRUE(unit);
    unit->SetParametersText("1027=100.;1024=0");
    EXPECT_EQ(kUnity, unit->Inspect().feedback);
    unit->SetParametersText("1027=-100.");
    EXPECT_EQ(-kUnity, unit->Inspect().feedback);
}

}  // namespace fast_reverb_test
