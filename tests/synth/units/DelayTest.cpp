// The multi-tap delay: line length, tap delays and gains with the defaults,
// the tempo-synchronised times, the setters' ranges, the tap-count control,
// the reset message, stereo delays equal to mono ones, the ping-pong
// balances, and the bounds on what a parameter text can make it allocate.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/KxContext.h"
#include "composer/runtime/KxTempoSync.h"
#include "sound/VosContext.h"
#include "synth/units/VosFxEffectLimits.h"
#include "synth/units/VosFxPDelay.h"
#include "UnitTestSupport.h"

namespace delay_test
{

using namespace unit_test;

namespace {

// A delay made with a sound context whose application context holds a
// tempo-sync object, as the editor runs it.
class Delay : public ::testing::Test
{
protected:
    Delay() { sound.Init(&app); }

    UnitPtr<VosFxPDelay> Start(int32_t rate, int32_t channels, int32_t frames, bool withTempo = true)
    {
        VosFxInitRecord record{};
        record.size = sizeof record;
        record.context = withTempo ? &sound : nullptr;
        const intptr_t result = VosFxCreateUnit("delay", &record);
        EXPECT_FALSE(VosFxIsError(result));
        if (VosFxIsError(result) || result == 0)
            return UnitPtr<VosFxPDelay>();
        UnitPtr<VosFxPDelay> unit(dynamic_cast<VosFxPDelay*>(reinterpret_cast<VosFxP*>(result)));
        const VosFxFormat format = Format(rate, channels, frames);
        EXPECT_EQ(0, unit->SetFormat(&format));
        return unit;
    }
    // frames frames of the unit's output for an impulse of 1.0 (left only).
    static std::vector<int32_t> Impulse(VosFxPDelay* unit, int32_t frames)
    {
        const VosFxFormat& f = unit->GetFormat();
        std::vector<int32_t> out;
        out.reserve(static_cast<size_t>(frames) * f.channels);
        for (int32_t done = 0; done < frames; done += f.framesPerBlock)
        {
            std::vector<int32_t> block(static_cast<size_t>(f.samplesPerBlock), 0);
            if (done == 0)
                block[0] = kUnity;
            EXPECT_EQ(0, unit->Process(block.data(), nullptr));
            out.insert(out.end(), block.begin(), block.end());
        }
        return out;
    }
    static void Silence(VosFxPDelay* unit)
    {
        std::vector<int32_t> block(static_cast<size_t>(unit->GetFormat().samplesPerBlock), 0);
        unit->Process(block.data(), nullptr);
    }

