// The graphic equaliser: band counts across rates, the measured response of
// a cut and a boost at a band's centre and their product, identity with every
// level at 0, the off switch, stereo channels kept apart, and the ranges of
// the lowest band and the levels.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "synth/units/VosFxEffectLimits.h"
#include "synth/units/VosFxPEqualiser.h"
#include "UnitTestSupport.h"

namespace equaliser_test
{

using namespace unit_test;

namespace {

constexpr int32_t kFrames = 441;

UnitPtr<VosFxPEqualiser> Start(int32_t rate, int32_t channels, int32_t frames = kFrames)
{
    UnitPtr<VosFxPEqualiser> unit = Make<VosFxPEqualiser>("equaliser");
    if (!unit)
        return unit;
    const VosFxFormat format = Format(rate, channels, frames);
    EXPECT_EQ(0, unit->SetFormat(&format));
    return unit;
}

// A sine of the given frequency and amplitude through the units in series,
// mono; the output's peak over the last second of two.
double SinePeak(std::vector<VosFxPEqualiser*> units, int32_t rate, double hertz, double amplitude,
                std::vector<int32_t>* input = nullptr, std::vector<int32_t>* output = nullptr)
{
    double peak = 0;
    const int32_t blocks = 2 * rate / kFrames;
    for (int32_t b = 0; b < blocks; ++b)
    {
        std::vector<int32_t> block(kFrames);
        for (int32_t i = 0; i < kFrames; ++i)
            block[i] = Fix(amplitude * std::sin(2 * M_PI * hertz * (b * kFrames + i) / rate));
        if (input)
            input->insert(input->end(), block.begin(), block.end());
        for (VosFxPEqualiser* unit : units)
            EXPECT_EQ(0, unit->Process(block.data(), nullptr));
        if (output)
            output->insert(output->end(), block.begin(), block.end());
        if (b >= blocks / 2)
            for (int32_t s : block)
                peak = std::max(peak, std::fabs(s / 16777216.0));
    }
    return peak;
}

double Db(double ratio)
{
    return 20 * std::log10(ratio);
}

} // namespace

TEST(Equaliser, BandCountsFollowTheRate)
{
    struct Case
    {
        int32_t rate;
        int32_t step;
        int32_t bands;
        int32_t shown;
    };
    const Case cases[] = {
        {44100, 1, 10, 10}, {48000, 1, 10, 10}, {22050, 1, 9, 9}, {11025, 1, 8, 8},
        {44100, 2, 10, 5},  {22050, 2, 9, 5},   {11025, 2, 8, 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.rate << " step " << c.step);
        UnitPtr<VosFxPEqualiser> unit = Start(c.rate, 1);
        ASSERT_TRUE(unit);
        unit->SetParameter(1028, c.step);
        std::vector<int32_t> block(kFrames, 0);
        unit->Process(block.data(), nullptr);
        EXPECT_EQ(c.bands, unit->GetBandCount());
        EXPECT_EQ(c.shown, unit->GetInfo(VosFxPEqualiser::kInfoBandsShown));
        // 2 pi x 31.25 / rate
        EXPECT_NEAR(2 * M_PI * 31.25 / c.rate, unit->GetBaseFrequency() / 16777216.0, 1e-6);
    }
}

// Band 5 sits at 1000 Hz: -6 dB there measures -6 dB, +6 dB measures +6 dB,
// and the cut followed by the boost gives back the input.
TEST(Equaliser, CutThenBoostIsNearIdentity)
{
    struct Case
    {
        int32_t rate;
        int32_t band;
        double hertz;
        double error;  // largest difference from the input once settled
    };
    // The lowest band's poles lie so near 1 that the truncation of each
    // product adds up to a small offset.
    const Case cases[] = {
        {44100, 5, 1000.0, 2e-4}, {44100, 0, 31.25, 5e-3}, {44100, 9, 16000.0, 2e-4}, {22050, 5, 1000.0, 2e-4}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.rate << " band " << c.band);
        UnitPtr<VosFxPEqualiser> cut = Start(c.rate, 1);
        UnitPtr<VosFxPEqualiser> boost = Start(c.rate, 1);
        ASSERT_TRUE(cut && boost);
        cut->SetParameter(1050 + c.band, -(6 << 24));
        boost->SetParameter(1050 + c.band, 6 << 24);

        EXPECT_NEAR(-6.0, Db(SinePeak({cut.get()}, c.rate, c.hertz, 0.5) / 0.5), 0.1);
        EXPECT_NEAR(6.0, Db(SinePeak({boost.get()}, c.rate, c.hertz, 0.25) / 0.25), 0.1);

        UnitPtr<VosFxPEqualiser> first = Start(c.rate, 1);
        UnitPtr<VosFxPEqualiser> second = Start(c.rate, 1);
        first->SetParameter(1050 + c.band, -(6 << 24));
        second->SetParameter(1050 + c.band, 6 << 24);
        for (double hertz : {c.hertz / 3, c.hertz, c.hertz * 1.4})
        {
            std::vector<int32_t> in, out;
            SinePeak({first.get(), second.get()}, c.rate, hertz, 0.5, &in, &out);
            double worst = 0;
            for (size_t i = in.size() / 2; i < in.size(); ++i)
                worst = std::max(worst, std::fabs((out[i] - in[i]) / 16777216.0));
            EXPECT_LT(worst, c.error) << hertz;
        }
    }
}

