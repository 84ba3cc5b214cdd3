// The compressor: the derived levels of the defaults and of the microphone
// preset, the steady output level against the input level (below threshold,
// compressing, limiting), expansion below ratio 1, stereo channels detected
// apart, the key signal, RMS release, and values that would divide by zero.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/KxContext.h"
#include "sound/VosContext.h"
#include "synth/units/VosFxPCompressor.h"
#include "UnitTestSupport.h"

namespace compressor_test
{

using namespace unit_test;

namespace {

constexpr int32_t kFrames = 441;

UnitPtr<VosFxPCompressor> Start(int32_t rate, int32_t channels)
{
    UnitPtr<VosFxPCompressor> unit = Make<VosFxPCompressor>("compressor");
    if (!unit)
        return unit;
    const VosFxFormat format = Format(rate, channels, kFrames);
    EXPECT_EQ(0, unit->SetFormat(&format));
    return unit;
}

double Db(double level)
{
    return 20 * std::log10(level);
}

double Level(double db)
{
    return std::pow(10, db / 20);
}

// The output level of a constant input of the given level after a second.
double SteadyDb(VosFxPCompressor* unit, double inputDb, int32_t channels = 1)
{
    const int32_t level = Fix(Level(inputDb));
    const size_t samples = static_cast<size_t>(kFrames * channels);
    std::vector<int32_t> block(samples);
    for (int32_t b = 0; b < 100; ++b)
    {
        block.assign(samples, level);
        EXPECT_EQ(0, unit->Process(block.data(), nullptr));
    }
    return Db(block.back() / 16777216.0);
}

// The p attribute of a network text.
std::string UnitParameters(const char* network)
{
    const std::string text(network);
    const size_t start = text.find("p=\"") + 3;
    return text.substr(start, text.find('"', start) - start);
}

} // namespace

TEST(Compressor, DerivedDefaultsAt44100)
{
    UnitPtr<VosFxPCompressor> unit = Start(44100, 1);
    ASSERT_TRUE(unit);
    std::vector<int32_t> block(kFrames, 0);
    unit->Process(block.data(), nullptr);
    const VosFxPCompressor::Derived& d = unit->GetDerived();
    EXPECT_NEAR(1 - std::pow(2.0, -1 / 44.1), d.attackCoefficient / 16777216.0, 2e-4);
    EXPECT_NEAR(1 - std::pow(2.0, -1 / 4410.0), d.releaseCoefficient / 16777216.0, 2e-5);
    EXPECT_NEAR(0.3162, d.thresholdLevel / 16777216.0, 1e-3);
    EXPECT_NEAR(0.7079, d.limitLevel / 16777216.0, 1e-3);
    EXPECT_NEAR(0.5, d.inverseRatio / 16777216.0, 1e-6);
    // Limiting starts at +4 dB of input: 2 x (-3) + 10.
    EXPECT_NEAR(4.0, Db(d.limitOnset / 16777216.0), 0.05);
}

// Threshold -10 dB, ratio 2, limit -3 dB reached at +4 dB of input.
TEST(Compressor, SteadyOutputAgainstInput)
{
    struct Case
    {
        double in, out;
    };
    const Case cases[] = {
        {-30.0, -30.0}, {-12.0, -12.0}, {-6.0, -8.0}, {0.0, -5.0}, {3.0, -3.5}, {6.0, -3.0}, {12.0, -3.0},
    };
    for (const Case& c : cases)
    {
        UnitPtr<VosFxPCompressor> unit = Start(44100, 1);
        ASSERT_TRUE(unit);
        EXPECT_NEAR(c.out, SteadyDb(unit.get(), c.in), 0.25) << c.in;
    }
}

TEST(Compressor, BelowThresholdPassesUnchanged)
{
    UnitPtr<VosFxPCompressor> unit = Start(44100, 2);
    ASSERT_TRUE(unit);
    for (int32_t b = 0; b < 20; ++b)
    {
        std::vector<int32_t> block(2 * kFrames);
        for (int32_t i = 0; i < 2 * kFrames; ++i)
            block[i] = Fix(0.25 * std::sin(0.01 * (b * 2 * kFrames + i)));
        const std::vector<int32_t> in = block;
        unit->Process(block.data(), nullptr);
        ASSERT_EQ(in, block);
    }
}

// A loud left channel is compressed; the quieter right one keeps every sample.
TEST(Compressor, StereoChannelsAreDetectedApart)
{
    UnitPtr<VosFxPCompressor> unit = Start(44100, 2);
    ASSERT_TRUE(unit);
    for (int32_t b = 0; b < 50; ++b)
    {
        std::vector<int32_t> block(2 * kFrames);
        for (int32_t i = 0; i < kFrames; ++i)
        {
            block[2 * i] = Fix(std::sin(0.05 * (b * kFrames + i)));
            block[2 * i + 1] = Fix(0.2 * std::sin(0.07 * (b * kFrames + i)));
        }
        const std::vector<int32_t> in = block;
        unit->Process(block.data(), nullptr);
        for (int32_t i = 0; i < kFrames; ++i)
            ASSERT_EQ(in[2 * i + 1], block[2 * i + 1]) << b << " " << i;
        if (b == 49)
        {
            EXPECT_GT(unit->GetEnvelope(0), unit->GetEnvelope(1));
            int32_t peak = 0;
            for (int32_t i = 0; i < kFrames; ++i)
                peak = std::max(peak, std::abs(block[2 * i]));
            EXPECT_LT(peak, Fix(0.75));
        }
    }
}

// Ratio 0.7: above the threshold the gain rises with the level.
TEST(Compressor, RatioBelowOneExpands)
{
    UnitPtr<VosFxPCompressor> unit = Start(44100, 1);
    ASSERT_TRUE(unit);
    unit->SetParametersText("1027=.7;1029=10.");
    EXPECT_GT(SteadyDb(unit.get(), -6.0), -6.0 + 1.0);
}

// A loud key signal compresses a quiet block that alone would pass.
TEST(Compressor, KeySignalDrivesTheDetector)
{
    UnitPtr<VosFxPCompressor> unit = Start(44100, 1);
    ASSERT_TRUE(unit);
    std::vector<int32_t> key(kFrames, kUnity);
    VosFxKeySignalBlock context;
    context.keySignal = key.data();
    std::vector<int32_t> block;
    for (int32_t b = 0; b < 20; ++b)
    {
        block.assign(kFrames, Fix(0.1));
        unit->Process(block.data(), &context);
    }
    EXPECT_LT(block.back(), Fix(0.07));  // (1.0 / 0.316)^-0.5 = 0.56
    // Another host's record is not taken for a key signal.
    VosFxBlockInfo info{};
    info.size = sizeof info;
    UnitPtr<VosFxPCompressor> plain = Start(44100, 1);
    block.assign(kFrames, Fix(0.1));
    plain->Process(block.data(), &info);
    EXPECT_EQ(Fix(0.1), block.back());
}

// RMS with attack >= release: the release coefficient is 1, so the envelope
// follows the RMS value down at once.
TEST(Compressor, RmsReleaseWithAttackAboveRelease)
{
    UnitPtr<VosFxPCompressor> unit = Start(44100, 1);
    ASSERT_TRUE(unit);
    unit->SetParametersText("1024=1;1025=.05;1026=.01");
    std::vector<int32_t> block(kFrames, kUnity);
    unit->Process(block.data(), nullptr);
    EXPECT_EQ(kUnity, unit->GetDerived().releaseCoefficient);
}

TEST(Compressor, MicrophonePreset)
{
    UnitPtr<VosFxPCompressor> unit = Start(44100, 1);
    ASSERT_TRUE(unit);
    const std::string text = UnitParameters(kVosCompressorMicrophonePreset);
    EXPECT_EQ("1024=0;1025=.022;1026=.344;1027=2.6;1028=-20.;1029=-2.;1030=6.4;1031=6.4", text);
    unit->SetParametersText(text.c_str());
    const int32_t* p = unit->GetParameters();
    EXPECT_EQ(0, p[0]);
    EXPECT_EQ(static_cast<int32_t>(0.022 * 16777216.0), p[1]);
    EXPECT_EQ(-(20 << 24), p[4]);
    std::vector<int32_t> block(kFrames, 0);
    unit->Process(block.data(), nullptr);
    const VosFxPCompressor::Derived& d = unit->GetDerived();
    EXPECT_NEAR(-20.0, Db(d.thresholdLevel / 16777216.0), 0.05);
    EXPECT_NEAR(-2.0, Db(d.limitLevel / 16777216.0), 0.05);
    EXPECT_NEAR(1 / 2.6, d.inverseRatio / 16777216.0, 1e-6);
    // -10 dB in and 6.4 dB of input gain lie 16.4 dB above the threshold,
    // which leave 16.4 / 2.6 dB; then 6.4 dB of output gain.
    EXPECT_NEAR(-20.0 + 16.4 / 2.6 + 6.4, SteadyDb(unit.get(), -10.0), 0.3);
}

// Values that would divide by zero are held before they divide; the unit
// keeps working.
TEST(Compressor, ZeroTimesRatiosAndLevels)
{
    const char* texts[] = {
        "1025=0;1026=0",      "1025=0.;1026=0.;1024=1", "1027=0",  "1027=-3.",  "1028=-127.;1029=-127.",
        "1028=127.;1029=127.", "1030=127.;1031=-127.",  "1025=-1.;1026=-1.;1027=-1.;1028=-1000;1029=-1000",
    };
    for (const char* text : texts)
    {
        SCOPED_TRACE(text);
        UnitPtr<VosFxPCompressor> unit = Start(8000, 2);
        ASSERT_TRUE(unit);
        unit->SetParametersText(text);
        for (int32_t b = 0; b < 10; ++b)
        {
            std::vector<int32_t> block(2 * kFrames);
            for (int32_t i = 0; i < 2 * kFrames; ++i)
                block[i] = Fix(std::sin(0.03 * i) * (b & 1 ? 1.0 : 0.01));
            ASSERT_EQ(0, unit->Process(block.data(), nullptr));
        }
        unit->SetParametersText("1024=0;1025=.001;1026=.1;1027=2.;1028=-10.;1029=-3.;1030=0;1031=0");
        EXPECT_NEAR(-5.0, SteadyDb(unit.get(), 0.0, 2), 0.25);
    }
}

// SetParameter takes the context's sound lock and leaves it as it was.
TEST(Compressor, SetParameterTakesTheSoundLock)
{
    KxContext app{"Gemvane", false};
    VosContext sound;
    sound.Init(&app);
    VosFxInitRecord record{};
    record.size = sizeof record;
    record.context = &sound;
    const intptr_t result = VosFxCreateUnit("compressor", &record);
    ASSERT_FALSE(VosFxIsError(result));
    UnitPtr<VosFxPCompressor> unit(dynamic_cast<VosFxPCompressor*>(reinterpret_cast<VosFxP*>(result)));
    unit->SetParameter(1027, 3 << 24);
    EXPECT_EQ(0, sound.GetLockDepth());
    sound.Lock();
    unit->SetParameter(1027, 4 << 24);  // re-entrant under the render's lock
    std::vector<int32_t> block(kFrames, 0);
    const VosFxFormat format = Format(44100, 1, kFrames);
    unit->SetFormat(&format);
    unit->Process(block.data(), nullptr);
    EXPECT_EQ(1, sound.GetLockDepth());
    sound.Unlock();
    EXPECT_EQ(4 << 24, unit->GetParameters()[3]);
}

}  // namespace compressor_test
