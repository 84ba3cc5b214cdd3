// The reverb: bank counts after set-up and after presets, the clamped counts,
// comb lengths across rates, the input filters, width, pre-delay, the General
// MIDI 2 time, the level controls, and impulses through every preset.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstring>
#include <vector>

#include "synth/units/VosFxPReverb.h"
#include "synth/units/VosFxUnitLimits.h"
#include "UnitTestSupport.h"

namespace reverb_test
{

using namespace unit_test;

namespace {

class Reverb : public ::testing::Test
{
protected:
    UnitPtr<VosFxPReverb> Start(int32_t rate, int32_t channels, int32_t frames)
    {
        UnitPtr<VosFxPReverb> unit = Make<VosFxPReverb>("reverb");
        if (!unit)
            return unit;
        const VosFxFormat format = Format(rate, channels, frames);
        EXPECT_EQ(0, unit->SetFormat(&format));
        return unit;
    }
    // One block: an impulse of the given height at its start when asked.
    static std::vector<int32_t> Run(VosFxPReverb* unit, int32_t samples, int32_t impulse = 0)
    {
        std::vector<int32_t> block(static_cast<size_t>(samples), 0);
        if (impulse)
        {
            block[0] = impulse;
            if (unit->GetFormat().channels == 2)
                block[1] = impulse;
        }
        EXPECT_EQ(0, unit->Process(block.data(), nullptr));
        return block;
    }
    static double Energy(const std::vector<int32_t>& block)
    {
        double sum = 0;
        for (int32_t s : block)
            sum += static_cast<double>(s) * s;
        return sum;
    }
};

// Set-up runs one comb and two all-passes with the low-pass held at 0.02;
// preset 0 afterwards gives six combs and its low-pass scaled to the rate.
TEST_F(Reverb, CountsAfterSetUpAndAfterPresetZero)
{
    struct Case
    {
        int32_t rate;
        int32_t presetLowPass;
    };
    const Case cases[] = {
        {44100, 12247367},
        {48000, static_cast<int32_t>((int64_t(12247367) * ((int64_t(44100) << 24) / 48000)) >> 24)},
        {22050, kUnity},  // 0.73 x 2 is held at 1.0
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.rate);
        UnitPtr<VosFxPReverb> unit = Start(c.rate, 2, 441);
        Run(unit.get(), 882);
        VosFxPReverb::Inspection s = unit->Inspect();
        EXPECT_EQ(1, s.activeCombs);
        EXPECT_EQ(2, s.activeAllPasses);
        EXPECT_EQ(Fix(1.1), s.reverbTime);
        EXPECT_EQ(Fix(0.17), s.damping);
        EXPECT_EQ(335544, s.lowPassCutoff);
        EXPECT_EQ(0, s.highPassCutoff);
        EXPECT_EQ(kUnity, s.width);
        EXPECT_EQ(0, s.activePreDelay);
        EXPECT_EQ(kUnity, s.normalisation);

        unit->SetParameter(1024, 0);
        Run(unit.get(), 882);
        s = unit->Inspect();
        EXPECT_EQ(6, s.activeCombs);
        EXPECT_EQ(2, s.activeAllPasses);
        EXPECT_EQ(c.presetLowPass, s.lowPassCutoff);
        EXPECT_EQ(kUnity / 6, s.normalisation);
    }
}

// Counts from texts are held to the fixed banks of eight combs and four
// all-passes (beyond them the banks would overrun).
TEST_F(Reverb, CountsAreHeldToTheBanks)
{
    struct Case
    {
        const char* text;
        int32_t combs, allPasses;
    };
    const Case cases[] = {
        {"1033=0;1034=0", 1, 0},         {"1033=-5;1034=-1", 1, 0},  {"1033=8;1034=4", 8, 4},
        {"1033=9;1034=5", 8, 4},         {"1033=1000;1034=1000", 8, 4}, {"1033=3;1034=1", 3, 1},
        {"1033=2147483647;1034=-2147483648", 8, 0},
    };
    UnitPtr<VosFxPReverb> unit = Start(44100, 2, 441);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        unit->SetParametersText(c.text);
        Run(unit.get(), 882, kUnity);
        const VosFxPReverb::Inspection s = unit->Inspect();
        EXPECT_EQ(c.combs, s.activeCombs);
        EXPECT_EQ(c.allPasses, s.activeAllPasses);
        EXPECT_EQ(kUnity / c.combs, s.normalisation);
    }
}

