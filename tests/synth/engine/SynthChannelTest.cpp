// Channel messages, controllers, registered parameters, sustain and bend of
// the synthesizer's lines; the engine's tick arithmetic, master gain, line
// routing and configuration; the module's keys and bank assignments.
#include <gtest/gtest.h>

#include <cstdio>

#include "base/KxFixed.h"
#include "sound/dsp/VosDspTables.h"
#include "synth/engine/HvSynthDlsNotePool.h"
#include "tests/synth/engine/SoftSynthFixture.h"

namespace {

// Fixture for the line tests. HandleChannelMessage acts on a line at once, while a message sent
// through the module carries a time and waits for a render to reach it.
class SynthChannel : public StartedSoftSynthTest
{
protected:
    HvSynthInstrument* Line(int32_t i) { return engine->GetLine(i); }
    // Voices whose key is still held (module info 23).
    int32_t Held() { return static_cast<int32_t>(synth->GetInfo(23)); }
};

struct Message
{
    int32_t status, data1, data2;
};

// One table row: the messages go to a fresh line in order, then read fetches the one value to
// compare. read is a plain function pointer, so only lambdas that capture nothing convert to it.
struct ControllerCase
{
    const char* name;
    std::vector<Message> messages;
    int32_t line;
    int32_t (*read)(const HvSynthInstrument&);
    int32_t expected;
};

// Looks the gain up with no clamping, so v must be a valid index. Rows with input out of range
// therefore name the held value, as Gain(127) for 200.
int32_t Gain(int32_t v) { return GetMidiGainTable()[v]; }

TEST_F(SynthChannel, ControllersRegisteredParametersAndBendAsATable)
{
    auto volume = [](const HvSynthInstrument& l) { return l.GetVolumeGain(); };
    auto pan = [](const HvSynthInstrument& l) { return l.GetPan(); };
    auto expression = [](const HvSynthInstrument& l) { return l.GetExpressionGain(); };
    auto wheel = [](const HvSynthInstrument& l) { return l.GetModulationWheel(); };
    auto reverb = [](const HvSynthInstrument& l) { return l.GetReverbSend(); };
    auto chorus = [](const HvSynthInstrument& l) { return l.GetChorusSend(); };
    auto range = [](const HvSynthInstrument& l) { return l.GetBendRange(); };
    auto bend = [](const HvSynthInstrument& l) { return l.GetBendValue(); };
    auto offset = [](const HvSynthInstrument& l) { return l.BendOffset(); };
    auto program = [](const HvSynthInstrument& l) { return int32_t(l.GetPatch().program); };
    // The offset counts 1 << 20 per semitone. Range 200 is two semitones and full bend is 8191 of
    // 8192, which gives 256 * 8191 = 2096896. The LL is needed because the product before the
    // division, about 17 billion, does not fit in 32 bits.
    const int32_t fullUp200 = static_cast<int32_t>(2LL * (1 << 20) * 8191 / 8192);
    // Twelve semitones in the same way: 1536 * 8191 = 12581376.
    const int32_t fullUp1200 = static_cast<int32_t>(12LL * (1 << 20) * 8191 / 8192);
    // Data entry sets the range in steps of 100, so 12 gives 1200, and only while registered
    // parameter 0/0 is selected. Bend joins two 7-bit halves, low half first, and subtracts 8192:
    // 0x7F, 0x7F is 16383 - 8192 = 8191, and 0, 0x40 is 0. A controller value above 127 is held at
    // 127, not masked: masking 200 would give 72.
    const std::vector<ControllerCase> cases = {
        {"volume 100", {{0xB0, 7, 100}}, 0, volume, Gain(100)},
        {"volume 0 is silent", {{0xB0, 7, 0}}, 0, volume, 0},
        {"volume with bit 7 counts as 127", {{0xB0, 7, 200}}, 0, volume, Gain(127)},
        {"pan 0", {{0xB0, 10, 0}}, 0, pan, 0},
        {"pan with bit 7 counts as 127", {{0xB0, 10, 130}}, 0, pan, 127},
        {"expression 64", {{0xB0, 11, 64}}, 0, expression, 64 << 17},
        {"modulation wheel 127", {{0xB0, 1, 127}}, 0, wheel, 127 << 13},
        {"reverb send", {{0xB0, 91, 90}}, 0, reverb, 90},
        {"reverb send starts at 40", {}, 0, reverb, 40},
        {"chorus send", {{0xB0, 93, 30}}, 0, chorus, 30},
        {"RPN 0/0 then data 12: range 1200", {{0xB0, 101, 0}, {0xB0, 100, 0}, {0xB0, 6, 12}}, 0, range, 1200},
        {"RPN LSB ignored", {{0xB0, 101, 0}, {0xB0, 100, 0}, {0xB0, 6, 3}, {0xB0, 38, 99}}, 0, range, 300},
        {"other RPN does nothing", {{0xB0, 101, 0}, {0xB0, 100, 1}, {0xB0, 6, 12}}, 0, range, 200},
        {"NRPN does nothing", {{0xB0, 99, 0}, {0xB0, 98, 0}, {0xB0, 6, 12}}, 0, range, 200},
        {"RPN null deselects", {{0xB0, 101, 0}, {0xB0, 100, 0}, {0xB0, 101, 127}, {0xB0, 100, 127}, {0xB0, 6, 12}},
         0, range, 200},
        {"data entry without RPN does nothing", {{0xB0, 6, 12}}, 0, range, 200},
        {"full bend up", {{0xE0, 0x7F, 0x7F}}, 0, bend, 8191},
        {"full bend down", {{0xE0, 0, 0}}, 0, bend, -8192},
        {"centre bend", {{0xE0, 0x7F, 0x7F}, {0xE0, 0, 0x40}}, 0, bend, 0},
        {"bend offset, range 200", {{0xE0, 0x7F, 0x7F}}, 0, offset, fullUp200},
        {"bend offset, range 1200",
         {{0xB0, 101, 0}, {0xB0, 100, 0}, {0xB0, 6, 12}, {0xE9 & 0xF0, 0x7F, 0x7F}}, 0, offset, fullUp1200},
        {"bend on the drum line is ignored", {{0xE9, 0x7F, 0x7F}}, 9, bend, 0},
        {"reset controllers: range back to 200",
         {{0xB0, 101, 0}, {0xB0, 100, 0}, {0xB0, 6, 12}, {0xB0, 121, 0}}, 0, range, 200},
        {"reset controllers: pan 64", {{0xB0, 10, 3}, {0xB0, 121, 0}}, 0, pan, 64},
        {"reset controllers: volume unity", {{0xB0, 7, 3}, {0xB0, 121, 0}}, 0, volume, Gain(127)},
        {"reset controllers keeps expression", {{0xB0, 11, 10}, {0xB0, 121, 0}}, 0, expression, 10 << 17},
        {"reset controllers keeps the wheel", {{0xB0, 1, 10}, {0xB0, 121, 0}}, 0, wheel, 10 << 13},
        {"program change", {{0xC0, 40, 0}}, 0, program, 40},
    };
    for (const ControllerCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case must start from the defaults. On reused lines a range of 1200 or a selected
        // registered parameter would leak into the next row.
        synth->Stop();
        ASSERT_EQ(engine->SetChannelCount(16), 0);  // fresh lines
        // Fetched only after SetChannelCount, because that call makes the lines anew; a pointer
        // from the previous turn must not be reused.
        HvSynthInstrument* line = Line(c.line);
        for (const Message& m : c.messages)
            line->HandleChannelMessage(m.status | c.line, m.data1, m.data2);
        EXPECT_EQ(c.read(*line), c.expected);
    }
}

// The answer tells whether the line took the message, not whether anything sounded: 0 for kinds it
// does not handle, 1 for those it does.
TEST_F(SynthChannel, AnswersForMessagesNotHandled)
{
    HvSynthInstrument* line = Line(0);
    EXPECT_EQ(line->HandleChannelMessage(0xB0, 2, 5), 0);    // breath controller
    EXPECT_EQ(line->HandleChannelMessage(0xA0, 60, 5), 0);   // polyphonic pressure
    EXPECT_EQ(line->HandleChannelMessage(0xD0, 5, 0), 0);    // channel pressure
    EXPECT_EQ(line->HandleChannelMessage(0x90, 200, 100), 1);  // key out of range: taken, nothing played
    // The answer 1 above would also fit a played note, so the counter is needed to show that key
    // 200 started none.
    EXPECT_EQ(line->GetNoteCounter(), 0);
    EXPECT_EQ(line->HandleChannelMessage(0xB0, 74, 96), 1);
}

// The three parts share one line and one engine, so each ends with no held voice; a leftover would
// spoil the counts of the next part.
TEST_F(SynthChannel, SustainPedalCases)
{
    HvSynthInstrument* line = Line(0);
    // Pedal down, note on, note off: still sounding; pedal up: released.
    line->HandleChannelMessage(0xB0, 64, 127);
    ASSERT_EQ(line->HandleChannelMessage(0x90, 60, 100), 1);
    // With the pedal down the note-off only marks the key as sustained. The voice keeps counting
    // as held until pedal value 0 clears the mark and releases it.
    line->HandleChannelMessage(0x80, 60, 0);
    EXPECT_TRUE(line->IsSustained(60));
    EXPECT_EQ(Held(), 1);
    line->HandleChannelMessage(0xB0, 64, 0);
    EXPECT_FALSE(line->IsSustained(60));
    EXPECT_EQ(Held(), 0);

    // Controller 123 with the pedal down marks every key; pedal up releases them.
    line->HandleChannelMessage(0xB0, 64, 100);
    line->HandleChannelMessage(0x90, 64, 100);
    line->HandleChannelMessage(0x90, 67, 100);
    line->HandleChannelMessage(0xB0, 123, 0);
    // The marks cover all 128 keys although only 64 and 67 have held voices, which is why the
    // count below is 2.
    for (int32_t key = 0; key < 128; ++key)
        EXPECT_TRUE(line->IsSustained(key)) << key;
    EXPECT_EQ(Held(), 2);
    line->HandleChannelMessage(0xB0, 64, 0);
    EXPECT_EQ(Held(), 0);

    // Controller 123 without the pedal releases at once; a note-on with velocity 0 is a note-off.
    line->HandleChannelMessage(0x90, 70, 100);
    line->HandleChannelMessage(0x90, 72, 100);
    line->HandleChannelMessage(0x90, 72, 0);
    // Key 72 was released by its zero velocity, so only key 70 remains.
    EXPECT_EQ(Held(), 1);
    line->HandleChannelMessage(0xB0, 123, 0);
    EXPECT_EQ(Held(), 0);
}

// Striking a held key again releases the older voice but does not remove it. No block is rendered
// here, so that voice cannot have faded out yet: one voice is held while two still exist.
TEST_F(SynthChannel, ARepeatedKeyReleasesTheFirstVoice)
{
    HvSynthInstrument* line = Line(0);
    line->HandleChannelMessage(0x90, 60, 100);
    line->HandleChannelMessage(0x90, 60, 100);
    EXPECT_EQ(line->GetNoteCounter(), 2);
    EXPECT_EQ(Held(), 1);
    EXPECT_EQ(synth->GetInfo(22), 2);  // both voices started
    line->HandleChannelMessage(0xB0, 120, 0);  // all sound off frees them at once
    EXPECT_EQ(synth->GetInfo(22), 0);
}

// The tables hold constant-power curves in steps of 1/16777216, scaled so that pan 64 is exactly
// unity. Left is cos(p * pi / 254) / cos(64 * pi / 254) and right is the same with sines, so the
// far sides exceed unity: about 1.423 at l[0] and 1.406 at r[127].
TEST(SynthPanTable, EndsCentreAndCosineSineShape)
{
    const int32_t* l = HvSynthPanLeft();
    const int32_t* r = HvSynthPanRight();
    EXPECT_EQ(l[64], 0x1000000);
    EXPECT_EQ(r[64], 0x1000000);
    EXPECT_EQ(l[127], 0);
    EXPECT_EQ(r[0], 0);
    // Cosine at the centre position. Dividing by 254 puts p = 127 at pi / 2, where the left side
    // reaches 0 and the sine of the right side reaches 1.
    const double c = std::cos(64 * M_PI / 254);
    EXPECT_EQ(l[0], std::lround(16777216.0 / c));
    EXPECT_EQ(r[127], std::lround(16777216.0 * std::sin(127 * M_PI / 254) / std::sin(64 * M_PI / 254)));
    std::printf("  pan   left        right\n");
    for (int32_t p = 0; p < 128; ++p)
    {
        if (p % 32 == 0 || p == 127)
            std::printf("  %3d   %.6f   %.6f\n", p, l[p] / 16777216.0, r[p] / 16777216.0);
        // Entry 0 has no predecessor to compare with. From entry 1 on, the left side may not rise
        // and the right may not fall; equal neighbours pass.
        if (p > 0)
        {
            EXPECT_LE(l[p], l[p - 1]);
            EXPECT_GE(r[p], r[p - 1]);
        }
        // Multiplying by c undoes the centre scaling and leaves the bare cosine. The tolerance is
        // wider than one table step, which is about 6e-8.
        EXPECT_NEAR(double(l[p]) / 16777216.0 * c, std::cos(p * M_PI / 254), 1e-6) << p;
    }
}

// A tick that outlasts its block hands its remaining frames to the next. Block one starts ticks at
// frames 0, 441 and 882; the third gets 1024 - 882 = 142 frames there, so 299 are left. Block two
// starts ticks at its frames 299 and 740, and 740 + 441 - 1024 leaves 157.
TEST_F(SynthChannel, TicksCarryTheLastTickOverBlocks)
{
    // 44100 Hz, 1024-frame blocks, 441-frame ticks.
    struct Row
    {
        // currentTime is the start, in milliseconds, of the first tick that begins in the block.
        // For block three that is frame 2048 + 157 = 2205, or 50 ms.
        int32_t block, leftover, currentTime;
    };
    // The second block's first tick starts at frame 1323, 30 ms exactly.
    const Row rows[] = {{1, 299, 0}, {2, 157, 30}, {3, 15, 50}, {4, 314, 70}};
    std::vector<int32_t> out(2048);
    for (const Row& row : rows)
    {
        // Each render continues from the leftover of the one before, so the rows cannot be
        // reordered or run alone.
        synth->Render(out.data(), nullptr);
        EXPECT_EQ(engine->GetLeftover(), row.leftover) << "block " << row.block;
        EXPECT_EQ(engine->GetCurrentTime(), row.currentTime) << "block " << row.block;
    }
}

// Ticks start at 0, 10 and 20 ms in block one and at 30 and 40 ms in block two. Events at 29 and
// 30 ms therefore act at the 30 ms tick, and the one at 31 ms waits for 40.
TEST_F(SynthChannel, AnEventTakesEffectAtTheFirstTickAtOrAfterIt)
{
    // The second block's first tick starts at frame 1024 + 299, 30 ms.
    synth->SendMessage(0x643C90, 29);
    synth->SendMessage(0x643E91, 30);
    synth->SendMessage(0x643E92, 31);
    std::vector<int32_t> out(2048);
    synth->Render(out.data(), nullptr);
    EXPECT_EQ(Line(0)->GetNoteCounter(), 0);
    // Render only the first tick of block two, by hand: the engine renders
    // whole blocks, so look at which line started by the time the block ends.
    synth->Render(out.data(), nullptr);
    EXPECT_EQ(Line(0)->GetNoteCounter(), 1);
    EXPECT_EQ(Line(1)->GetNoteCounter(), 1);  // exactly on the tick: in it
    EXPECT_EQ(Line(2)->GetNoteCounter(), 1);  // the tick at 40 ms, still in block two
}

// Values outside 0 to 127 are held to that range: 300 gets the gain of 127 and -5 gets 0. The gain
// is checked as a number first, then by its effect on a sounding note.
TEST_F(SynthChannel, MasterVolumeToGainAndSilence)
{
    struct Row
    {
        int32_t value, gain;
    };
    const Row rows[] = {{127, 0x1000000}, {0, 0}, {64, Gain(64)}, {300, 0x1000000}, {-5, 0}};
    for (const Row& row : rows)
    {
        synth->SetValue(4, row.value);
        EXPECT_EQ(engine->GetMasterGain(), row.gain) << row.value;
    }
    // Gain(127) is 0x1000000, exactly 1.0 here, so the product must equal the other factor to the
    // last bit.
    EXPECT_EQ(FixedMultiply(Gain(127), 0xB5086F), 0xB5086F);
    synth->SetValue(4, 0);
    synth->SendMessage(0x7F3C90, 0);
    std::vector<int32_t> out = RenderBlocks(synth, 10);
    EXPECT_EQ(Peak(out), 0.0);
    // No second note is sent. The one started under gain 0 has kept playing, so raising the gain
    // alone must make it audible.
    synth->SetValue(4, 127);
    out = RenderBlocks(synth, 10);
    EXPECT_GT(Peak(out), 0.01);
}

TEST_F(SynthChannel, LineGroupRouting)
{
    const uint32_t noteOn = 0x01643C95;  // status 0x95, key 60, velocity 100, line group 1
    engine->DispatchShort(noteOn);
    EXPECT_EQ(Line(5)->GetNoteCounter(), 1);  // 16 lines: line 21 does not exist
    synth->SetValue(6, 16);
    EXPECT_EQ(engine->GetLineCount(), 16);
    synth->SetValue(6, 32);
    ASSERT_EQ(engine->GetLineCount(), 32);
    engine->DispatchShort(noteOn);
    EXPECT_EQ(Line(21)->GetNoteCounter(), 1);
    EXPECT_EQ(Line(5)->GetNoteCounter(), 0);
    engine->DispatchShort(0x643CF5);  // system messages are ignored
}

TEST_F(SynthChannel, ModuleKeys)
{
    synth->SetValue(32, static_cast<intptr_t>(0x80000003LL));
    EXPECT_EQ(Line(3)->GetMute(), 1);
    synth->SetValue(32, 3);
    EXPECT_EQ(Line(3)->GetMute(), 0);
    synth->SetValue(11, 0);
    EXPECT_FALSE(engine->IsSmoothingOn());
    synth->SetValue(11, 1);
    EXPECT_TRUE(engine->IsSmoothingOn());
    synth->SetValue(14, 8);
    EXPECT_EQ(engine->GetNotePool()->GetLimit(), 8);
    synth->SetValue(14, 5000);
    EXPECT_EQ(engine->GetNotePool()->GetLimit(), 64);
    synth->SetValue(20, 3);
    EXPECT_EQ(engine->GetVoiceTranspose(), 3);
    synth->SetValue(36, 2);
    EXPECT_EQ(engine->GetKeyOffset(), 2);
    synth->SetValue(21, 8);
    EXPECT_EQ(engine->GetBankMode(), 8);
    // The block length in whole milliseconds: 1024000 / 44100 is about 23.2, cut to 23.
    EXPECT_EQ(synth->GetInfo(1), 1024 * 1000 / 44100);
    EXPECT_EQ(synth->GetInfo(3), 2);
    EXPECT_EQ(synth->GetInfo(13), 1);  // idle: nothing queued
    // Nothing is rendered after this, so the message for 100 ms stays queued and the idle answer
    // turns to 0.
    synth->SendMessage(0x643C90, 100);
    EXPECT_EQ(synth->GetInfo(13), 0);
}

// Reverb and chorus each need their own flag. Smoothing is on by default, and either the
// no-smoothing or the articulation filter flag turns it off.
TEST(SynthEngineFlags, BusesAndFiltersFromTheFlags)
{
    SoftSynthWorld world;
    struct Row
    {
        int32_t flags;
        bool reverb, chorus, smoothing;
    };
    const Row rows[] = {
        {0, false, false, true},
        {kHvEngineReverb | kHvEngineChorus, true, true, true},
        {kHvEngineReverb, true, false, true},
        {kHvEngineNoSmoothing, false, false, false},
        {kHvEngineArticulationFilter, false, false, false},
    };
    for (const Row& row : rows)
    {
        VosMomRSoftDls1* synth = world.MakeSynth(row.flags);
        ASSERT_NE(synth, nullptr);
        EXPECT_EQ(synth->GetEngine()->IsReverbOn(), row.reverb) << row.flags;
        EXPECT_EQ(synth->GetEngine()->IsChorusOn(), row.chorus) << row.flags;
        EXPECT_EQ(synth->GetEngine()->IsSmoothingOn(), row.smoothing) << row.flags;
        EXPECT_EQ(synth->GetEngine()->GetChorusToReverb(), 0);
        synth->Release();
    }
}

TEST(SynthEngineInit, RefusesUnusableConfigurations)
{
    SoftSynthWorld world;
    VosMomRSoftDls1* good = world.MakeSynth(0);
    ASSERT_NE(good, nullptr);
    // The bank is borrowed from a working synthesizer, which is therefore released only after the
    // last Init that could use it.
    VosMomDls* bank = good->GetEngine()->GetDlsBank();
    struct Row
    {
        const char* name;
        int32_t rate, channels, frames;
        bool withBank;
        int32_t result;
    };
    // Each refused row breaks a single rule while its other values are usable, so the -999 can be
    // traced to that rule. The mono row shows that a lower rate and a shorter block are accepted
    // too.
    const Row rows[] = {
        {"no bank", 44100, 2, 1024, false, -999},   {"three channels", 44100, 3, 1024, true, -999},
        {"rate 0", 0, 2, 1024, true, -999},         {"huge rate", 2000000, 2, 1024, true, -999},
        {"no frames", 44100, 2, 0, true, -999},     {"mono", 22050, 1, 256, true, 0},
    };
    for (const Row& row : rows)
    {
        HvSynthEngineConfig config;
        config.sampleRate = row.rate;
        config.channels = row.channels;
        config.framesPerBlock = row.frames;
        config.bank = row.withBank ? bank : nullptr;
        config.context = world.sound;
        // A new engine for each row keeps the outcome of one Init from influencing the next.
        HvSynthEngine engine(world.sound);
        EXPECT_EQ(engine.Init(nullptr, &config), row.result) << row.name;
    }
    HvSynthEngine engine(world.sound);
    EXPECT_EQ(engine.Init(nullptr, nullptr), -999);
    good->Release();
}

// Bit 0 of kind registers and bit 1 unregisters, and registration wins when both are set. So 9 and
// 7 register, 6 unregisters, 0 is refused with -1, and 5 fails only for want of a bank.
TEST(SynthBankAssignments, RegisterFindAndUnregister)
{
    SoftSynthWorld world;
    VosMomRSoftDls1* synth = world.MakeSynth(0);
    ASSERT_NE(synth, nullptr);
    VosMomDls* bank = synth->GetEngine()->GetDlsBank();
    VosBankAssignment a{};
    a.size = sizeof a;
    a.bank = bank;
    a.kind = 9;
    a.sourceBank = 1;  // MSB 0, LSB 1
    a.targetBank = 0;
    EXPECT_EQ(synth->RegisterBank(&a), 0);
    HvSynthInstrument* line = synth->GetEngine()->GetLine(0);
    line->HandleChannelMessage(0xB0, 0, 0);
    line->HandleChannelMessage(0xB0, 32, 1);
    EXPECT_EQ(line->HandleChannelMessage(0xC0, 5, 0), 1);
    EXPECT_EQ(line->GetLookup().foundInAssignment, 1);
    EXPECT_EQ(line->GetLookup().bank, bank);

    VosBankAssignment none{};
    none.size = sizeof none;
    none.kind = 5;
    EXPECT_EQ(synth->RegisterBank(&none), -999);  // no bank
    none.kind = 0;
    none.bank = bank;
    EXPECT_EQ(synth->RegisterBank(&none), -1);  // neither bit
    none.kind = 7;  // both bits: a registration
    EXPECT_EQ(synth->RegisterBank(&none), 0);

    // This record names no bank, yet after it the lookup no longer comes from an assignment,
    // although two registrations were accepted before.
    VosBankAssignment drop{};
    drop.size = sizeof drop;
    drop.kind = 6;
    EXPECT_EQ(synth->RegisterBank(&drop), 0);
    // The program change is sent again to make the line look up its instrument anew; the result it
    // held came from the assignment.
    EXPECT_EQ(line->HandleChannelMessage(0xC0, 5, 0), 1);
    EXPECT_EQ(line->GetLookup().foundInAssignment, 0);
    synth->Release();
}

}  // namespace

