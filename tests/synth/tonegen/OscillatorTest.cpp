/*
 * Tests one oscillator class in its two roles, as a tone generator and as a low-frequency control
 * source. The Oscillator fixture sets parameters, renders a block and inspects the 128-entry
 * single-cycle table, the playback step or the measured pitch. The Lfo fixture connects the unit
 * to a tempo-sync clock through a sound context; there a Process call yields one control value
 * instead of a block of samples. In both roles parameters go in first, because their effect is
 * read after the next Process call.
 */
#include "synth/tonegen/VosFxPTgOsc.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "../SignalMeasure.h"
#include "../units/UnitTestSupport.h"
#include "ToneTestSupport.h"
#include "base/KxContext.h"
#include "composer/runtime/KxTempoSync.h"
#include "sound/VosContext.h"

namespace oscillator_test
{

using namespace unit_test;
using namespace tone_test;

namespace {

struct Oscillator : testing::Test
{
    Oscillator()
    {
        osc = Make<VosFxPTgOsc>("tg/osc");
        const VosFxFormat f = Format(44100, 1, 512);
        osc->SetFormat(&f);
    }
    // The table after the next block.
    std::vector<int16_t> Table()
    {
        std::vector<int32_t> block(512);
        osc->Process(block.data(), nullptr);
        // Returns a copy, so a table kept by a test stays as it was when a later block rebuilds
        // the unit's own.
        return std::vector<int16_t>(osc->GetTable(), osc->GetTable() + 128);
    }
    UnitPtr<VosFxPTgOsc> osc;
};

// One waveform setup and a few spot checks of the table it must produce. The parameters are
// applied in the order listed.
struct TableCase
{
    const char* name;
    std::vector<std::pair<int32_t, int64_t>> parameters;
    std::vector<std::pair<int, int16_t>> entries;  // index, value
};

TEST_F(Oscillator, SingleCycleTables)
{
    // Entries follow from the slope across 128 steps, with the positive peak held to 32767. The
    // triangle rises 1024 per entry: -32768 + 63 * 1024 = 31744, and entry 64 would be 32768
    // without the limit. The saws move 512 per entry. A 25 percent pulse is high for 128 / 4 = 32
    // entries, 0 to 31. The 50/50/50 shape climbs over 16 entries, holds to 48, falls until 64 and
    // stays low. In the last case 1288 and 1289 set the low and high level, so the sine's centre
    // moves to 16384.
    const TableCase cases[] = {
        {"triangle", {{1280, 3}}, {{0, -32768}, {32, 0}, {63, 32767 - 1023}, {64, 32767}, {96, 0}, {127, -32768 + 1024}}},
        {"pulse of a quarter", {{1280, 4}, {1283, Fix(25.0)}}, {{0, 32767}, {31, 32767}, {32, -32768}, {127, -32768}}},
        {"saw-triangle-square 50/50/50",
         {{1280, 5}},
         {{0, -32768}, {8, 0}, {16, 32767}, {48, 32767}, {56, 0}, {64, -32768}, {127, -32768}}},
        {"saw left", {{1280, 1}}, {{0, -32768}, {64, 0}, {127, 32767 - 511}}},
        {"saw right", {{1280, 2}}, {{0, 32767}, {64, 0}, {127, -32768 + 512}}},
        {"sine", {{1280, 0}}, {{0, 0}, {32, 32767}, {64, 0}, {96, -32767}}},
        {"sine from 0 to 1.0", {{1288, 0}, {1289, Fix(1.0)}}, {{0, 16384}, {32, 32767}, {64, 16384}, {96, 0}}},
    };
    for (const auto& c : cases)
    {
        // The cases share one unit, so each goes through Init and SetFormat again before its own
        // parameters are applied.
        VosFxInitRecord r{};
        r.size = sizeof r;
        ASSERT_TRUE(osc->Init(&r));
        const VosFxFormat f = Format(44100, 1, 512);
        osc->SetFormat(&f);
        for (const auto& p : c.parameters)
            osc->SetParameter(p.first, p.second);
        const auto table = Table();
        for (const auto& e : c.entries)
            EXPECT_EQ(e.second, table[e.first]) << c.name << " entry " << e.first;
    }
}

TEST_F(Oscillator, UnknownWaveformKeepsThePreviousTable)
{
    // The triangle has to be rendered first, since an unknown waveform is shown to leave whatever
    // table was there before.
    osc->SetParameter(1280, 3);
    const auto triangle = Table();
    osc->SetParameter(1280, 9);
    EXPECT_EQ(triangle, Table());
}

TEST_F(Oscillator, KeySixtyAtTheTableRateStepsOneSamplePerFrame)
{
    // The table holds 128 samples per cycle, and 33487 / 128 = 261.617 Hz is key 60's pitch. The
    // step is therefore one sample per frame, 0x100000 with 20 fraction bits.
    const VosFxFormat f = Format(33487, 1, 512);
    osc->SetFormat(&f);
    NoteOn(*osc, 60, 127);
    EXPECT_EQ(0x100000, osc->GetCurrentStep());
}

// At the table's own rate and beside it (the table's 33487 Hz against 44.1
// and 48 kHz needs the voice's fine rate ratio).
TEST_F(Oscillator, NotesHaveTheirPitch)
{
    const struct
    {
        int32_t key;
        int32_t rate;
        double hz;
        double toleranceCents;
    } cases[] = {{60, 33487, 261.6256, 1.0}, {69, 33487, 440.0, 1.0},  {81, 33487, 880.0, 1.0},
                 {45, 33487, 110.0, 1.0},    {69, 44100, 440.0, 1.0},  {81, 48000, 880.0, 1.0},
                 {45, 22050, 110.0, 1.0}};
    for (const auto& c : cases)
    {
        const VosFxFormat f = Format(c.rate, 1, 512);
        // The format comes before the note in each case, so that the note's step is worked out for
        // the new rate.
        osc->SetFormat(&f);
        NoteOn(*osc, c.key, 127);
        // The integer division gives the whole blocks that fit in one second: 86 blocks or 44032
        // frames at 44100 Hz.
        const auto out = Render(*osc, c.rate / 512);
        const double hz = signal_measure::Frequency(out, c.rate, 4096);
        EXPECT_NEAR(0.0, signal_measure::Cents(hz, c.hz), c.toleranceCents) << "key " << c.key << " at " << c.rate;
        std::printf("[ measured ] oscillator key %d at %d Hz: %.4f Hz (%.3f cents)\n", c.key, c.rate, hz,
                    signal_measure::Cents(hz, c.hz));
    }
}

TEST_F(Oscillator, RingModulationWithoutANoteClearsTheBlock)
{
    osc->SetParameter(1297, 1);
    // Starts at 0.25 instead of 0, so the test can tell a cleared block from an untouched one.
    // With no note sounding, the product is silence.
    std::vector<int32_t> block(512, 0x400000);
    osc->Process(block.data(), nullptr);
    EXPECT_EQ(std::vector<int32_t>(512, 0), block);
}

TEST_F(Oscillator, RingModulationMultipliesTheInput)
{
    osc->SetParameter(1297, 1);
    NoteOn(*osc, 69, 127);
    // Zeros stay zero under multiplication, whereas an oscillator that added its output would be
    // heard. The ring buffer's 0x800000 is a constant input of 0.5.
    std::vector<int32_t> block(512, 0), ring(512, 0x800000);
    VoiceBlockControls controls;
    controls.expressionGain = 0x1000000;
    osc->Process(block.data(), &controls);  // the oscillator alone into zeros: silence
    EXPECT_EQ(std::vector<int32_t>(512, 0), block);
    const VosFxFormat f = Format(44100, 1, 512);
    auto plain = Make<VosFxPTgOsc>("tg/osc");
    plain->SetFormat(&f);
    NoteOn(*plain, 69, 127);
    std::vector<int32_t> reference(512, 0);
    plain->Process(reference.data(), &controls);
    // The second call replaces the first block, so that the reference and the ring-modulated block
    // both hold the oscillator's second block and their phases match.
    plain->Process(reference.data(), &controls);
    osc->Process(ring.data(), &controls);  // second block: the input at 0.5 times the oscillator
    for (int i = 0; i < 512; ++i)
        ASSERT_NEAR(reference[i] / 2, ring[i], 2) << i;
}

TEST_F(Oscillator, NoiseIsUniformRepeatableAndScaled)
{
    // No note is played: the noise waveform sounds without one.
    osc->SetParameter(1280, 6);
    std::vector<int32_t> a(512);
    osc->Process(a.data(), nullptr);
    auto other = Make<VosFxPTgOsc>("tg/osc");
    const VosFxFormat f = Format(44100, 1, 512);
    other->SetFormat(&f);
    other->SetParameter(1280, 6);
    std::vector<int32_t> b(512);
    other->Process(b.data(), nullptr);
    EXPECT_EQ(a, b);  // never reseeded: the same sequence from creation
    int32_t lo = 0, hi = 0;
    for (int32_t v : a)
    {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    EXPECT_GE(lo, -0x1000000);
    EXPECT_LT(hi, 0x1000000);
    // Besides staying within -1.0 and 1.0, the noise must pass 0.75 on both sides, so a source
    // that is too quiet fails. The sequence repeats on each run, so the outcome does not depend on
    // chance.
    EXPECT_LT(lo, -0xC00000);
    EXPECT_GT(hi, 0xC00000);
    // 1281 is the output level, and 0 must silence the noise completely.
    other->SetParameter(1281, 0);
    other->Process(b.data(), nullptr);
    EXPECT_EQ(std::vector<int32_t>(512, 0), b);
}

TEST(OscillatorFactory, ClassesAndNames)
{
    auto osc = Make<VosFxP>("tg/osc");
    auto lfo = Make<VosFxP>("c/lfo");
    ASSERT_TRUE(osc && lfo);
    EXPECT_STREQ("Tone: Osc", osc->GetDisplayName());
    EXPECT_STREQ("Control: LFO", lfo->GetDisplayName());
    EXPECT_STREQ("quenvar/sylbrin/p/tg/osc/gui2", reinterpret_cast<const char*>(osc->GetInfo(2)));
    // Info 6 is what tells the two roles apart, 1 for the control source and 0 for the tone
    // generator.
    EXPECT_EQ(1, lfo->GetInfo(6));
    EXPECT_EQ(0, osc->GetInfo(6));
    const auto* inputs = reinterpret_cast<const VosFxControlInputTable*>(osc->GetInfo(5));
    ASSERT_NE(nullptr, inputs);
    EXPECT_EQ(8, inputs->count);
    EXPECT_STREQ("Square Ratio", inputs->entries[0].name);
}

// The LFO in control mode: the application's tempo-sync time drives it.
struct Lfo : testing::Test
{
    Lfo()
    {
        sound.Init(&app);
        VosFxInitRecord r{};
        r.size = sizeof r;
        r.context = &sound;
        const intptr_t made = VosFxCreateUnit("c/lfo", &r);
        lfo.reset(dynamic_cast<VosFxPTgOsc*>(reinterpret_cast<VosFxP*>(made)));
        const VosFxFormat f = Format(33487, 2, 512);
        lfo->SetFormat(&f);
    }
    int32_t At(int64_t time)
    {
        // The time must be published before Process, which reads it to place the value within the
        // cycle.
        sync.Publish(time, 120);
        // A start value that the tests do not expect, so a Process call that wrote nothing would
        // be noticed.
        int32_t value = 12345;
        lfo->Process(&value, nullptr);
        return value;
    }
    // The order of these members counts: the sync takes the application's address when
    // constructed, and the unit, declared last, is destroyed before the context and application it
    // depends on.
    KxContext app{"Gemvane", false};
    KxTempoSync sync{&app};
    VosContext sound;
    UnitPtr<VosFxPTgOsc> lfo;
};

struct SyncStep
{
    int64_t time;
    int64_t cycleStart, cycleEnd;
    int32_t value;  // saw left: 2a - 1.0
};

TEST_F(Lfo, RateChoiceCyclesAndRealignsOnATimeJump)
{
    ASSERT_TRUE(lfo);
    lfo->SetParameter(1280, 1);
    lfo->SetParameter(1346, 1);  // one cycle per 60 units
    // In the value formula, a is the elapsed part of the cycle. Time 45 in cycle 0 to 60 gives a =
    // 0.75 and 0.5, or 0x800000; time 200 in 180 to 240 gives a = 1/3 and -1/3. The steps run in
    // order on one unit, as each jump is judged against the time before it.
    const SyncStep steps[] = {
        {0, 0, 60, -0x1000000},
        {30, 0, 60, 0},
        {45, 0, 60, 0x800000},
        {75, 60, 120, -0x800000},
        {200, 180, 240, -0x555556},  // a jump forwards realigns to the cycle holding the time
        {95, 60, 120, 0x2AAAAA},      // backwards: restart aligned to a multiple of 60
        {100, 60, 120, 0x555555},
    };
    for (const auto& s : steps)
    {
        const int32_t v = At(s.time);
        EXPECT_EQ(s.cycleStart, lfo->GetCycleStart()) << s.time;
        EXPECT_EQ(s.cycleEnd, lfo->GetCycleEnd()) << s.time;
        EXPECT_NEAR(s.value, v, 2) << s.time;
    }
}

TEST_F(Lfo, RateChoicesSpanTheirCycles)
{
    const struct
    {
        int32_t choice;
        int64_t cycle;
    } cases[] = {{1, 60}, {2, 30}, {3, 15}, {4, 120}, {5, 240}, {6, 180}, {7, 300}, {8, 420}, {9, 480}, {10, 540},
                 {11, 660}, {12, 960}, {13, 1920}, {14, 20}, {15, 12}, {17, 8}, {18, 7}, {19, 6}, {20, 5}, {21, 3},
                 {22, 1}};
    for (const auto& c : cases)
    {
        lfo->SetParameter(1346, c.choice);
        // From the second case on, time falls from 1000 to -1, and this backwards jump makes the
        // unit take up the new cycle length. Going on to 1000 must then land in an aligned cycle,
        // such as 900 to 1200 for a length of 300.
        At(-1);  // restart
        At(1000);
        EXPECT_EQ(c.cycle, lfo->GetCycleEnd() - lfo->GetCycleStart()) << c.choice;
        EXPECT_EQ(0, lfo->GetCycleStart() % c.cycle) << c.choice;
    }
}

TEST_F(Lfo, RandomLevelsStayInsideTheRange)
{
    lfo->SetParameter(1280, 4);  // pulse: the value is the cycle's low or high level
    lfo->SetParameter(1346, 2);
    lfo->SetParameter(1347, 1);
    // Steps of 7 do not divide the 30-unit cycle, so the samples fall at changing positions, in
    // both the low and the high part of the pulse.
    for (int64_t t = 0; t < 3000; t += 7)
    {
        const int32_t v = At(t);
        ASSERT_GE(v, -0x1000000);
        ASSERT_LE(v, 0x1000000);
    }
}

TEST_F(Lfo, WithoutSyncTheFrequencyParameterSetsTheRate)
{
    lfo->SetParameter(1280, 0);
    lfo->SetParameter(1028, 1000);  // 1 Hz, one value per 512-frame block
    std::vector<int32_t> values;
    // Process is called directly because no sync time is involved. At 33487 / 512, about 65.4
    // values per second, 1000 values cover some 15 cycles.
    for (int i = 0; i < 1000; ++i)
    {
        int32_t v = 0;
        lfo->Process(&v, nullptr);
        values.push_back(v);
    }
    const double hz = signal_measure::Frequency(values, 33487.0 / 512.0);
    std::printf("[ measured ] LFO at 1 Hz: %.5f Hz (%.3f cents)\n", hz, signal_measure::Cents(hz, 1.0));
    EXPECT_NEAR(0.0, signal_measure::Cents(hz, 1.0), 1.0) << hz;
    EXPECT_GT(*std::max_element(values.begin(), values.end()), 0xF00000);
    // Notes do not restart it.
    NoteOn(*lfo, 60, 127);
    EXPECT_EQ(0, lfo->GetInfo(519));
}

}  // namespace

}  // namespace oscillator_test