TEST_F(Reverb, CombLengthsFollowTheRate)
{
    struct Case
    {
        int32_t rate;
        int32_t firstLeft, lastLeft, firstRight, firstAllPass;
    };
    const Case cases[] = {
        {44100, 1116, 1617, 1139, 556},
        {48000, 1214, 1759, 1239, 605},
        {22050, 558, 808, 569, 278},
        {96000, 2429, 3519, 2479, 1210},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.rate);
        UnitPtr<VosFxPReverb> unit = Start(c.rate, 2, 64);
        const VosFxPReverb::Inspection s = unit->Inspect();
        EXPECT_EQ(c.firstLeft, s.combLength[0][0]);
        EXPECT_EQ(c.lastLeft, s.combLength[0][7]);
        EXPECT_EQ(c.firstRight, s.combLength[1][0]);
        EXPECT_EQ(c.firstAllPass, s.allPassLength[0][0]);
    }
    UnitPtr<VosFxPReverb> unit = Start(44100, 2, 64);
    const int32_t tuning[] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_EQ(tuning[i], unit->Inspect().combLength[0][i]);
        EXPECT_EQ(tuning[i] + 23, unit->Inspect().combLength[1][i]);
    }
}

// Damping 0: no damping coefficient and no lengthening of the time by 1.5.
TEST_F(Reverb, DampingZeroKeepsTheTime)
{
    UnitPtr<VosFxPReverb> damped = Start(44100, 2, 441);
    UnitPtr<VosFxPReverb> plain = Start(44100, 2, 441);
    for (VosFxPReverb* unit : {damped.get(), plain.get()})
        unit->SetParametersText("1024=0;1027=1.;1033=8");
    plain->SetParameter(1028, 0);
    Run(damped.get(), 882);
    Run(plain.get(), 882);
    EXPECT_EQ(0, plain->Inspect().combDamping);
    EXPECT_GT(damped->Inspect().combDamping, 0);
    // 0.001^(1617 / 44100) and 0.001^(1617 / 66150).
    EXPECT_NEAR(std::pow(0.001, 1617.0 / 44100.0), plain->Inspect().combFeedback / 16777216.0, 0.01);
    EXPECT_NEAR(std::pow(0.001, 1617.0 / 66150.0), damped->Inspect().combFeedback / 16777216.0, 0.01);
}

// General MIDI 2 time: e^((v - 40) x 0.025) s, never below the other path's
// 0.01 s, whatever the value.
TEST_F(Reverb, GeneralMidiTime)
{
    UnitPtr<VosFxPReverb> unit = Start(44100, 2, 441);
    struct Case
    {
        int32_t value;
        double seconds;
    };
    const Case cases[] = {{40, 1.0}, {0, std::exp(-1.0)}, {127, std::exp(87 * 0.025)}, {64, std::exp(0.6)}};
    for (const Case& c : cases)
    {
        unit->SetParameter(1025, c.value);
        EXPECT_NEAR(c.seconds, unit->Inspect().reverbTime / 16777216.0, 0.03 * c.seconds) << c.value;
    }
    for (const int32_t v : {INT32_MIN, -100000, -1, 128, 100000, INT32_MAX})
    {
        unit->SetParameter(1025, v);
        EXPECT_GE(unit->Inspect().reverbTime, 167772) << v;
        EXPECT_LE(unit->Inspect().reverbTime, Fix(9.0)) << v;
        Run(unit.get(), 882, kUnity);
    }
    unit->SetParameter(1027, 0);
    EXPECT_EQ(167772, unit->Inspect().reverbTime);
}