TEST(Equaliser, LevelsAtZeroAndOffLeaveTheBlock)
{
    struct Case
    {
        const char* text;
    };
    const Case cases[] = {
        {""},
        {"1025=5.;1028=2"},                 // 1025 is accepted and changes nothing
        {"1024=0;1052=12.;1027=6."},        // off: the bands and the output level do nothing
        {"1055=3.;1055=0."},                // back to 0 dB: skipped
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        UnitPtr<VosFxPEqualiser> unit = Start(44100, 2);
        ASSERT_TRUE(unit);
        unit->SetParametersText(c.text);
        for (int32_t b = 0; b < 4; ++b)
        {
            std::vector<int32_t> block(2 * kFrames);
            for (int32_t i = 0; i < 2 * kFrames; ++i)
                block[i] = ((i + b) * 104729) % 3000000 - 1500000;
            const std::vector<int32_t> in = block;
            unit->Process(block.data(), nullptr);
            ASSERT_EQ(in, block);
        }
    }
}

TEST(Equaliser, OutputLevelAppliesAtOnce)
{
    UnitPtr<VosFxPEqualiser> unit = Start(44100, 1);
    ASSERT_TRUE(unit);
    unit->SetParameter(1027, -(6 << 24));
    std::vector<int32_t> block(kFrames, kUnity / 2);
    unit->Process(block.data(), nullptr);
    EXPECT_NEAR(0.5 * std::pow(10, -6.0 / 20), block[100] / 16777216.0, 2e-3);
}

// A band boosting the left does not leak into a silent right channel.
TEST(Equaliser, StereoChannelsAreFilteredApart)
{
    UnitPtr<VosFxPEqualiser> unit = Start(44100, 2);
    ASSERT_TRUE(unit);
    unit->SetParameter(1055, 9 << 24);
    for (int32_t b = 0; b < 50; ++b)
    {
        std::vector<int32_t> block(2 * kFrames, 0);
        for (int32_t i = 0; i < kFrames; ++i)
            block[2 * i] = Fix(0.3 * std::sin(2 * M_PI * 1000.0 * (b * kFrames + i) / 44100));
        unit->Process(block.data(), nullptr);
        for (int32_t i = 0; i < kFrames; ++i)
            ASSERT_EQ(0, block[2 * i + 1]) << b << " " << i;
    }
}

TEST(Equaliser, LowestBandAndLevelRanges)
{
    struct Case
    {
        const char* text;
        int32_t lowest;  // 16.16 Hz
        int32_t bands;   // at 44100 Hz
    };
    const Case cases[] = {
        {"1026=.0625", 4096000, 9},                 // 62.5 Hz
        {"1026=0", 2048000, 10},                    // not above 0: kept
        {"1026=-1.", 2048000, 10},
        {"1026=1", kVosEqualiserMinLowestBand, 10}, // far below 1 Hz: held at 1 Hz
        {"1026=30.", 1966080000, 0},                // 30 kHz: no band fits
        {"1026=127.", INT32_MAX, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        UnitPtr<VosFxPEqualiser> unit = Start(44100, 1);
        ASSERT_TRUE(unit);
        unit->SetParametersText(c.text);
        unit->SetParametersText("1050=40.;1051=-127.;1059=127.");
        std::vector<int32_t> block(kFrames, kUnity / 4);
        EXPECT_EQ(0, unit->Process(block.data(), nullptr));
        EXPECT_EQ(c.lowest, unit->GetLowestBand());
        EXPECT_EQ(c.bands, unit->GetBandCount());
        EXPECT_EQ(kVosEqualiserMaxLevelDb, unit->GetBand(0).level);
        EXPECT_EQ(-kVosEqualiserMaxLevelDb, unit->GetBand(1).level);
        EXPECT_EQ(kVosEqualiserMaxLevelDb, unit->GetBand(9).level);
    }
}

TEST(Equaliser, FailedBufferAnswers998)
{
    UnitPtr<VosFxPEqualiser> unit = Make<VosFxPEqualiser>("mom");
    ASSERT_TRUE(unit);
    const VosFxFormat format = Format(44100, 2, 64);
    VosFxFailNextAllocations(1);
    EXPECT_EQ(-998, unit->SetFormat(&format));
    VosFxFailNextAllocations(0);
    unit->SetParameter(1050, 6 << 24);
    std::vector<int32_t> block(128, 4321);
    EXPECT_EQ(0, unit->Process(block.data(), nullptr));
    EXPECT_EQ(4321, block[9]);
    EXPECT_EQ(0, unit->SetFormat(&format));
}

// A step of 2 taken up after the first block widens band 2 to two octaves:
// an octave above its centre it lifts more than the one-octave band does.
TEST(Equaliser, StepChangeTakesEffectAtTheNextBlock)
{
    UnitPtr<VosFxPEqualiser> narrow = Start(44100, 1);
    UnitPtr<VosFxPEqualiser> wide = Start(44100, 1);
    ASSERT_TRUE(narrow && wide);
    std::vector<int32_t> block(kFrames, 0);
    narrow->Process(block.data(), nullptr);
    wide->Process(block.data(), nullptr);
    narrow->SetParameter(1052, 6 << 24);
    wide->SetParameter(1052, 6 << 24);
    narrow->Process(block.data(), nullptr);
    wide->Process(block.data(), nullptr);
    wide->SetParameter(1028, 2);
    const double narrowGain = Db(SinePeak({narrow.get()}, 44100, 250.0, 0.25) / 0.25);
    const double wideGain = Db(SinePeak({wide.get()}, 44100, 250.0, 0.25) / 0.25);
    EXPECT_GT(wideGain, narrowGain + 0.5);
    EXPECT_NEAR(6.0, Db(SinePeak({wide.get()}, 44100, 125.0, 0.25) / 0.25), 0.1);
}

}  // namespace equaliser_test
