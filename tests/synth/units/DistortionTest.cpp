// The knee waveshaper and the soft clipper: the curve's values with the
// defaults, the knee limits, the control multipliers for one block, and the
// overdrive's drive, peak restoration, sign and silence.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "synth/units/VosFxEffectLimits.h"
#include "synth/units/VosFxPDistortion.h"
#include "synth/units/VosFxPOverdrive.h"
#include "UnitTestSupport.h"

namespace distortion_test
{

using namespace unit_test;

namespace {

template <typename T>
UnitPtr<T> Start(const char* id, int32_t channels, int32_t frames)
{
    UnitPtr<T> unit = Make<T>(id);
    if (!unit)
        return unit;
    const VosFxFormat format = Format(44100, channels, frames);
    EXPECT_EQ(0, unit->SetFormat(&format));
    return unit;
}

} // namespace

// Slope 4.0 up to the knee at 0.2 (0.8 lies above M = 0.7, so everything from
// the knee to full scale drops to 0.9 M = 0.63); full scale and beyond give M.
TEST(Distortion, KneeValuesWithTheDefaults)
{
    struct Case
    {
        double in, out;
    };
    const Case cases[] = {
        {0.0, 0.0},    {0.05, 0.2},    {0.1, 0.4},   {0.15, 0.6},   {0.2, 0.63},   {0.5, 0.63},
        {0.999, 0.63}, {1.0, 0.7},     {3.0, 0.7},   {-0.1, -0.4},  {-0.2, -0.63}, {-0.6, -0.63},
        {-1.0, -0.63}, {-1.01, -0.7},  {-100.0, -0.7},
    };
    UnitPtr<VosFxPDistortion> unit = Start<VosFxPDistortion>("distortion", 1, 1);
    ASSERT_TRUE(unit);
    for (const Case& c : cases)
    {
        int32_t sample = Fix(c.in);
        ASSERT_EQ(0, unit->Process(&sample, nullptr));
        EXPECT_NEAR(c.out, sample / 16777216.0, 1e-6) << c.in;
    }
}

TEST(Distortion, KneeLimits)
{
    struct Case
    {
        const char* text;
        int32_t x, y, m;
    };
    const Case cases[] = {
        {"1024=.05;1025=.05", 0x200000, 0x200000, 11744051},
        {"1024=.95;1025=.95", 0xE00000, 0xE00000, 11744051},
        {"1026=3.", 3355443, 13421773, 3 << 24},
        {"1026=-2.", 3355443, 13421773, -(2 << 24)},
        {"1024=.3;1025=.5;1026=.9", 5033164, 8388608, 15099494},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        UnitPtr<VosFxPDistortion> unit = Start<VosFxPDistortion>("distortion", 1, 1);
        ASSERT_TRUE(unit);
        unit->SetParametersText(c.text);
        EXPECT_EQ(c.x, unit->GetKneeInput());
        EXPECT_EQ(c.y, unit->GetKneeOutput());
        EXPECT_EQ(c.m, unit->GetMaximum());
    }
}

// A maximum multiplier of 0.5 holds one block at 0.35 (0.9 x 0.35 above it);
// the next block is back to 0.7.
TEST(Distortion, ControlInputsLastOneBlock)
{
    UnitPtr<VosFxPDistortion> unit = Start<VosFxPDistortion>("distortion", 1, 1);
    ASSERT_TRUE(unit);
    unit->SetParameter(1029, kUnity / 2);
    int32_t sample = 2 * kUnity;
    unit->Process(&sample, nullptr);
    EXPECT_NEAR(0.35, sample / 16777216.0, 1e-6);
    sample = 2 * kUnity;
    unit->Process(&sample, nullptr);
    EXPECT_NEAR(0.7, sample / 16777216.0, 1e-6);
}

TEST(Overdrive, DriveTable)
{
    UnitPtr<VosFxPOverdrive> unit = Start<VosFxPOverdrive>("overdrive", 1, 8);
    ASSERT_TRUE(unit);
    struct Case
    {
        int32_t drive;
        double k;
    };
    const Case cases[] = {{0, 1.0}, {-kUnity, 1.0}, {kUnity / 2, 10.0}, {kUnity / 4, std::sqrt(10.0)},
                          {kUnity, 100.0}, {4 * kUnity, 100.0}};
    for (const Case& c : cases)
        EXPECT_NEAR(c.k, unit->Amplification(c.drive) / 16777216.0, c.k * 1e-4) << c.drive;
    unit->SetParameter(1024, 0x7F000000);  // 127.0 percent
    EXPECT_EQ(0x64000000, unit->GetGain());
    unit->SetParameter(1024, -5);
    EXPECT_EQ(0, unit->GetGain());
}

// With gain 0 each sample becomes sgn(x)(1 - e^(-|x|/P)), scaled so that the
// processed peak equals the block's peak P again.
TEST(Overdrive, GainZeroShapesAndRestoresThePeak)
{
    const int32_t n = 64;
    UnitPtr<VosFxPOverdrive> unit = Start<VosFxPOverdrive>("overdrive", 1, n);
    ASSERT_TRUE(unit);
    unit->SetParameter(1024, 0);
    std::vector<int32_t> block(n);
    for (int32_t i = 0; i < n; ++i)
        block[i] = Fix(0.5 * std::sin(i * 0.3));
    const std::vector<int32_t> in = block;
    double peak = 0;
    for (int32_t i = 0; i < n; i += 2)
        peak = std::max(peak, std::fabs(in[i] / 16777216.0));
    double shapedPeak = 0;
    std::vector<double> shaped(n);
    for (int32_t i = 0; i < n; ++i)
    {
        const double x = in[i] / 16777216.0 / peak;
        shaped[i] = (x > 0 ? 1 : (x < 0 ? -1 : 0)) * (1 - std::exp(-std::fabs(x)));
        shapedPeak = std::max(shapedPeak, std::fabs(shaped[i]));
    }
    ASSERT_EQ(0, unit->Process(block.data(), nullptr));
    double outPeak = 0;
    for (int32_t i = 0; i < n; ++i)
    {
        EXPECT_NEAR(shaped[i] * peak / shapedPeak, block[i] / 16777216.0, 2e-3) << i;
        EXPECT_GE(static_cast<int64_t>(block[i]) * in[i], 0) << i;  // never the opposite sign
        outPeak = std::max(outPeak, std::fabs(block[i] / 16777216.0));
    }
    EXPECT_NEAR(peak, outPeak, 1e-5);
}

TEST(Overdrive, SilenceStaysSilent)
{
    UnitPtr<VosFxPOverdrive> unit = Start<VosFxPOverdrive>("overdrive", 2, 32);
    ASSERT_TRUE(unit);
    unit->SetParameter(1024, 100 << 24);
    std::vector<int32_t> block(64, 0);
    ASSERT_EQ(0, unit->Process(block.data(), nullptr));
    for (int32_t s : block)
        EXPECT_EQ(0, s);
}

// Full drive squares a sine off; the loudest sample stays where it was.
TEST(Overdrive, FullDriveKeepsTheLevel)
{
    UnitPtr<VosFxPOverdrive> unit = Start<VosFxPOverdrive>("overdrive", 1, 100);
    ASSERT_TRUE(unit);
    unit->SetParameter(1024, 100 << 24);
    std::vector<int32_t> block(100);
    for (int32_t i = 0; i < 100; ++i)
        block[i] = Fix(0.25 * std::sin(2 * M_PI * i / 50.0));
    const std::vector<int32_t> in = block;
    unit->Process(block.data(), nullptr);
    int32_t inPeak = 0, outPeak = 0;
    for (int32_t i = 0; i < 100; ++i)
    {
        inPeak = std::max(inPeak, std::abs(in[i]));
        outPeak = std::max(outPeak, std::abs(block[i]));
        EXPECT_GE(static_cast<int64_t>(block[i]) * in[i], 0) << i;
    }
    EXPECT_NEAR(inPeak, outPeak, 64);
    // Near the zero crossing the clipped sine is far above the plain one.
    EXPECT_GT(std::abs(block[3]), 2 * std::abs(in[3]));
}

TEST(Overdrive, FailedBufferPassesTheBlock)
{
    UnitPtr<VosFxPOverdrive> unit = Make<VosFxPOverdrive>("overdrive");
    ASSERT_TRUE(unit);
    const VosFxFormat format = Format(44100, 1, 16);
    VosFxFailNextAllocations(1);
    EXPECT_EQ(-998, unit->SetFormat(&format));
    std::vector<int32_t> block(16, 12345);
    EXPECT_EQ(0, unit->Process(block.data(), nullptr));
    EXPECT_EQ(12345, block[7]);
}

}  // namespace distortion_test