TEST_F(Reverb, RangesOfTheOtherSettings)
{
    UnitPtr<VosFxPReverb> unit = Start(44100, 2, 441);
    struct Case
    {
        int32_t id, value;
        int32_t VosFxPReverb::Inspection::*field;
        int32_t expected;
    };
    const Case cases[] = {
        {1028, -5, &VosFxPReverb::Inspection::damping, 0},
        {1028, kUnity, &VosFxPReverb::Inspection::damping, 15938355},
        {1031, 0, &VosFxPReverb::Inspection::lowPassCutoff, 335544},
        {1031, 2 * kUnity, &VosFxPReverb::Inspection::lowPassCutoff, kUnity},
        {1031, 12247367, &VosFxPReverb::Inspection::lowPassCutoff, 12247367},
        {1032, -1, &VosFxPReverb::Inspection::highPassCutoff, 0},
        {1032, kUnity, &VosFxPReverb::Inspection::highPassCutoff, 15938355},
        {1030, 3 * kUnity, &VosFxPReverb::Inspection::requestedPreDelay, kVosReverbMaxPreDelay},
    };
    for (const Case& c : cases)
    {
        unit->SetParameter(c.id, c.value);
        EXPECT_EQ(c.expected, unit->Inspect().*(c.field)) << c.id << "=" << c.value;
    }
    // A value without a point is raw 8.24: the same cutoff as .73.
    unit->SetParametersText("1031=.73");
    EXPECT_EQ(12247367, unit->Inspect().lowPassCutoff);
}

TEST_F(Reverb, PresetsOutsideTheTableChangeNothing)
{
    UnitPtr<VosFxPReverb> unit = Start(44100, 2, 441);
    unit->SetParametersText("1024=0;1027=2.;1028=.5");
    for (const int32_t preset : {32, 5, 6, 7, -1, 33, INT32_MIN})
    {
        unit->SetParameter(1024, preset);
        EXPECT_EQ(Fix(2.0), unit->Inspect().reverbTime) << preset;
        EXPECT_EQ(Fix(0.5), unit->Inspect().damping) << preset;
    }
    EXPECT_STREQ("Hangar", VosFxPReverb::PresetName(19));
    EXPECT_EQ(nullptr, VosFxPReverb::PresetName(6));
    unit->SetParameter(1024, 19);
    EXPECT_EQ(Fix(10.05), unit->Inspect().reverbTime);
}

// Width 0: both sides carry (L + R) / 2 times the normalisation; width 1.0
// keeps the banks apart.
TEST_F(Reverb, WidthMatrix)
{
    UnitPtr<VosFxPReverb> narrow = Start(44100, 2, 441);
    UnitPtr<VosFxPReverb> wide = Start(44100, 2, 441);
    narrow->SetParametersText("1024=0;1029=0.");
    wide->SetParameter(1024, 0);
    bool differs = false;
    double energy = 0;
    for (int b = 0; b < 20; ++b)
    {
        const std::vector<int32_t> n = Run(narrow.get(), 882, b == 0 ? kUnity : 0);
        const std::vector<int32_t> w = Run(wide.get(), 882, b == 0 ? kUnity : 0);
        for (size_t i = 0; i < n.size(); i += 2)
        {
            ASSERT_EQ(n[i], n[i + 1]) << "block " << b << " frame " << i / 2;
            differs |= w[i] != w[i + 1];
            // The mid of the wide output, up to the truncations.
            ASSERT_NEAR((static_cast<double>(w[i]) + w[i + 1]) / 2, n[i], 2.0);
        }
        energy += Energy(n);
    }
    EXPECT_TRUE(differs);
    EXPECT_GT(energy, 0);
}