    KxContext app{"Gemvane", false};
    VosContext sound;
    KxTempoSync tempo{&app};
};

} // namespace

TEST_F(Delay, DefaultsAt44100)
{
    UnitPtr<VosFxPDelay> unit = Start(44100, 1, 1000);
    ASSERT_TRUE(unit);
    EXPECT_EQ(&tempo, unit->GetTempoSync());
    const HvSynthDelay::Inspection s = unit->Inspect();
    EXPECT_EQ(4, s.taps);
    EXPECT_EQ(0xC00000, s.timeInForce);
    EXPECT_EQ(132300, s.frames);

    // Mono tap delays and gains: (T - 1 - i) x F / T frames, the last tap one
    // frame; gains 0.6, 0.36, 0.1296 and 0.6^8, each over 4. The first
    // arrival of each tap is its own gain; later ones add the echoes fed
    // back, so the whole response is compared with a line in doubles.
    const std::vector<int32_t> out = Impulse(unit.get(), 100000);
    const int32_t frames = 132300;
    const int32_t offsets[4] = {33075, 66150, 99225, frames - 1};
    const double gains[4] = {0.6, 0.36, 0.1296, std::pow(0.6, 8)};
    std::vector<double> line(frames, 0.0);
    int32_t w = 0;
    double worst = 0;
    for (int32_t f = 0; f < 100000; ++f)
    {
        w = (w + 1) % frames;
        double acc = 0;
        for (int32_t i = 0; i < 4; ++i)
            acc += line[(w + offsets[i]) % frames] * gains[i];
        const double expected = acc / 4;
        line[w] = (f == 0 ? 1.0 : 0.0) + 0.6 * acc;
        worst = std::max(worst, std::fabs(expected - out[f] / 16777216.0));
    }
    EXPECT_LT(worst, 2e-6);
    EXPECT_NEAR(std::pow(0.6, 8) / 4, out[1] / 16777216.0, 2e-6);
    EXPECT_NEAR(0.1296 / 4, out[33075] / 16777216.0, 2e-6);
    EXPECT_LT(std::abs(out[33074]), 256);
    EXPECT_EQ(0, out[0]);
}

TEST_F(Delay, TempoSyncModes)
{
    struct Case
    {
        int32_t mode, bpm;
        int32_t timeInForce;
        int32_t frames;  // 4 taps at 44100 Hz
    };
    const Case cases[] = {
        {1, 120, 8388608, 88200},       // a beat: 0.5 s
        {1, 100, 10066330, 105840},     // 0.6 s
        {2, 120, 4194304, 44100},       // half a beat
        {4, 120, 16777216, 176400},     // two beats
        {22, 120, 262144, 2756},        // a 32nd of a beat
        {16, 120, 0, 16},               // not in the table: time 0, the shortest line
        {40, 120, 0, 16},
        {13, 60, static_cast<int32_t>(kVosDelayMaxLineSpan), 1411200},  // 32 s: the span holds at the limit
        {1, 0, static_cast<int32_t>(kVosDelayMaxLineSpan), 1411200},    // tempo 0 divides as 1
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.mode << " at " << c.bpm);
        tempo.Publish(0, c.bpm);
        UnitPtr<VosFxPDelay> unit = Start(44100, 1, 64);
        ASSERT_TRUE(unit);
        unit->SetParameter(1046, c.mode);
        EXPECT_EQ(0xC00000, unit->Inspect().timeInForce);  // taken up at the next block
        Silence(unit.get());
        const HvSynthDelay::Inspection s = unit->Inspect();
        EXPECT_EQ(c.timeInForce, s.timeInForce);
        EXPECT_EQ(c.frames, s.frames);
    }
}

// Mode 1 follows the tempo from 120 to 100 bpm; mode 0 keeps the time until
// the exponent changes; the same mode again at the same tempo syncs again.
TEST_F(Delay, TempoChangesRebuildTheLine)
{
    tempo.Publish(0, 120);
    UnitPtr<VosFxPDelay> unit = Start(44100, 1, 64);
    ASSERT_TRUE(unit);
    unit->SetParameter(1046, 1);
    Silence(unit.get());
    EXPECT_EQ(8388608, unit->Inspect().timeInForce);
    tempo.Publish(0, 100);
    Silence(unit.get());
    EXPECT_EQ(10066330, unit->Inspect().timeInForce);
    EXPECT_EQ(105840, unit->Inspect().frames);

    unit->SetParameter(1046, 0);
    Silence(unit.get());
    EXPECT_EQ(10066330, unit->Inspect().timeInForce);
    unit->SetParameter(1025, 8);  // 2^-2 s
    EXPECT_EQ(4194304, unit->Inspect().timeInForce);
    unit->SetParameter(1046, 1);
    Silence(unit.get());
    EXPECT_EQ(10066330, unit->Inspect().timeInForce);
}

TEST_F(Delay, WithoutTempoSourceSyncIsOff)
{
    UnitPtr<VosFxPDelay> unit = Start(44100, 1, 64, false);
    ASSERT_TRUE(unit);
    EXPECT_EQ(nullptr, unit->GetTempoSync());
    unit->SetParameter(1046, 1);
    Silence(unit.get());
    EXPECT_EQ(0xC00000, unit->Inspect().timeInForce);
}

