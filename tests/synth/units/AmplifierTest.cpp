// The amplifier and the control amplifier: ramps of gain and pan over one
// block, the pan law, one-block control inputs, and blocks left alone at unity.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sound/dsp/VosMixKernels.h"
#include "synth/units/VosFxPAmplifier.h"
#include "UnitTestSupport.h"

namespace amplifier_test
{

using namespace unit_test;

namespace {

class Amplifier : public ::testing::Test
{
protected:
    void Start(int32_t channels, int32_t frames)
    {
        unit = Make<VosFxPAmplifier>("amplifier");
        ASSERT_TRUE(unit);
        const VosFxFormat format = Format(44100, channels, frames);
        ASSERT_EQ(0, unit->SetFormat(&format));
        samples = frames * channels;
    }
    // One block of unity samples through the unit.
    std::vector<int32_t> UnityBlock()
    {
        std::vector<int32_t> block(static_cast<size_t>(samples), kUnity);
        EXPECT_EQ(0, unit->Process(block.data(), nullptr));
        return block;
    }

    UnitPtr<VosFxPAmplifier> unit;
    int32_t samples = 0;
};

// The pan law: cos(pi (2p - 126) / 256) on the left above the centre,
// cos(pi (128 - 2p) / 256) on the right below it.
double LawLeft(int32_t p) { return p > 64 ? std::cos(M_PI * (2 * p - 126) / 256.0) : 1.0; }
double LawRight(int32_t p) { return p < 64 ? std::cos(M_PI * (128 - 2 * p) / 256.0) : 1.0; }

TEST_F(Amplifier, UnityLeavesTheBlockUntouched)
{
    Start(2, 64);
    std::vector<int32_t> block(static_cast<size_t>(samples));
    for (int32_t i = 0; i < samples; ++i)
        block[static_cast<size_t>(i)] = (i * 2654435761u) >> 3;
    const std::vector<int32_t> before = block;
    for (int round = 0; round < 3; ++round)
        ASSERT_EQ(0, unit->Process(block.data(), nullptr));
    EXPECT_EQ(before, block);
}

// Gain ramps at unity input, bit-exact: sample i of n gets
// previous + (i + 1) (new - previous) / n, and later blocks the new gain.
TEST_F(Amplifier, GainChangesRampOverOneBlock)
{
    struct Case
    {
        int32_t channels, frames, scale;
        std::vector<int32_t> first;
        int32_t steady;
    };
    const Case cases[] = {
        {1, 4, Fix(0.5), {Fix(0.875), Fix(0.75), Fix(0.625), Fix(0.5)}, Fix(0.5)},
        {2, 4, Fix(0.5),
         {Fix(0.9375), Fix(0.875), Fix(0.8125), Fix(0.75), Fix(0.6875), Fix(0.625), Fix(0.5625), Fix(0.5)},
         Fix(0.5)},
        {1, 4, Fix(2.0), {Fix(1.25), Fix(1.5), Fix(1.75), Fix(2.0)}, Fix(2.0)},
        {1, 2, 0, {Fix(0.5), 0}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.channels << " channels, scale " << c.scale);
        Start(c.channels, c.frames);
        unit->SetParameter(1024, c.scale);
        EXPECT_EQ(c.first, UnityBlock());
        EXPECT_EQ(std::vector<int32_t>(static_cast<size_t>(samples), c.steady), UnityBlock());
        EXPECT_EQ(c.scale, unit->GetPreviousGain());
    }
}

// Pan positions: 0 at -1.0, 96 at 0.5, 127 at 1.0; swap mirrors (96 -> 31).
TEST_F(Amplifier, PanPositionsAndThePanLaw)
{
    struct Case
    {
        int32_t pan, swap, position;
    };
    const Case cases[] = {
        {kUnity, 0, 127}, {-kUnity, 0, 0}, {Fix(0.5), 0, 96}, {Fix(0.5), 1, 31},
        {-Fix(0.5), 0, 32}, {0, 1, 64},  {Fix(0.001), 0, 64},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "pan " << c.pan << " swap " << c.swap);
        Start(2, 8);
        unit->SetParameter(1027, c.pan);
        unit->SetParameter(1029, c.swap);
        UnityBlock();
        EXPECT_EQ(c.position, unit->GetPreviousPan());
        // Settled: constant gains from the law, within one step of the table.
        const std::vector<int32_t> block = UnityBlock();
        for (int32_t f = 0; f < 8; ++f)
        {
            EXPECT_NEAR(LawLeft(c.position) * kUnity, block[2 * f], 4.0);
            EXPECT_NEAR(LawRight(c.position) * kUnity, block[2 * f + 1], 4.0);
        }
    }
}

// Hard pan at unity, bit-exact: the far side silent, the near side untouched;
// the first block moves frame by frame from the centre.
TEST_F(Amplifier, HardPanSilencesTheFarSide)
{
    for (const int32_t pan : {kUnity, -kUnity})
    {
        Start(2, 4);
        unit->SetParameter(1027, pan);
        const std::vector<int32_t> first = UnityBlock();
        const int32_t end = pan > 0 ? 127 : 0;
        for (int32_t k = 0; k < 4; ++k)
        {
            int32_t right = 0;
            const int32_t left = PanToGains(64 + k * (end - 64) / 4, &right);
            EXPECT_EQ(left, first[2 * k]) << "frame " << k;
            EXPECT_EQ(right, first[2 * k + 1]) << "frame " << k;
        }
        EXPECT_EQ(kUnity, first[0]);
        EXPECT_EQ(kUnity, first[1]);
        const std::vector<int32_t> settled = UnityBlock();
        for (int32_t k = 0; k < 4; ++k)
        {
            EXPECT_EQ(pan > 0 ? 0 : kUnity, settled[2 * k]);
            EXPECT_EQ(pan > 0 ? kUnity : 0, settled[2 * k + 1]);
        }
    }
}

TEST_F(Amplifier, ControlInputsLastOneBlock)
{
    Start(2, 4);
    unit->SetParameter(1027, Fix(0.5));
    UnityBlock();
    EXPECT_EQ(96, unit->GetPreviousPan());
    // Control pan 1.0 on top of 0.5 is held at 1.0, for this block only.
    unit->SetParameter(1028, kUnity);
    UnityBlock();
    EXPECT_EQ(127, unit->GetPreviousPan());
    UnityBlock();
    EXPECT_EQ(96, unit->GetPreviousPan());

    // Control scale multiplies the scale for one block, then ramps back.
    unit->SetParameter(1024, Fix(0.5));
    UnityBlock();
    unit->SetParameter(1025, Fix(0.5));
    UnityBlock();
    EXPECT_EQ(Fix(0.25), unit->GetPreviousGain());
    UnityBlock();
    EXPECT_EQ(Fix(0.5), unit->GetPreviousGain());
}

TEST_F(Amplifier, InvertNegatesTheGain)
{
    Start(1, 2);
    unit->SetParameter(1026, 1);
    UnityBlock();
    EXPECT_EQ(std::vector<int32_t>(2, -kUnity), UnityBlock());
}

// A pan coming back to the centre glides there too instead of jumping.
TEST_F(Amplifier, ReturnToCentreIsRamped)
{
    Start(2, 4);
    unit->SetParameter(1027, kUnity);
    UnityBlock();
    UnityBlock();
    unit->SetParameter(1027, 0);
    const std::vector<int32_t> back = UnityBlock();
    EXPECT_EQ(0, back[0]);  // the first frame still at the old position
    EXPECT_GT(back[6], back[4]);
    EXPECT_GT(back[4], back[2]);
    EXPECT_EQ(std::vector<int32_t>(8, kUnity), UnityBlock());
}

TEST(ControlAmplifier, ScalesTheOneControlValue)
{
    UnitPtr<VosFxPAmplifier> unit = Make<VosFxPAmplifier>("c/amplifier");
    ASSERT_TRUE(unit);
    EXPECT_EQ(1, unit->GetInfo(kVosFxInfoIsControl));
    EXPECT_STREQ("Amplifier", unit->GetDisplayName());
    const VosFxFormat format = Format(44100, 2, 441);
    unit->SetFormat(&format);
    unit->SetParameter(1024, Fix(0.25));
    unit->SetParameter(1027, kUnity);  // no pan in control mode
    // The value and the word after it: only the value is touched.
    int32_t value[2] = {Fix(2.0), 1234};
    ASSERT_EQ(0, unit->Process(value, nullptr));
    EXPECT_EQ(Fix(0.5), value[0]);
    EXPECT_EQ(1234, value[1]);
    EXPECT_EQ(64, unit->GetPreviousPan());

    const auto* table = reinterpret_cast<const VosFxControlInputTable*>(unit->GetInfo(kVosFxInfoControlInputs));
    ASSERT_NE(nullptr, table);
    ASSERT_EQ(2, table->count);
    EXPECT_STREQ("Scale", table->entries[0].name);
    EXPECT_EQ(1025, table->entries[0].controlId);
    EXPECT_EQ(10 * kUnity, table->entries[0].span);
    EXPECT_STREQ("Pan", table->entries[1].name);
    EXPECT_EQ(-kUnity, table->entries[1].lowest);

    UnitPtr<VosFxPAmplifier> plain = Make<VosFxPAmplifier>("amplifier");
    ASSERT_TRUE(plain);
    EXPECT_EQ(0, plain->GetInfo(kVosFxInfoIsControl));
    plain->SetParameter(kVosFxParamControlMode, 0);  // any value switches it
    EXPECT_EQ(1, plain->GetInfo(kVosFxInfoIsControl));
}

TEST_F(Amplifier, TextParametersReachTheUnit)
{
    Start(1, 4);
    unit->SetParametersText("p=1024=4.0;2048=0;1029=1");
    std::vector<int32_t> block(4, Fix(0.25));
    unit->Process(block.data(), nullptr);
    unit->Process(block.data(), nullptr);
    EXPECT_EQ(Fix(4.0), unit->GetPreviousGain());
}

} // namespace

}  // namespace amplifier_test