// A mono block uses the left banks and the normalisation without the width
// matrix: the left side of a stereo unit at width 1.0 fed the same signal.
TEST_F(Reverb, MonoMatchesTheLeftBank)
{
    UnitPtr<VosFxPReverb> mono = Start(44100, 1, 441);
    UnitPtr<VosFxPReverb> stereo = Start(44100, 2, 441);
    mono->SetParameter(1024, 3);
    stereo->SetParameter(1024, 3);
    for (VosFxPReverb* unit : {mono.get(), stereo.get()})
        unit->SetParameter(1030, 0);
    for (int b = 0; b < 30; ++b)
    {
        std::vector<int32_t> m(441);
        std::vector<int32_t> s(882);
        for (int i = 0; i < 441; ++i)
        {
            const int32_t x = static_cast<int32_t>(((i * 7919 + b * 104729) % 2001) - 1000) * 4096;
            m[static_cast<size_t>(i)] = x;
            s[static_cast<size_t>(2 * i)] = s[static_cast<size_t>(2 * i + 1)] = x;
        }
        mono->Process(m.data(), nullptr);
        stereo->Process(s.data(), nullptr);
        for (int i = 0; i < 441; ++i)
            ASSERT_EQ(s[static_cast<size_t>(2 * i)], m[static_cast<size_t>(i)]) << "block " << b << " sample " << i;
    }
}

// A pre-delay of exactly one block returns the previous block's reverberation;
// a longer one carries it across blocks.
TEST_F(Reverb, PreDelayDelaysTheWetSignal)
{
    struct Case
    {
        int32_t channels, frames, delayFrames;
    };
    const Case cases[] = {{2, 441, 441}, {1, 441, 441}, {2, 100, 441}, {2, 441, 150}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.channels << " ch, " << c.frames << " frames, delay " << c.delayFrames);
        UnitPtr<VosFxPReverb> delayed = Start(44100, c.channels, c.frames);
        UnitPtr<VosFxPReverb> direct = Start(44100, c.channels, c.frames);
        // The smallest 8.24 time that gives exactly delayFrames frames.
        const int32_t seconds = static_cast<int32_t>(((int64_t(c.delayFrames) << 24) + 44099) / 44100);
        delayed->SetParameter(1024, 0);
        direct->SetParameter(1024, 0);
        delayed->SetParameter(1030, seconds);
        const int32_t n = c.frames * c.channels;
        std::vector<int32_t> a;
        std::vector<int32_t> b;
        for (int k = 0; k < 40; ++k)
        {
            const std::vector<int32_t> x = Run(delayed.get(), n, k == 0 ? kUnity : 0);
            const std::vector<int32_t> y = Run(direct.get(), n, k == 0 ? kUnity : 0);
            a.insert(a.end(), x.begin(), x.end());
            b.insert(b.end(), y.begin(), y.end());
        }
        const size_t shift = static_cast<size_t>(c.delayFrames * c.channels);
        ASSERT_EQ(shift, static_cast<size_t>(delayed->Inspect().preDelaySamples));
        for (size_t i = 0; i < shift; ++i)
            ASSERT_EQ(0, a[i]);
        for (size_t i = shift; i < a.size(); ++i)
            ASSERT_EQ(b[i - shift], a[i]) << "sample " << i;
    }
}

// Setting the pre-delay in force again neither rebuilds nor clears the line;
// a new value does; a negative one is refused.
TEST_F(Reverb, PreDelayReset)
{
    UnitPtr<VosFxPReverb> unit = Start(44100, 2, 441);
    UnitPtr<VosFxPReverb> twin = Start(44100, 2, 441);
    for (VosFxPReverb* u : {unit.get(), twin.get()})
        u->SetParametersText("1024=0;1030=.05");
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_EQ(Run(twin.get(), 882, k == 0 ? kUnity : 0), Run(unit.get(), 882, k == 0 ? kUnity : 0));
    }
    const int32_t inForce = unit->Inspect().activePreDelay;
    unit->SetParameter(1030, inForce);
    unit->SetParameter(1030, -Fix(0.1));  // refused
    EXPECT_EQ(inForce, unit->Inspect().requestedPreDelay);
    // A request withdrawn before the next block leaves the line alone too.
    unit->SetParameter(1030, Fix(0.2));
    unit->SetParameter(1030, inForce);
    for (int k = 0; k < 10; ++k)
        ASSERT_EQ(Run(twin.get(), 882), Run(unit.get(), 882)) << "block " << k;

    // A different value clears the line: what was stored in it is lost.
    unit->SetParameter(1030, inForce + 1);
    twin->SetParameter(1030, inForce);
    EXPECT_NE(Run(twin.get(), 882), Run(unit.get(), 882));
}