TEST_F(Delay, SetterRanges)
{
    struct Case
    {
        const char* text;
        int32_t taps, time, multiplier, decay, frames;
    };
    const Case cases[] = {
        {"1026=1.5", 4, 12582912, 0x1800000, 10066330, 132300},   // 0.5 s x 1.5
        {"1026=2.5", 4, 0xC00000, kUnity, 10066330, 132300},      // out of range: ignored
        {"1026=.5", 4, 0xC00000, kUnity, 10066330, 132300},
        {"1025=10", 4, kUnity, kUnity, 10066330, 176400},         // 1 s
        {"1025=0", 4, 0xC00000, kUnity, 10066330, 132300},        // below 1: ignored
        {"1025=11;1024=20", 20, 2 * kUnity, kUnity, 10066330, 1411200},  // 40 s held at 32 s
        {"1025=1000000", 4, static_cast<int32_t>(kVosDelayMaxLineSpan), kUnity, 10066330, 1411200},
        {"1024=0", 4, 0xC00000, kUnity, 10066330, 132300},
        {"1024=21", 4, 0xC00000, kUnity, 10066330, 132300},
        {"1024=1", 1, 0xC00000, kUnity, 10066330, 33075},
        {"1027=.9", 4, 0xC00000, kUnity, 10905190, 132300},       // held at 0.65
        {"1027=-.5", 4, 0xC00000, kUnity, -8388608, 132300},      // stored; the block clamps to 0
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        UnitPtr<VosFxPDelay> unit = Start(44100, 1, 64);
        ASSERT_TRUE(unit);
        unit->SetParametersText(c.text);
        const HvSynthDelay::Inspection s = unit->Inspect();
        EXPECT_EQ(c.taps, s.taps);
        EXPECT_EQ(c.time, s.timeInForce);
        EXPECT_EQ(c.multiplier, s.multiplier);
        EXPECT_EQ(c.decay, s.decay);
        EXPECT_EQ(c.frames, s.frames);
        EXPECT_LE(s.frames, s.capacityFrames);
    }
}

// A control on the tap count with 10 taps stored runs 4 taps for that block:
// the last of them sits one frame behind the input.
TEST_F(Delay, TapCountControlRunsAtMostFourTaps)
{
    UnitPtr<VosFxPDelay> unit = Start(44100, 1, 64);
    ASSERT_TRUE(unit);
    unit->SetParametersText("1024=10;1025=5");
    std::vector<int32_t> block(64, 0);
    block[0] = kUnity;
    unit->Process(block.data(), nullptr);
    EXPECT_EQ(0, block[1]);  // tap 10's gain 0.6^512 is nothing
    unit->SetParameter(514, 0);
    block.assign(64, 0);
    block[0] = kUnity;
    unit->SetParameter(1040, 0);
    unit->Process(block.data(), nullptr);
    EXPECT_NEAR(std::pow(0.6, 8) / 4, block[1] / 16777216.0, 2e-6);
}

TEST_F(Delay, ResetClearsBothLines)
{
    UnitPtr<VosFxPDelay> unit = Start(44100, 2, 256);
    ASSERT_TRUE(unit);
    unit->SetParameter(1025, 5);  // 1/32 s
    for (int32_t b = 0; b < 20; ++b)
    {
        std::vector<int32_t> block(512);
        for (int32_t i = 0; i < 512; ++i)
            block[i] = ((i * 7919 + b * 104729) % 2000000) - 1000000;
        unit->Process(block.data(), nullptr);
    }
    unit->SetParameter(514, 0);
    for (int32_t b = 0; b < 40; ++b)
    {
        std::vector<int32_t> block(512, 0);
        unit->Process(block.data(), nullptr);
        for (int32_t s : block)
            ASSERT_EQ(0, s);
    }
}