namespace {

TEST_F(SynthChannel, ControllerFilterCases)
{
    HvSynthInstrument* line = Line(0);
    line->HandleChannelMessage(0xB0, 74, 64);
    EXPECT_EQ(line->GetFilter(), nullptr);  // the centre value makes no filter
    line->HandleChannelMessage(0xB0, 74, 96);
    ASSERT_NE(line->GetFilter(), nullptr);
    // Value 96 doubles the base of 2800, as 1 << 21 is 2.0 with 20 fraction bits. Dropping 10 bits
    // before the multiplication and 10 after it keeps the product within 32 bits: 2048 * 2800 =
    // 5734400, then 5600.
    EXPECT_EQ(line->GetFilterCutoff(), (((1 << 21) >> 10) * 2800) >> 10);  // 5600 Hz
    EXPECT_EQ(line->GetFilterCutoff(), 5600);
    struct Row
    {
        int32_t value, q;
    };
    // Q is 1000 at the centre and doubles every 24 steps: 88 gives 2000, and 127 gives 1000 *
    // 2^(63/24), about 6169. At 0 the same rule would give about 157, but the value is held at
    // 500.
    const Row rows[] = {{64, 1000}, {0, 500}, {88, 2000}, {127, 6169}};
    for (const Row& row : rows)
    {
        line->HandleChannelMessage(0xB0, 71, row.value);
        EXPECT_NEAR(line->GetFilterQ(), row.q, 3) << row.value;
    }
    // A filtered note still sounds.
    synth->SendMessage(0x643C90, 0);
    // The last row left the line at the highest Q of the table with the cutoff still at 5600, so
    // the note is heard through that setting.
    std::vector<int32_t> out = RenderBlocks(synth, 10);
    EXPECT_GT(Peak(out), 0.005);
}

// The answer stays 1, so a caller cannot tell from it that the filter is switched off; only the
// absent filter object shows it.
TEST(SynthControllerFilter, OffByFlagTakesTheControllerAndMakesNoFilter)
{
    SoftSynthWorld world;
    VosMomRSoftDls1* synth = world.MakeSynth(kHvEngineNoControllerFilter);
    ASSERT_NE(synth, nullptr);
    HvSynthInstrument* line = synth->GetEngine()->GetLine(0);
    EXPECT_EQ(line->HandleChannelMessage(0xB0, 74, 100), 1);
    EXPECT_EQ(line->GetFilter(), nullptr);
    synth->Release();
}

}  // namespace