TEST_F(Reverb, ResetSilencesTheTail)
{
    UnitPtr<VosFxPReverb> unit = Start(44100, 2, 441);
    unit->SetParameter(1024, 16);
    Run(unit.get(), 882, kUnity);
    for (int k = 0; k < 5; ++k)
        Run(unit.get(), 882);
    EXPECT_GT(Energy(Run(unit.get(), 882)), 0);
    unit->SetParameter(514, 0);
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(0, Energy(Run(unit.get(), 882)));
}

// A "Wet Level" control arriving before any wet level was set adds to the own
// copy, which starts at 0: wet 0.5 for that block.
TEST_F(Reverb, LevelControls)
{
    UnitPtr<VosFxPReverb> unit = Start(44100, 2, 441);
    unit->SetParameter(1040, Fix(0.5));
    Run(unit.get(), 882);
    EXPECT_EQ(Fix(0.5), unit->GetInfo(kVosFxInfoWet));
    unit->SetParameter(1, Fix(0.75));
    unit->SetParameter(1040, Fix(0.5));
    unit->SetParameter(1041, -Fix(0.5));
    Run(unit.get(), 882);
    EXPECT_EQ(kUnity, unit->GetInfo(kVosFxInfoWet));
    EXPECT_EQ(0, unit->GetInfo(kVosFxInfoDry));

    const auto* table = reinterpret_cast<const VosFxControlInputTable*>(unit->GetInfo(kVosFxInfoControlInputs));
    ASSERT_NE(nullptr, table);
    ASSERT_EQ(2, table->count);
    EXPECT_STREQ("Dry Level", table->entries[0].name);
    EXPECT_EQ(1041, table->entries[0].controlId);
    EXPECT_STREQ("Wet Level", table->entries[1].name);
    EXPECT_EQ(1040, table->entries[1].controlId);
    EXPECT_EQ(kUnity, table->entries[1].lowest);
    EXPECT_STREQ("Reverb (Quenvar)", unit->GetDisplayName());
}

// Wet 0: nothing processed and the changes stay pending until a block is.
TEST_F(Reverb, SilentWetLeavesChangesPending)
{
    UnitPtr<VosFxPReverb> unit = Start(44100, 2, 441);
    unit->SetParameter(1, 0);
    unit->SetParameter(1024, 0);
    Run(unit.get(), 882, kUnity);
    EXPECT_EQ(0, unit->Inspect().activeCombs);
    unit->SetParameter(1, kUnity);
    Run(unit.get(), 882);
    EXPECT_EQ(6, unit->Inspect().activeCombs);
}

TEST_F(Reverb, FormatsOutsideTheLimitsAreRefused)
{
    UnitPtr<VosFxPReverb> unit = Make<VosFxPReverb>("reverb");
    ASSERT_TRUE(unit);
    std::vector<int32_t> block(882, kUnity);
    EXPECT_EQ(-999, unit->Process(block.data(), nullptr));
    const VosFxFormat bad[] = {Format(0, 2, 441), Format(-44100, 2, 441), Format(kVosFxMaxSampleRate + 1, 2, 441),
                               Format(44100, 0, 441), Format(44100, 3, 441), Format(44100, 2, 0),
                               Format(44100, 2, kVosFxMaxBlockFrames + 1)};
    for (const VosFxFormat& f : bad)
    {
        EXPECT_EQ(-999, unit->SetFormat(&f)) << f.sampleRate << " " << f.channels << " " << f.framesPerBlock;
        EXPECT_EQ(-999, unit->Process(block.data(), nullptr));
    }
    VosFxFormat inconsistent = Format(44100, 2, 441);
    inconsistent.samplesPerBlock = 2000;
    EXPECT_EQ(-999, unit->SetFormat(&inconsistent));
    const VosFxFormat good = Format(8000, 1, 80);
    EXPECT_EQ(0, unit->SetFormat(&good));
    EXPECT_EQ(0, unit->Process(block.data(), nullptr));
}

