/*
 * Checks a set of equal voice networks: how its text is read, which voice a note takes, how the
 * voices' blocks are summed and how a drum set sounds. Notes go in through SetParameter as the
 * address of a note record, and the set picks a voice by its start and release stamps. Probe units
 * inside the voices count calls or give constant blocks, so results can be compared exactly. The
 * format is set before a block is processed, since the probes take their block length from it. The
 * drum test runs the real generators instead, with a fixed random seed so that separate runs can
 * be compared.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "base/KxRandom.h"
#include "synth/fx/VosFxFactory.h"
#include "synth/network/VosFxNetworkLimits.h"
#include "tests/synth/network/NetworkTestSupport.h"

namespace vos_fx_ms_test
{

using namespace network_test;

namespace {

// The default network holds no unit, so a voice made from it has just record 0 and a record count
// of 1.
std::string SetText(int voices, const std::string& network = "<fxm></fxm>")
{
    return "<fxms l=\"0\" p=\"" + std::to_string(voices) + "\">" + network + "</fxms>";
}

// Callers keep the result in a named variable, because SetParameter is given its address and the
// record has to last for that call.
VOS_FXSYNTH_NOTEINFO Note(int32_t key, int32_t velocity = 100)
{
    VOS_FXSYNTH_NOTEINFO note;
    note.key = key;
    note.velocity = velocity;
    return note;
}

struct SetReadCase
{
    const char* name;
    std::string text;
    int32_t voices;  // -1: refused
    // Record 0 counts too: a voice with one reverb has 2 records, the drum voice with its three
    // units has 4. Refused cases put 0 here and it is not looked at.
    int32_t recordsPerVoice;
};

class SetRead : public ProbeUnits, public ::testing::WithParamInterface<SetReadCase>
{
};

} // namespace

TEST_P(SetRead, Case)
{
    const SetReadCase& c = GetParam();
    // The factory is called directly because MakeSet turns an error code into an empty pointer,
    // and the exact answer -999 could then not be checked.
    const intptr_t made = MakeFromText("quenvar/sylbrin/m/s/class", c.text);
    if (c.voices < 0)
    {
        EXPECT_EQ(-999, made) << c.name;
        return;
    }
    ASSERT_FALSE(VosFxIsError(made)) << c.name;
    // Takes over the reference the factory handed out and releases it when the test ends.
    Ptr<VosFxMS> set(reinterpret_cast<VosFxMS*>(made));
    EXPECT_EQ(c.voices, set->GetVoiceCount()) << c.name;
    if (c.voices > 0)
    {
        EXPECT_EQ(c.recordsPerVoice, set->GetInfo(kVosFxInfoRecordCount)) << c.name;
    }
}

// Counts that are too large are cut down, not refused, while zero, negative or missing counts are
// refused. The last case asks for 100 voices of 20 junctions, 2000 units in all, and expects the
// unit bound divided by 20. Record 0 is no unit there: it is left out of that division but is part
// of the 21 records per voice. The value past int32 has to end at the voice bound and not wrap to
// some small or negative number.
INSTANTIATE_TEST_SUITE_P(
    Texts, SetRead,
    ::testing::Values(
        SetReadCase{"drum set of the built-in synth document", SetText(2, DrumNetworkText()), 2, 4},
        SetReadCase{"one voice", SetText(1, "<fxm><unit t=\"reverb\"/></fxm>"), 1, 2},
        SetReadCase{"capitals", "<FXMS L=\"3\" P=\"4\"><FXM></FXM></FXMS>", 4, 1},
        SetReadCase{"only the first network is used",
                    SetText(2, "<fxm><unit t=\"reverb\"/></fxm><fxm><unit t=\"chorus\"/><unit t=\"j\"/></fxm>"), 2,
                    2},
        SetReadCase{"comment before the network", SetText(1, "<!-- <fxm><unit t=\"j\"/></fxm> --><fxm></fxm>"), 1,
                    1},
        SetReadCase{"not starting with <fxms", " <fxms l=\"0\" p=\"2\"><fxm></fxm></fxms>", -1, 0},
        SetReadCase{"no line attribute", "<fxms p=\"2\"><fxm></fxm></fxms>", -1, 0},
        SetReadCase{"no voice count", "<fxms l=\"0\"><fxm></fxm></fxms>", -1, 0},
        SetReadCase{"voice count 0", SetText(0), -1, 0},
        SetReadCase{"negative voice count", SetText(-3), -1, 0},
        SetReadCase{"voice count not a number", "<fxms l=\"0\" p=\"many\"><fxm></fxm></fxms>", -1, 0},
        SetReadCase{"no network", "<fxms l=\"0\" p=\"2\"></fxms>", -1, 0},
        SetReadCase{"network never closed", "<fxms l=\"0\" p=\"2\"><fxm><unit t=\"reverb\"/></fxms>", -1, 0},
        SetReadCase{"a voice network that cannot be made", SetText(2, "<fxm><unit t=\"reverb\" i=\"0,1.\"/></fxm>"),
                    -1, 0},
        // The voices' own p= is not the set's voice count.
        SetReadCase{"p only inside the network", "<fxms l=\"0\"><fxm><unit t=\"reverb\" p=\"1024=1\"/></fxm></fxms>",
                    -1, 0},
        SetReadCase{"voice count capped", SetText(1000000), kVosFxMaxSetVoices, 1},
        SetReadCase{"voice count past int32", "<fxms l=\"0\" p=\"99999999999999\"><fxm></fxm></fxms>",
                    kVosFxMaxSetVoices, 1},
        SetReadCase{"units of all voices bounded",
                    SetText(100, "<fxm><unit t=\"j\"/><unit t=\"j\"/><unit t=\"j\"/><unit t=\"j\"/><unit t=\"j\"/>"
                                 "<unit t=\"j\"/><unit t=\"j\"/><unit t=\"j\"/><unit t=\"j\"/><unit t=\"j\"/>"
                                 "<unit t=\"j\"/><unit t=\"j\"/><unit t=\"j\"/><unit t=\"j\"/><unit t=\"j\"/>"
                                 "<unit t=\"j\"/><unit t=\"j\"/><unit t=\"j\"/><unit t=\"j\"/><unit t=\"j\"/>"
                                 "</fxm>"),
                    kVosFxMaxSetUnits / 20, 21}),
    [](const ::testing::TestParamInfo<SetReadCase>& info) { return "case" + std::to_string(info.index); });

// ---- allocation and stealing

struct Step
{
    char event;        // '+' note on, '-' note off
    int32_t key;
    int32_t voice;     // voice the note on takes; -1 for note offs
    // Indexed by voice number; -1 stands for a free voice.
    std::vector<int32_t> start;    // stamps after the step
    // -1 while a voice is free or its note is held, otherwise the stamp of its note off.
    std::vector<int32_t> release;
    // Key held by each voice, 0 for none. A note off sets it back to 0 but leaves the start stamp
    // as it was.
    std::vector<int32_t> keys;
};

struct AllocationCase
{
    const char* name;
    int32_t voices;
    std::vector<Step> steps;
};

class SetAllocation : public ProbeUnits, public ::testing::WithParamInterface<AllocationCase>
{
};

TEST_P(SetAllocation, Steps)
{
    const AllocationCase& c = GetParam();
    // The distortion unit is the Recorder probe here and sits at record 1 of each voice, where its
    // call counts are read below.
    Ptr<VosFxMS> set = MakeSet(SetText(c.voices, "<fxm><unit t=\"distortion\"/></fxm>"));
    ASSERT_TRUE(set);
    int n = 0;
    for (const Step& s : c.steps)
    {
        VOS_FXSYNTH_NOTEINFO note = Note(s.key);
        std::vector<int32_t> before(c.voices);
        // Counts are taken before the step so that the loop below can tell which voice got this
        // note on. Reading an id the map lacks adds it with 0, the right count for a unit that got
        // no note yet.
        for (int32_t v = 0; v < c.voices; ++v)
            before[v] = UnitOf<Recorder>(set->GetVoice(v), 1)->calls[kVosFxParamNoteOn];
        ASSERT_EQ(0, set->SetParameter(s.event == '+' ? kVosFxParamNoteOn : kVosFxParamNoteOff,
                                       reinterpret_cast<intptr_t>(&note)));
        // The event test in the loop condition skips note offs. All voices are compared, not just
        // the expected one, so a note sent to two voices fails as well.
        for (int32_t v = 0; v < c.voices && s.event == '+'; ++v)
        {
            EXPECT_EQ(before[v] + (v == s.voice ? 1 : 0),
                      UnitOf<Recorder>(set->GetVoice(v), 1)->calls[kVosFxParamNoteOn])
                << c.name << " step " << n << " voice " << v;
        }
        for (int32_t v = 0; v < c.voices; ++v)
        {
            EXPECT_EQ(s.start[v], set->GetStartStamp(v)) << c.name << " step " << n << " voice " << v;
            EXPECT_EQ(s.release[v], set->GetReleaseStamp(v)) << c.name << " step " << n << " voice " << v;
            EXPECT_EQ(s.keys[v], set->GetKey(v)) << c.name << " step " << n << " voice " << v;
        }
        ++n;
    }
}

// Notes that fill free voices take them from the highest number down and get start stamp 0. Later
// events that find a voice get the highest stamp so far plus one: in the third case the note offs
// get 1 and 2, the next notes 3, 4 and 5. Released voices are reused first, lowest release stamp
// first, then the held voice with the lowest start stamp. Ties go to the lowest voice number: with
// starts 0, 0, 0, 0 voice 0 is stolen, with 1, 0, 0, 0 voice 1.
INSTANTIATE_TEST_SUITE_P(
    Stamps, SetAllocation,
    ::testing::Values(
        AllocationCase{"one voice retriggers",
                       1,
                       {{'+', 60, 0, {0}, {-1}, {60}},
                        {'+', 62, 0, {1}, {-1}, {62}},
                        {'+', 64, 0, {2}, {-1}, {64}}}},
        AllocationCase{"four voices from the top, the fifth steals voice 0",
                       4,
                       {{'+', 60, 3, {-1, -1, -1, 0}, {-1, -1, -1, -1}, {0, 0, 0, 60}},
                        {'+', 61, 2, {-1, -1, 0, 0}, {-1, -1, -1, -1}, {0, 0, 61, 60}},
                        {'+', 62, 1, {-1, 0, 0, 0}, {-1, -1, -1, -1}, {0, 62, 61, 60}},
                        {'+', 63, 0, {0, 0, 0, 0}, {-1, -1, -1, -1}, {63, 62, 61, 60}},
                        {'+', 64, 0, {1, 0, 0, 0}, {-1, -1, -1, -1}, {64, 62, 61, 60}},
                        {'+', 65, 1, {1, 2, 0, 0}, {-1, -1, -1, -1}, {64, 65, 61, 60}}}},
        AllocationCase{"released voices are taken first, the earliest released",
                       3,
                       {{'+', 60, 2, {-1, -1, 0}, {-1, -1, -1}, {0, 0, 60}},
                        {'+', 61, 1, {-1, 0, 0}, {-1, -1, -1}, {0, 61, 60}},
                        {'+', 62, 0, {0, 0, 0}, {-1, -1, -1}, {62, 61, 60}},
                        {'-', 61, -1, {0, 0, 0}, {-1, 1, -1}, {62, 0, 60}},
                        {'-', 60, -1, {0, 0, 0}, {-1, 1, 2}, {62, 0, 0}},
                        {'+', 70, 1, {0, 3, 0}, {-1, -1, 2}, {62, 70, 0}},
                        {'+', 71, 2, {0, 3, 4}, {-1, -1, -1}, {62, 70, 71}},
                        {'+', 72, 0, {5, 3, 4}, {-1, -1, -1}, {72, 70, 71}}}},
        AllocationCase{"a note off releases every voice playing the key",
                       3,
                       {{'+', 60, 2, {-1, -1, 0}, {-1, -1, -1}, {0, 0, 60}},
                        {'+', 60, 1, {-1, 0, 0}, {-1, -1, -1}, {0, 60, 60}},
                        {'-', 60, -1, {-1, 0, 0}, {-1, 1, 1}, {0, 0, 0}},
                        {'-', 59, -1, {-1, 0, 0}, {-1, 1, 1}, {0, 0, 0}}}},
        AllocationCase{"a note off with key 0 also marks free voices released",
                       2,
                       {{'-', 0, -1, {0, 0}, {0, 0}, {0, 0}},
                        {'+', 60, 0, {1, 0}, {-1, 0}, {60, 0}},
                        {'+', 61, 1, {1, 2}, {-1, -1}, {60, 61}}}}),
    [](const ::testing::TestParamInfo<AllocationCase>& info) { return "case" + std::to_string(info.index); });

class SetVoices : public ProbeUnits
{
};

TEST_F(SetVoices, ReleaseAllAndResetAllFreeEveryVoice)
{
    Ptr<VosFxMS> set = MakeSet(SetText(3, "<fxm><unit t=\"distortion\"/></fxm>"));
    ASSERT_TRUE(set);
    VOS_FXSYNTH_NOTEINFO note = Note(60);
    // Four notes on three voices: the first three fill voices 2, 1 and 0, the fourth steals voice
    // 0.
    for (int i = 0; i < 4; ++i)
        set->SetParameter(kVosFxParamNoteOn, reinterpret_cast<intptr_t>(&note));
    EXPECT_EQ(0, set->SetParameter(kVosFxParamReleaseAll, reinterpret_cast<intptr_t>(&note)));
    for (int32_t v = 0; v < 3; ++v)
    {
        Recorder* r = UnitOf<Recorder>(set->GetVoice(v), 1);
        // One note off is expected for voice 0 too, although it was given two notes: stealing a
        // voice sends its units no note off.
        EXPECT_EQ(1, r->calls[kVosFxParamNoteOff]);
        EXPECT_EQ(1, r->calls[kVosFxParamReleaseAll]);
        EXPECT_EQ(-1, set->GetStartStamp(v));
        EXPECT_EQ(-1, set->GetReleaseStamp(v));
        EXPECT_EQ(0, set->GetKey(v));
    }
    set->SetParameter(kVosFxParamNoteOn, reinterpret_cast<intptr_t>(&note));
    EXPECT_EQ(60, set->GetKey(2));  // free again: the highest number first
    EXPECT_EQ(0, set->SetParameter(kVosFxParamResetAll, reinterpret_cast<intptr_t>(&note)));
    for (int32_t v = 0; v < 3; ++v)
    {
        Recorder* r = UnitOf<Recorder>(set->GetVoice(v), 1);
        // The set turns a reset of all voices into a plain reset for each of them, so the units
        // see kVosFxParamReset and not the id the set was given.
        EXPECT_EQ(1, r->calls[kVosFxParamReset]);
        EXPECT_EQ(0, r->calls[kVosFxParamResetAll]);
        EXPECT_EQ(-1, set->GetStartStamp(v));
    }
    // These four ids need a note record, so a null address is refused before it can be read.
    for (int32_t id : {kVosFxParamNoteOn, kVosFxParamNoteOff, kVosFxParamReleaseAll, kVosFxParamResetAll})
        EXPECT_EQ(-999, set->SetParameter(id, 0));
    // Other ids reach every voice's units.
    EXPECT_EQ(0, set->SetParameter(1024, Fix(0.5)));
    for (int32_t v = 0; v < 3; ++v)
        EXPECT_EQ(Fix(0.5), UnitOf<Recorder>(set->GetVoice(v), 1)->gain_);
    // The text form addresses one unit by its record number and has to reach that record in all
    // voices, or they would no longer sound alike.
    EXPECT_EQ(0, set->SetUnitParametersText(1, "1024=.25;"));
    for (int32_t v = 0; v < 3; ++v)
        EXPECT_EQ(Fix(0.25), UnitOf<Recorder>(set->GetVoice(v), 1)->gain_);
}

TEST_F(SetVoices, VoicesAreSummed)
{
    Ptr<VosFxMS> set = MakeSet(SetText(3, "<fxm><unit t=\"overdrive\" p=\"1024=.125\"/></fxm>"));
    ASSERT_TRUE(set);
    const VosFxFormat format = Format(44100, 2, 4);
    ASSERT_EQ(0, set->SetFormat(&format));
    // Filled with 777 so that a silent set has to write zeros; a block left untouched would fail.
    // Its 8 samples are 4 frames of 2 channels.
    std::vector<int32_t> block(8, 777);
    EXPECT_EQ(0, set->Process(block.data(), nullptr));
    EXPECT_EQ(std::vector<int32_t>(8, 0), block);
    // Two different keys, because a note off releases every voice that plays its key. With one key
    // for both, the note off further down would silence the two together.
    VOS_FXSYNTH_NOTEINFO a = Note(60), b = Note(64);
    set->SetParameter(kVosFxParamNoteOn, reinterpret_cast<intptr_t>(&a));
    set->Process(block.data(), nullptr);
    EXPECT_EQ(std::vector<int32_t>(8, Fix(0.125)), block);
    set->SetParameter(kVosFxParamNoteOn, reinterpret_cast<intptr_t>(&b));
    set->Process(block.data(), nullptr);
    // Both voices give 0.125 and the sum is 0.25; the third voice has no note and adds 0.
    EXPECT_EQ(std::vector<int32_t>(8, Fix(0.25)), block);
    set->SetParameter(kVosFxParamNoteOff, reinterpret_cast<intptr_t>(&a));
    set->Process(block.data(), nullptr);
    EXPECT_EQ(std::vector<int32_t>(8, Fix(0.125)), block);
}

TEST_F(SetVoices, VoiceThatLeavesItsBlockAloneAddsNothing)
{
    // A voice network of a plain effect: each extra voice starts from silence.
    Ptr<VosFxMS> set = MakeSet(SetText(3, "<fxm><unit t=\"distortion\"/></fxm>"));
    ASSERT_TRUE(set);
    const VosFxFormat format = Format(44100, 1, 4);
    ASSERT_EQ(0, set->SetFormat(&format));
    std::vector<int32_t> block(4, 5);
    set->Process(block.data(), nullptr);
    // The probe has gain 1.0 and would hand the input through, so a voice working on the caller's
    // samples would leave 5s here. The set's input reaches no voice.
    EXPECT_EQ(std::vector<int32_t>(4, 0), block);
}

TEST_F(SetVoices, SetWithoutTextIsSilent)
{
    const intptr_t made = VosFxCreateUnit("quenvar/sylbrin/m/s/class", nullptr);
    ASSERT_FALSE(VosFxIsError(made));
    Ptr<VosFxMS> set(reinterpret_cast<VosFxMS*>(made));
    EXPECT_EQ(0, set->GetVoiceCount());
    const VosFxFormat format = Format(44100, 1, 4);
    EXPECT_EQ(0, set->SetFormat(&format));
    VOS_FXSYNTH_NOTEINFO note = Note(60);
    EXPECT_EQ(0, set->SetParameter(kVosFxParamNoteOn, reinterpret_cast<intptr_t>(&note)));
    // With no voices even a null note record is accepted, unlike in a set that has voices, where
    // it gives -999.
    EXPECT_EQ(0, set->SetParameter(kVosFxParamNoteOn, 0));
    EXPECT_EQ(0, set->GetInfo(kVosFxInfoRecordCount));
}

// ---- the drum voice set of the built-in synth document

namespace {

// Samples are fixed point with 24 fraction bits, so the final division makes 1.0 full level: a
// block filled with 8388608 gives 0.5. Squares are summed as doubles, since the square of a large
// sample does not fit in 32 bits. The block must not be empty because its size is a divisor.
double Rms(const std::vector<int32_t>& block)
{
    double sum = 0;
    for (int32_t s : block)
        sum += static_cast<double>(s) * s;
    return std::sqrt(sum / static_cast<double>(block.size())) / 16777216.0;
}

// Rms of each of `blocks` blocks after a note on of each key.
std::vector<double> Play(VosFxP* unit, const std::vector<int32_t>& keys, int blocks)
{
    // 441 frames at 44100 Hz make blocks of 10 ms, and two channels make the 882 samples of the
    // buffer below.
    const VosFxFormat format = Format(44100, 2, 441);
    unit->SetFormat(&format);
    for (int32_t key : keys)
    {
        // This record is gone after each pass of the loop, so the unit has to take what it needs
        // from it before SetParameter returns.
        VOS_FXSYNTH_NOTEINFO note = Note(key, 110);
        unit->SetParameter(kVosFxParamNoteOn, reinterpret_cast<intptr_t>(&note));
    }
    std::vector<double> levels;
    std::vector<int32_t> block(882);
    for (int b = 0; b < blocks; ++b)
    {
        // The buffer is not cleared in between: each call gets the previous block's output as its
        // input.
        unit->Process(block.data(), nullptr);
        levels.push_back(Rms(block));
    }
    return levels;
}

} // namespace

namespace {

// The argument is ignored, so generators that seed themselves all start from the same number,
// whichever object asks.
uint32_t FixedSeed(const void*)
{
    return 12345;
}

// Ties the hook to a scope, so it is also removed when a failed ASSERT or a skip leaves the test
// early. It goes back to no hook, not to one that was set before.
struct SeedHook
{
    SeedHook() { KxRandomSetSelfSeedHook(FixedSeed); }
    ~SeedHook() { KxRandomSetSelfSeedHook(nullptr); }
};

} // namespace

TEST(DrumVoiceSet, TwoDrumGeneratorsThroughAJunctionSound)
{
    // Has to come before the first unit is made and last through all three runs; otherwise the
    // comparison at the end could differ by the random numbers alone.
    SeedHook seeds;
    if (!VosFxGetConstructor("tg/dsynth"))
        GTEST_SKIP() << "drum-synth generator not registered";
    Ptr<VosFxMS> set = MakeSet(SetText(2, DrumNetworkText()));
    ASSERT_TRUE(set);
    const std::vector<double> one = Play(set.get(), {36}, 30);
    std::printf("[ measured ] drum set, key 36: rms of 10 ms blocks");
    // Prints every third of the 30 blocks, ten values in all.
    for (size_t b = 0; b < one.size(); b += 3)
        std::printf(" %.4f", one[b]);
    std::printf("\n");
    EXPECT_GT(one[0], 0.001);
    // A drum dies away: the last blocks are far quieter than the first.
    EXPECT_LT(one.back(), one[0] * 0.5);

    // Two notes take both voices, and both sound.
    Ptr<VosFxMS> both = MakeSet(SetText(2, DrumNetworkText()));
    ASSERT_TRUE(both);
    const std::vector<double> two = Play(both.get(), {36, 38}, 1);
    // Free voices are taken from the highest number down, so the first key is in voice 1 and the
    // second in voice 0.
    EXPECT_EQ(36, both->GetKey(1));
    EXPECT_EQ(38, both->GetKey(0));
    EXPECT_GT(two[0], 0.001);

    // The same voice network alone gives what voice 1 of the set gave.
    Ptr<VosFxM> network = MakeNetwork(DrumNetworkText());
    ASSERT_TRUE(network);
    // With a single note in the set voice 0 stays silent, so its sum must equal this network's
    // output. The tolerance of 1e-9 is well below one sample step, which is about 6e-8.
    const std::vector<double> alone = Play(network.get(), {36}, 30);
    for (size_t b = 0; b < alone.size(); ++b)
        EXPECT_NEAR(alone[b], one[b], 1e-9) << "block " << b;
}

}  // namespace vos_fx_ms_test
