/*
 * Tests a texture generator whose elements each run through a repeating cycle and choose a new
 * harmonic when they restart. The Particle fixture fixes the random seed before creating the unit
 * and uses 10 ms blocks, so block counts convert directly into time. Tests set parameters, send a
 * note, render, and then either measure the output or look at the elements' steps, restart counts
 * and start offsets. A note changes the base frequency at once, but an element takes it up only at
 * its next restart.
 */
#include "synth/tonegen/VosFxPTgParticle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "../SignalMeasure.h"
#include "../units/UnitTestSupport.h"
#include "ToneTestSupport.h"
#include "base/KxRandom.h"

namespace particle_test
{

using namespace unit_test;
using namespace tone_test;

namespace {

int32_t FromBase(const HvSynthParticle& p)
{
    return p.GetBasePhaseStep();
}

// A constant seed makes the random choices the same on every run, so the harmonics and
// measurements below are repeatable.
uint32_t FixedSeed(const void*)
{
    return 12345;
}

struct Particle : testing::Test
{
    Particle()
    {
        // The hook goes in before the unit is created, so that random generators seeding
        // themselves during creation already use it.
        KxRandomSetSelfSeedHook(&FixedSeed);
        unit = Make<VosFxPTgParticle>("tg/particle");
        const VosFxFormat f = Format(44100, 1, 441);  // 10 ms blocks
        unit->SetFormat(&f);
    }
    // The hook is global, so it is removed here to keep the fixed seed out of other tests in the
    // same process.
    ~Particle() override { KxRandomSetSelfSeedHook(nullptr); }
    HvSynthParticle& Dsp() { return *unit->GetParticles(); }
    UnitPtr<VosFxPTgParticle> unit;
};

TEST_F(Particle, Defaults)
{
    const struct
    {
        int32_t id;
        int32_t value;
    } defaults[] = {{1280, 400},       {1281, Fix(0.5)},  {1282, 0},  {1283, kUnity}, {1284, Fix(0.05)},
                    {1285, Fix(0.05)}, {1286, Fix(0.2)}, {1287, 0},  {1288, 0},      {1289, 0},
                    {1290, 0},         {1291, 10},       {1292, 1}};
    for (const auto& d : defaults)
        EXPECT_EQ(d.value, Dsp().GetParameter(d.id)) << d.id;
    EXPECT_STREQ("Tone: Particle", unit->GetDisplayName());
    const auto* inputs = reinterpret_cast<const VosFxControlInputTable*>(unit->GetInfo(5));
    ASSERT_NE(nullptr, inputs);
    EXPECT_EQ(9, inputs->count);
    EXPECT_STREQ("Elements", inputs->entries[8].name);
}

TEST_F(Particle, SilentUntilANoteOn)
{
    for (int32_t v : Render(*unit, 100))
        ASSERT_EQ(0, v);
    NoteOn(*unit, 69, 127);
    const auto out = Render(*unit, 100);
    EXPECT_GT(signal_measure::Rms(out, 0, out.size()), 0.01);
}

// With harmonics 0 every restarted element plays at twice the base frequency;
// before its first restart each plays at the base frequency.
TEST_F(Particle, HarmonicsZeroRestartsAtTwiceTheBase)
{
    unit->SetParameter(1281, 0);
    // Has to be read before the note, which replaces the base. The elements keep this older step
    // until they restart, which is what the first loop checks.
    const int32_t formatBase = FromBase(Dsp());  // 400 Hz when the format restarted them
    NoteOn(*unit, 69, 127);
    const int32_t base = FromBase(Dsp());
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(formatBase, Dsp().GetElement(i).step) << i;
    // The default cycle is 0.05 + 0.05 + 0.2 + 0 = 0.3 s, so two seconds span more than six of
    // them.
    Render(*unit, 200);  // two seconds: every element restarted
    for (int i = 0; i < 10; ++i)
    {
        EXPECT_GE(Dsp().GetElement(i).restarts, 1) << i;
        EXPECT_EQ(2 * base, Dsp().GetElement(i).step) << i;
    }
}

TEST_F(Particle, HarmonicsStayInTheirRange)
{
    unit->SetParameter(1281, Fix(0.3));  // H = 3: harmonics 2, 3 and 4
    NoteOn(*unit, 60, 127);
    const int32_t base = FromBase(Dsp());
    std::vector<int> seen(8, 0);
    for (int b = 0; b < 1000; ++b)
    {
        Render(*unit, 1);
        for (int i = 0; i < 10; ++i)
        {
            const int32_t h = Dsp().GetElement(i).step / base;
            // Harmonic 1 is accepted for elements that have not restarted yet: they still run at
            // the format's 400 Hz, and 400 / 261.63 truncates to 1. The two assertions also keep
            // the index into the 8 counters in range.
            ASSERT_GE(h, 1);
            ASSERT_LE(h, 4);
            seen[static_cast<size_t>(h)]++;
        }
    }
    EXPECT_GT(seen[2], 0);
    EXPECT_GT(seen[3], 0);
    EXPECT_GT(seen[4], 0);
}

// 10 elements, a 0.3 s cycle: each restart puts an element's start on its own
// tenth of the cycle, 0.03 s from the next.
TEST_F(Particle, RestartedElementsStartEvenlyAcrossTheCycle)
{
    unit->SetParametersText("1284=0.05;1285=0.05;1286=0.1;1287=0.1;");
    NoteOn(*unit, 69, 127);
    // The cycle is the sum of the four times set above, 0.3 s, in the same 24-bit fixed point as
    // the block duration.
    const int64_t cycle = Fix(0.05) * 2LL + Fix(0.1) * 2LL;
    std::vector<double> starts(10, -1.0);
    int64_t now = 0;  // absolute end of the current block
    std::vector<int32_t> before(10);
    for (int b = 0; b < 300; ++b)
    {
        // Restart counts are saved before the block so that a change afterwards shows which
        // elements restarted during it.
        for (int i = 0; i < 10; ++i)
            before[i] = Dsp().GetElement(i).restarts;
        Render(*unit, 1);
        now += Dsp().GetBlockDuration();
        for (int i = 0; i < 10; ++i)
            if (Dsp().GetElement(i).restarts != before[i])
                starts[i] = static_cast<double>((now + Dsp().GetElement(i).startOffset) % cycle) / 16777216.0;
    }
    for (int i = 1; i < 10; ++i)
    {
        // A start still at -1 means that the element never restarted during the 3 s.
        ASSERT_GE(starts[i], 0.0) << i;
        double gap = starts[i] - starts[i - 1];
        // Neighbours can lie on either side of the cycle's end: 0.28 followed by 0.01 gives -0.27,
        // and adding 0.3 restores the gap of 0.03.
        if (gap < 0)
            gap += 0.3;
        EXPECT_NEAR(0.03, gap, 1e-5) << i;
    }
}

TEST_F(Particle, ParameterTextResetsEveryOtherParameterFirst)
{
    // Both settings are moved off their defaults first, so that the text, which names only 1291,
    // visibly resets them.
    unit->SetParameter(1283, Fix(0.5));
    unit->SetParameter(1280, 1000);
    unit->SetParametersText("1291=5;");
    EXPECT_EQ(kUnity, Dsp().GetParameter(1283));
    EXPECT_EQ(400, Dsp().GetParameter(1280));
    EXPECT_EQ(5, Dsp().GetParameter(1291));
}

TEST_F(Particle, FormatChangeReturnsTheSweepToZero)
{
    unit->SetParameter(1282, Fix(0.5));
    EXPECT_EQ(Fix(0.5), Dsp().GetParameter(1282));
    const VosFxFormat f = Format(48000, 2, 480);
    unit->SetFormat(&f);
    EXPECT_EQ(0, Dsp().GetParameter(1282));
    EXPECT_EQ(0, Dsp().GetVelocityGain());
}

// One element with harmonics 0: after its first restart it plays twice the
// key's frequency steadily through its sustain.
TEST_F(Particle, AnElementHasItsPitch)
{
    // The cycle lasts 0.01 + 2 + 0.01 + 0.01 = 2.03 s. The 210 blocks skipped below reach 2.1 s
    // and the 150 measured ones end at 3.6 s, before the next restart at 4.06 s, so the pitch is
    // taken from one steady sustain.
    unit->SetParametersText("1281=0.;1291=1;1284=0.01;1285=2.;1286=0.01;1287=0.01;");
    NoteOn(*unit, 57, 127);  // 220.0 Hz in the key table: 440 Hz after the restart
    Render(*unit, 210);      // past the first cycle and its restart
    const auto out = Render(*unit, 150);
    const double hz = signal_measure::Frequency(out, 44100, 4410, out.size() - 4410);
    EXPECT_NEAR(0.0, signal_measure::Cents(hz, 2.0 * 220.0), 1.0) << hz;
    std::printf("[ measured ] particle element, key 57 harmonic 2: %.3f Hz (%.3f cents)\n", hz,
                signal_measure::Cents(hz, 440.0));
}

TEST_F(Particle, StereoGetsTheTextureOnBothChannels)
{
    const VosFxFormat f = Format(44100, 2, 256);
    unit->SetFormat(&f);
    NoteOn(*unit, 60, 127);
    const auto out = Render(*unit, 40);
    // Equal channels alone would also be true of silence, so some nonzero sample is required too.
    bool sound = false;
    for (size_t i = 0; i + 1 < out.size(); i += 2)
    {
        ASSERT_EQ(out[i], out[i + 1]);
        sound = sound || out[i] != 0;
    }
    EXPECT_TRUE(sound);
}

}  // namespace

}  // namespace particle_test