// Hostile values in every parameter: the output stays bounded and the unit
// keeps running.
TEST_F(Reverb, HostileParametersStayBounded)
{
    UnitPtr<VosFxPReverb> unit = Start(48000, 2, 256);
    const int32_t values[] = {INT32_MIN, -kUnity, -1, 0, 1, kUnity, INT32_MAX};
    for (const int32_t v : values)
    {
        for (int32_t id = 1024; id <= 1041; ++id)
            unit->SetParameter(id, v);
        std::vector<int32_t> block(512, v);
        EXPECT_EQ(0, unit->Process(block.data(), nullptr));
        Run(unit.get(), 512, INT32_MAX);
    }
}

// An impulse through every preset: after the first echoes the energy falls
// from each stretch of a tenth of the decay time (at least a quarter second;
// over that the tail should lose 6 dB, shorter stretches rise and fall as the
// combs beat) to the next until the tail is below one step of 16-bit output.
// The truncating arithmetic then leaves a small constant offset behind (at
// most a step or two of 16-bit output, about -90 dB; a DC level nobody hears),
// so the energy is taken around each block's mean. Every block stays below the
// loudest one and every sample inside the 8.24 range.
TEST_F(Reverb, ImpulseDecaysForEveryPreset)
{
    constexpr int32_t kSixteenBitStep = 512;
    for (int32_t preset = 0; preset < VosFxPReverb::kPresetCount; ++preset)
    {
        if (!VosFxPReverb::PresetName(preset))
            continue;
        SCOPED_TRACE(VosFxPReverb::PresetName(preset));
        UnitPtr<VosFxPReverb> unit = Start(44100, 2, 441);
        unit->SetParameter(1024, preset);
        const double seconds = unit->Inspect().reverbTime / 16777216.0 * 1.5;
        const size_t kStretch = std::max<size_t>(25, static_cast<size_t>(seconds * 10));  // blocks of 10 ms
        // Stretches start when the pre-delay has passed.
        const size_t start = static_cast<size_t>(unit->Inspect().requestedPreDelay) * 100 >> 24;
        const size_t blocks = start + (static_cast<size_t>(seconds * 150) / kStretch + 4) * kStretch;
        std::vector<double> energy;   // around the block's mean
        std::vector<double> swing;    // largest distance from the mean
        double offset = 0;            // the last block's mean
        int32_t peak = 0;
        for (size_t k = 0; k < blocks; ++k)
        {
            const std::vector<int32_t> out = Run(unit.get(), 882, k == 0 ? kUnity / 2 : 0);
            double mean = 0;
            for (int32_t s : out)
            {
                mean += s;
                peak = std::max(peak, std::abs(s));
            }
            mean /= static_cast<double>(out.size());
            double e = 0;
            double m = 0;
            for (int32_t s : out)
            {
                e += (s - mean) * (s - mean);
                m = std::max(m, std::fabs(s - mean));
            }
            energy.push_back(e);
            swing.push_back(m);
            offset = mean;
        }
        EXPECT_LT(peak, 4 * kUnity);
        const size_t loudestBlock = static_cast<size_t>(std::max_element(energy.begin(), energy.end()) - energy.begin());
        EXPECT_LT(loudestBlock, start + kStretch) << "the loudest block comes with the first echoes";
        std::vector<double> stretch((blocks - start) / kStretch, 0.0);
        std::vector<double> stretchSwing(stretch.size(), 0.0);
        for (size_t k = start; k < blocks; ++k)
        {
            stretch[(k - start) / kStretch] += energy[k];
            stretchSwing[(k - start) / kStretch] = std::max(stretchSwing[(k - start) / kStretch], swing[k]);
        }
        size_t k = 1;
        for (; k < stretch.size() && stretchSwing[k] >= kSixteenBitStep; ++k)
            ASSERT_LT(stretch[k], stretch[k - 1]) << "stretch " << k;
        EXPECT_LT(k, stretch.size()) << "the tail never fell below one 16-bit step";
        EXPECT_LT(swing.back(), kSixteenBitStep);
        EXPECT_LT(std::fabs(offset), 2 * kSixteenBitStep);
    }
}

} // namespace

}  // namespace reverb_test