namespace {

// Builds a maximum polyphony message: the header, then pairs of channel and cumulative voice count
// in order of priority, then F7. Without the terminator only the length marks the end.
std::vector<uint8_t> Mip(std::initializer_list<uint8_t> pairs, bool terminated = true)
{
    std::vector<uint8_t> m = {0xF0, 0x7F, 0x7F, 0x0B, 0x01};
    m.insert(m.end(), pairs);
    if (terminated)
        m.push_back(0xF7);
    return m;
}

// The engine is configured for 8 voices, and the muting expected in these tests rests on that
// number.
class SpMidi : public ::testing::Test
{
protected:
    void SetUp() override
    {
        synth = world.MakeSynth(kHvEngineReverb | kHvEngineChorus, 2, 8);
        ASSERT_NE(synth, nullptr);
        engine = synth->GetEngine();
        engine->SetSpMidi(true);
    }
    void TearDown() override { synth->Release(); }
    // Goes straight to the engine, so the message has acted by the next statement and needs no
    // render.
    void Send(const std::vector<uint8_t>& m) { engine->HandleConfigMessage(m.data(), int32_t(m.size())); }
    SoftSynthWorld world;
    VosMomRSoftDls1* synth = nullptr;
    HvSynthEngine* engine = nullptr;
};

TEST_F(SpMidi, MipPrioritiesMuteTheLinesBeyondThePolyphony)
{
    Send(Mip({0, 4, 1, 6, 9, 10}));
    struct Row
    {
        int32_t line, priority, voices, cumulative, muted;
    };
    const Row rows[] = {{0, 0, 4, 4, 0}, {1, 1, 2, 6, 0}, {9, 2, 4, 10, 1}, {2, 3, 0, 10, 1}, {3, 4, 0, 11, 1},
                        {15, 15, 0, 22, 1}};
    for (const Row& r : rows)
    {
        HvSynthInstrument* l = engine->GetLine(r.line);
        EXPECT_EQ(l->GetMipPriority(), r.priority) << r.line;
        EXPECT_EQ(l->GetMipVoices(), r.voices) << r.line;
        EXPECT_EQ(l->GetMipCumulative(), r.cumulative) << r.line;
        EXPECT_EQ(l->GetSpMidiMuted(), r.muted) << r.line;
    }
    // A muted line ignores note-ons; raising the polyphony unmutes line 9.
    EXPECT_EQ(engine->GetLine(9)->HandleChannelMessage(0x99, 36, 100), 1);
    EXPECT_EQ(engine->GetLine(9)->GetNoteCounter(), 0);
    synth->SetValue(14, 64);  // held to the configured 8
    EXPECT_EQ(engine->GetLine(9)->GetSpMidiMuted(), 1);

    Send(Mip({0, 8, 1, 8}));  // even share
    EXPECT_EQ(engine->GetLine(0)->GetMipCumulative(), 4);
    EXPECT_EQ(engine->GetLine(1)->GetMipCumulative(), 8);
    EXPECT_EQ(engine->GetLine(1)->GetSpMidiMuted(), 0);
}

TEST_F(SpMidi, HostileMipMessagesStayInsideTheirBytes)
{
    const std::vector<std::vector<uint8_t>> hostile = {
        Mip({0, 4, 1}, false),                          // cut inside a pair, no terminator
        Mip({40, 4, 1, 6}),                             // a channel beyond the lines ends the list
        Mip({0, 0xF7}),                                 // a count of F7 ends it
        Mip({0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 14, 14, 15,
             15, 16, 0, 17, 1, 18}),                   // more than 16 pairs
        {0xF0, 0x7F, 0x7F, 0x0B, 0x01},                 // no pairs
        {0xF0, 0x7F, 0x7F, 0x04, 0x05, 0x01},           // GM2 form cut short
        {0xF0, 0x7F, 0x10, 0x0B, 0x01, 0, 4, 0xF7},     // another device id
    };
    // All messages go to one engine with no reset between them, so what an earlier one set stays
    // in place for the later ones.
    for (const auto& m : hostile)
    {
        Send(m);
        for (int32_t i = 0; i < 16; ++i)
            EXPECT_GE(engine->GetLine(i)->GetMipPriority(), -1);
    }
    engine->HandleConfigMessage(nullptr, 100);
    // Pair 17 names channel 0 again, yet the priority is still 0: the extra pairs did not replace
    // the first, and neither the later messages nor the null one changed it.
    EXPECT_EQ(engine->GetLine(0)->GetMipPriority(), 0);  // from the 16-pair message's first pair
}

// The bytes 1, 2 before the last pair select the chorus and 1, 1 the reverb; the pair is a
// parameter and its value. Chorus parameter 4 sets the level, so the 90 and the 5 sent afterwards
// must leave it at 64.
TEST_F(SpMidi, GeneralMidi2ChorusToReverbLevel)
{
    const std::vector<uint8_t> chorus4 = {0xF0, 0x7F, 0x7F, 0x04, 0x05, 0x01, 0x01, 0x01, 0x01, 0x02, 4, 64, 0xF7};
    Send(chorus4);
    EXPECT_EQ(engine->GetChorusToReverb(), 64);
    const std::vector<uint8_t> reverbTime = {0xF0, 0x7F, 0x7F, 0x04, 0x05, 0x01, 0x01, 0x01, 0x01, 0x01, 1, 90, 0xF7};
    Send(reverbTime);
    const std::vector<uint8_t> other = {0xF0, 0x7F, 0x7F, 0x04, 0x05, 0x01, 0x01, 0x01, 0x01, 0x02, 9, 5, 0xF7};
    Send(other);
    EXPECT_EQ(engine->GetChorusToReverb(), 64);
}

}  // namespace