// Each channel's line holds one slot per frame, so stereo echoes come at the
// mono times; the default balances put tap 0 fully left and tap 2 fully right.
TEST_F(Delay, StereoDelaysEqualMonoDelays)
{
    UnitPtr<VosFxPDelay> mono = Start(22050, 1, 500);
    UnitPtr<VosFxPDelay> stereo = Start(22050, 2, 500);
    ASSERT_TRUE(mono && stereo);
    const HvSynthDelay::Inspection s = stereo->Inspect();
    EXPECT_EQ(mono->Inspect().frames, s.frames);
    EXPECT_EQ(66150, s.frames);
    const int32_t balances[4] = {-kUnity, 0, kUnity, 0};
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_NEAR(balances[i], s.balance[i], 2) << i;

    const std::vector<int32_t> m = Impulse(mono.get(), 50000);
    const std::vector<int32_t> st = Impulse(stereo.get(), 50000);
    // Tap 2 (16538 frames) is fully right, tap 3 (1 frame) centred; the
    // right line never hears the left input, so only the left side sounds,
    // at the mono times.
    EXPECT_NE(0, m[16538]);
    EXPECT_EQ(0, st[2 * 16538]);
    EXPECT_EQ(m[1], st[2]);
    EXPECT_NE(0, st[2 * 49613]);
    for (size_t i = 1; i < st.size(); i += 2)
        ASSERT_EQ(0, st[i]) << i;
}

TEST_F(Delay, FailedAllocations)
{
    // The lines come with the format: a unit is made without them, and a first
    // format that cannot have them is refused.
    VosFxFailNextAllocations(2);
    VosFxInitRecord record{};
    record.size = sizeof record;
    const intptr_t made = VosFxCreateUnit("delay", &record);
    ASSERT_FALSE(VosFxIsError(made));
    UnitPtr<VosFxPDelay> unformatted(dynamic_cast<VosFxPDelay*>(reinterpret_cast<VosFxP*>(made)));
    const VosFxFormat first = Format(44100, 2, 64);
    EXPECT_EQ(-998, unformatted->SetFormat(&first));
    VosFxFailNextAllocations(0);
    EXPECT_EQ(0, unformatted->SetFormat(&first));

    UnitPtr<VosFxPDelay> unit = Start(44100, 2, 64);
    ASSERT_TRUE(unit);
    const VosFxFormat format = Format(48000, 2, 64);
    VosFxFailNextAllocations(2);
    EXPECT_EQ(-998, unit->SetFormat(&format));
    VosFxFailNextAllocations(0);
    std::vector<int32_t> block(128, 777);
    EXPECT_EQ(-998, unit->Process(block.data(), nullptr));
    EXPECT_EQ(777, block[3]);
    EXPECT_EQ(0, unit->SetFormat(&format));
    EXPECT_EQ(0, unit->Process(block.data(), nullptr));
}

TEST_F(Delay, ControlInputTable)
{
    UnitPtr<VosFxPDelay> unit = Start(44100, 1, 64);
    ASSERT_TRUE(unit);
    const auto* table = reinterpret_cast<const VosFxControlInputTable*>(unit->GetInfo(5));
    ASSERT_NE(nullptr, table);
    ASSERT_EQ(8, table->count);
    const char* names[8] = {"Number of Taps", "Delay Time Multiplier", "Delay Time Fine", "Dry Level",
                            "Wet Level", "Decay", "Ping Pong Frequency", "Ping Pong Phase"};
    const int32_t targets[8] = {1024, 1025, 1026, 0, 1, 1027, 1028, 1029};
    const int32_t ids[8] = {1040, 0, 0, 1042, 1041, 1043, 1044, 1045};
    for (int32_t i = 0; i < 8; ++i)
    {
        EXPECT_STREQ(names[i], table->entries[i].name);
        EXPECT_EQ(targets[i], table->entries[i].parameterId);
        EXPECT_EQ(ids[i], table->entries[i].controlId);
    }
    EXPECT_STREQ("Delay", unit->GetDisplayName());
}

}  // namespace delay_test
