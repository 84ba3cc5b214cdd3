/*
 * Drives the drum unit from outside and reads its state back through GetDrum(). Settings go in
 * through SetParameter or SetParametersText, NoteOn starts a sound, and Process or Render yields
 * fixed-point samples in which 0x1000000 stands for 1.0. The DrumSynth fixture supplies a mono
 * unit at 44100 Hz with 256-frame blocks, while the timing, stereo and lock tests build their own
 * because they need another format or a sound context. The format is set before the first block is
 * rendered.
 */
#include "synth/tonegen/VosFxPTgDsynth.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "../SignalMeasure.h"
#include "../units/UnitTestSupport.h"
#include "ToneTestSupport.h"
#include "base/KxContext.h"
#include "sound/VosContext.h"

namespace drum_synth_test
{

using namespace unit_test;
using namespace tone_test;

namespace {

struct DrumSynth : testing::Test
{
    explicit DrumSynth(int32_t rate = 44100, int32_t channels = 1, int32_t frames = 256)
    {
        drum = Make<VosFxPTgDsynth>("tg/dsynth");
        const VosFxFormat f = Format(rate, channels, frames);
        drum->SetFormat(&f);
    }
    HvSynthDrum& Dsp() { return *drum->GetDrum(); }
    UnitPtr<VosFxPTgDsynth> drum;
};

TEST_F(DrumSynth, Defaults)
{
    // Id 1296 has no row here; it holds the fixed frequency, which follows its own reset rule.
    // Fractional settings are compared in stored form, so Fix(0.5) is 0x800000, while 6000 is a
    // plain integer.
    const struct
    {
        int32_t id;
        int32_t value;
    } defaults[] = {
        {1280, 0},          {1281, Fix(0.5)},  {1282, 0},         {1283, Fix(0.1)},  {1284, Fix(0.005)},
        {1285, 0},          {1286, 6000},      {1287, Fix(0.3)},  {1288, Fix(0.05)}, {1289, 2},
        {1290, 1},          {1291, 0},         {1292, 0},         {1293, 0},         {1294, 0},
        {1295, 0},          {1297, Fix(0.1)},  {1298, Fix(0.1)},  {1299, Fix(0.75)}, {1300, Fix(0.01)},
        {1301, Fix(0.2)},   {1302, Fix(0.005)}, {1303, Fix(0.2)}, {1304, Fix(2.0)},  {1305, Fix(0.1)},
        {1306, Fix(0.2)},
    };
    for (const auto& d : defaults)
        EXPECT_EQ(d.value, Dsp().GetParameter(d.id)) << d.id;
    EXPECT_TRUE(Dsp().IsIdle());
    EXPECT_STREQ("Tone: DSynth", drum->GetDisplayName());
    EXPECT_EQ(1, drum->GetInfo(7));
    EXPECT_EQ(0, drum->GetInfo(23));
    const auto* inputs = reinterpret_cast<const VosFxControlInputTable*>(drum->GetInfo(5));
    ASSERT_NE(nullptr, inputs);
    EXPECT_EQ(24, inputs->count);
    EXPECT_EQ(1330, inputs->entries[23].controlId);
}

TEST_F(DrumSynth, IdleRendersSilence)
{
    // The 77s show that an idle drum writes zeros over the buffer instead of leaving the caller's
    // samples in it.
    std::vector<int32_t> block(256, 77);
    EXPECT_EQ(0, drum->Process(block.data(), nullptr));
    EXPECT_EQ(std::vector<int32_t>(256, 0), block);
}

TEST_F(DrumSynth, VelocityZeroChangesTheFrequencyWithoutATrigger)
{
    // Velocity 0 still moves the base frequency but starts no voice. The expected 440.007 Hz is
    // the key table's entry for key 69, not the exact 440.
    NoteOn(*drum, 69, 0);
    EXPECT_TRUE(Dsp().IsIdle());
    EXPECT_FLOAT_EQ(440.007f, static_cast<float>(Dsp().GetBaseFrequency()));
    EXPECT_EQ(0, Dsp().GetVelocityGain());
    NoteOn(*drum, 60, 127);
    EXPECT_FALSE(Dsp().IsIdle());
    // 127 * 0x20000 = 0xFE0000, so the highest velocity gives 127/128, just below a gain of 1.0.
    EXPECT_EQ(0xFE0000, Dsp().GetVelocityGain());
}

TEST_F(DrumSynth, KeyFrequencyRows)
{
    // Keys outside 0 to 127 are held to the nearest end: -5 gets key 0's frequency and 300 gets
    // key 127's.
    const struct
    {
        int32_t key;
        float hz;
    } rows[] = {{0, 8.175940f}, {60, 261.63f}, {69, 440.007f}, {127, 12544.1f}, {-5, 8.175940f}, {300, 12544.1f}};
    for (const auto& r : rows)
        EXPECT_FLOAT_EQ(r.hz, HvSynthDrum::KeyFrequency(r.key)) << r.key;
    // Table entries may differ from equal temperament by 0.1 percent, about 1.7 cents. Key 69 is
    // off by 0.007 Hz where 0.44 Hz is allowed.
    for (int k = 1; k < 127; ++k)
        EXPECT_NEAR(440.0 * std::pow(2.0, (k - 69) / 12.0), HvSynthDrum::KeyFrequency(k),
                    440.0 * std::pow(2.0, (k - 69) / 12.0) * 0.001)
            << k;
}

TEST_F(DrumSynth, DefaultSoundIsOscillatorTwoAndBandPassedNoise)
{
    // Without the noise only oscillator 2 sounds: oscillator 1's level is 0.
    drum->SetParameter(1281, 0);
    NoteOn(*drum, 69, 127);
    const auto tone = Render(*drum, 40);
    double peak = 0;
    for (int32_t v : tone)
        peak = std::max(peak, std::abs(v / 16777216.0));
    EXPECT_GT(peak, 0.3);
    drum->SetParameter(1299, 0);  // oscillator 2 off as well
    NoteOn(*drum, 69, 127);
    const auto silent = Render(*drum, 40);
    for (size_t i = 256; i < silent.size(); ++i)  // the first block fades the last note out
        ASSERT_EQ(0, silent[i]) << i;
}

// Oscillator 2 alone at ratio 2.0, without modulation: twice the key's frequency.
TEST_F(DrumSynth, OscillatorTwoHasTheKeysPitch)
{
    // The expected value is twice the key's table frequency, shifted by the semitone offset:
    // 440.007 * 2 = 880.014 for key 69, and 12 semitones double that to 1760.028.
    const struct
    {
        int32_t key;
        int32_t semitone;
        double hz;
    } cases[] = {{69, 0, 880.014}, {69, 12, 1760.028}, {57, 0, 440.0}, {81, -12, 880.0}};
    for (const auto& c : cases)
    {
        // The 2 s decay in 1301 outlasts the 300 blocks rendered below (76800 frames, 1.74 s), so
        // the note cannot end inside the measurement.
        drum->SetParametersText("1281=0.;1303=0.;1305=0.;1301=2.;1306=0.;");
        // Set in every case, even when it is 0, so that the 12 of one case cannot carry over into
        // the next.
        drum->SetParameter(1343, c.semitone);
        NoteOn(*drum, c.key, 127);
        const auto out = Render(*drum, 300);
        const double hz = signal_measure::Frequency(out, 44100, 4410, 60000);
        EXPECT_NEAR(0.0, signal_measure::Cents(hz, c.hz), 1.0) << c.key << " " << c.semitone;
        std::printf("[ measured ] drum synth key %d, semitone offset %d: %.3f Hz (%.3f cents from %.3f)\n", c.key,
                    c.semitone, hz, signal_measure::Cents(hz, c.hz), c.hz);
    }
}

TEST_F(DrumSynth, ParameterTextResetsEveryOtherParameterFirst)
{
    // Both values differ from their defaults of 0.75 and 6000, otherwise the reset would not show.
    drum->SetParameter(1299, Fix(0.1));
    drum->SetParameter(1286, 1000);
    drum->SetParameter(1296, 123000);  // the fixed frequency is not reset
    drum->SetParametersText("1301=0.5;");
    EXPECT_EQ(Fix(0.75), Dsp().GetParameter(1299));
    EXPECT_EQ(6000, Dsp().GetParameter(1286));
    EXPECT_EQ(Fix(0.5), Dsp().GetParameter(1301));
    EXPECT_EQ(123000, Dsp().GetParameter(1296));
}

TEST_F(DrumSynth, ClickReplacesTheFirstTwoSamples)
{
    // The click is a full-scale pair, 1.0 then -1.0, and the exact comparison proves that it
    // replaces the voice's samples instead of being added to them.
    drum->SetParameter(1280, 1);
    NoteOn(*drum, 60, 127);
    std::vector<int32_t> block(256);
    drum->Process(block.data(), nullptr);
    EXPECT_EQ(0x1000000, block[0]);
    EXPECT_EQ(-0x1000000, block[1]);
    drum->Process(block.data(), nullptr);
    EXPECT_NE(0x1000000, block[0]);  // once per note
}

// How long a lone oscillator 2 sounds, in seconds, until the drum is idle.
double SoundingTime(VosFxPTgDsynth& drum, const char* text, int32_t rate, int32_t frames)
{
    drum.SetParametersText(text);
    NoteOn(drum, 60, 127);
    std::vector<int32_t> block(static_cast<size_t>(frames));
    int64_t blocks = 0;
    // The limit ends the loop if a voice never goes idle. With 8 frames at 8000 Hz it corresponds
    // to 100 s, far beyond the longest expected case of 10.005 s.
    while (!drum.GetDrum()->IsIdle() && blocks < 100000)
    {
        drum.Process(block.data(), nullptr);
        ++blocks;
    }
    // The time is counted in whole blocks, so it can exceed the voice's real length by up to one
    // block.
    return static_cast<double>(blocks * frames) / rate;
}

TEST(DrumSynthTimes, DecayAndAttackAreHeldToTheirBounds)
{
    auto drum = Make<VosFxPTgDsynth>("tg/dsynth");
    // Blocks of 8 frames at 8000 Hz last 1 ms, which sets the resolution of the measured time. An
    // expected 0.015 s is 15 blocks.
    const VosFxFormat f = Format(8000, 1, 8);
    drum->SetFormat(&f);
    const struct
    {
        const char* text;
        double seconds;  // the longest voice: delay + attack + decay as the drum holds them
    } cases[] = {
        {"1281=0.;1284=0.;1283=0.;1302=0.;1300=0.;1301=0.01;", 0.005 + 0.01},  // attack 0 acts as 0.005
        {"1281=0.;1284=0.;1283=0.;1302=0.;1300=0.;1301=0.;", 0.005 + 0.01},    // decay 0 acts as 0.01
        {"1281=0.;1284=0.;1283=0.;1302=0.;1300=0.1;1301=0.2;", 0.3},
        {"1281=0.;1284=0.;1283=0.;1302=0.;1300=0.;1301=20.;", 0.005 + 10.0},   // decay 20 acts as 10
    };
    for (const auto& c : cases)
    {
        const double t = SoundingTime(*drum, c.text, 8000, 8);
        // The tolerance must stay below the 0.005 s minimum attack: if an attack of 0 really took
        // no time, the first case would give 0.010 s and miss 0.015 s by more than 0.004.
        EXPECT_NEAR(c.seconds, t, 0.004) << c.text;
    }
}

TEST(DrumSynthStereo, SpreadsTheMonoSoundToBothChannels)
{
    auto drum = Make<VosFxPTgDsynth>("tg/dsynth");
    const VosFxFormat f = Format(44100, 2, 128);
    drum->SetFormat(&f);
    NoteOn(*drum, 60, 127);
    std::vector<int32_t> block(256);
    drum->Process(block.data(), nullptr);
    drum->Process(block.data(), nullptr);
    // Two silent channels would also be equal, so the test needs at least one nonzero sample as
    // well.
    bool sound = false;
    for (int i = 0; i < 128; ++i)
    {
        ASSERT_EQ(block[2 * i], block[2 * i + 1]);
        sound = sound || block[2 * i] != 0;
    }
    EXPECT_TRUE(sound);
}

TEST(DrumSynthLock, RendersUnderTheContextsSoundLock)
{
    // Declaration order matters: locals are destroyed in reverse, so the drum goes before the
    // sound context it was given, and that context before the application.
    KxContext app{"Gemvane", false};
    VosContext sound;
    sound.Init(&app);
    VosFxInitRecord r{};
    r.size = sizeof r;
    r.context = &sound;
    const intptr_t made = VosFxCreateUnit("tg/dsynth", &r);
    // The returned integer is either an error code or a unit pointer, so it has to be checked
    // before the cast below.
    ASSERT_FALSE(VosFxIsError(made));
    UnitPtr<VosFxPTgDsynth> drum(dynamic_cast<VosFxPTgDsynth*>(reinterpret_cast<VosFxP*>(made)));
    const VosFxFormat f = Format(44100, 1, 64);
    drum->SetFormat(&f);
    std::vector<int32_t> block(64);
    sound.Lock();  // re-entrant: a caller already holding it renders too
    drum->Process(block.data(), nullptr);
    drum->SetParametersText("1280=1;");
    sound.Unlock();
    // A depth of 0 after the single Unlock shows that Process and SetParametersText released every
    // lock they took themselves.
    EXPECT_EQ(0, sound.GetLockDepth());
    EXPECT_EQ(1, drum->GetDrum()->GetParameter(1280));
}

}  // namespace

}  // namespace drum_synth_test
