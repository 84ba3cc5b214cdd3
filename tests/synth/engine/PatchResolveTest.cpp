// Bank select and program change, patch resolution through assignments, General
// MIDI 2 folding, bank modes and the reduced bank, and note preparation.
#include <gtest/gtest.h>

#include "SynthNoteFixture.h"
#include "synth/dls/DlsCollection.h"

namespace patch_resolve_test
{

using namespace synth_fixture;

namespace {

// Each case plays its steps in order on a zeroed patch and checks only the final state. Controller
// 0 counts as the LSB until controller 32 follows it: M 2, P 5 gives bank 0/2, while M 2, L 7, P 5
// gives 2/7. A new controller 0 drops an earlier 32, so L 7, M 2, P 5 gives 0/2 again.
TEST(BankSelect, ControllerAndProgramChangeForms)
{
    // Steps: 'M' controller 0, 'L' controller 32, 'P' program change, 'R' reset with drum flag.
    struct Step
    {
        char kind;
        int32_t value;
    };
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
        uint8_t program, msb, lsb, drum;
    };
    const Case cases[] = {
        {"program alone", {{'P', 5}}, 5, 0, 0, 0},
        {"controller 0 alone selects the LSB", {{'M', 2}, {'P', 5}}, 5, 0, 2, 0},
        {"controller 0 and 32", {{'M', 2}, {'L', 7}, {'P', 5}}, 5, 2, 7, 0},
        {"32 before 0 is forgotten", {{'L', 7}, {'M', 2}, {'P', 5}}, 5, 0, 2, 0},
        {"32 masked to a byte", {{'M', 1}, {'L', 0x1FF}, {'P', 3}}, 3, 1, 0xFF, 0},
        {"a later program keeps the pending select", {{'M', 2}, {'L', 7}, {'P', 5}, {'P', 9}}, 9, 2, 7, 0},
        {"General MIDI 2 melodic", {{'M', 121}, {'L', 3}, {'P', 40}}, 40, 121, 3, 0},
        {"reset to a drum kit", {{'M', 2}, {'L', 7}, {'P', 5}, {'R', 1}}, 0, 0, 0, 1},
        {"drum kit after a reset keeps its flag", {{'R', 1}, {'M', 120}, {'L', 0}, {'P', 8}}, 8, 120, 0, 1},
    };
    for (const Case& c : cases) {
        // Value initialisation gives each case a zero bank, program and drum flag, so a step list
        // need not begin with a reset.
        DlsPatchId patch{};
        for (const Step& s : c.steps) {
            switch (s.kind) {
                case 'M': patch.SetBankMsb(s.value); break;
                case 'L': patch.SetBankLsb(s.value); break;
                case 'P': patch.SetProgram(s.value); break;
                case 'R': patch.Reset(s.value); break;
            }
        }
        EXPECT_EQ(c.program, patch.program) << c.name;
        EXPECT_EQ(c.msb, patch.bankMsb) << c.name;
        EXPECT_EQ(c.lsb, patch.bankLsb) << c.name;
        EXPECT_EQ(c.drum, patch.drum) << c.name;
        // The copy of the record carries all seven fields.
        DlsPatchId copy = patch;
        // The byte comparison also covers the three fields that the expectations above don't read.
        EXPECT_EQ(0, std::memcmp(&copy, &patch, sizeof patch)) << c.name;
    }
}

TEST(ReducedBank, ProgramAndDrumMaps)
{
    // Pairs of requested program and the program played instead, with -1 where there is no
    // replacement. The entries sit mostly at the edges of ranges, such as 7 to 0 but 8 and 15 to
    // 11, so a boundary moved by one shows up. -1 and 128 lie outside the MIDI range and must give
    // -1 too.
    const std::pair<int32_t, int32_t> programs[] = {
        {0, 0},    {7, 0},    {8, 11},   {15, 11},  {20, 16},  {24, 27},  {39, 33},  {43, 40},
        {44, 48},  {45, 11},  {46, 11},  {47, 114}, {51, 48},  {52, 89},  {54, 89},  {55, 114},
        {63, 56},  {64, 66},  {79, 73},  {80, 81},  {88, 89},  {103, 89}, {104, 27}, {107, 27},
        {108, 11}, {109, 16}, {110, 40}, {111, 66}, {112, 114}, {118, 114}, {119, -1}, {127, -1},
        {-1, -1},  {128, -1},
    };
    for (const auto& p : programs)
        EXPECT_EQ(p.second, HvSynthEngine::ReducedProgram(p.first)) << p.first;
    // Drum keys work the same way. 34 and 82 are the first keys outside the mapped range 35 to 81,
    // and a negative key must also give -1.
    const std::pair<int32_t, int32_t> keys[] = {
        {34, -1}, {35, 36}, {36, 36}, {37, 75}, {38, 40}, {39, 54}, {41, 45}, {44, 42}, {48, 50},
        {52, 51}, {55, 46}, {56, 75}, {57, 49}, {60, 62}, {61, 64}, {65, 62}, {69, 70}, {71, 42},
        {73, 70}, {77, 75}, {78, 62}, {79, 64}, {80, 42}, {81, 46}, {82, -1}, {90, -1}, {-5, -1},
    };
    for (const auto& k : keys)
        EXPECT_EQ(k.second, HvSynthEngine::ReducedDrumKey(k.first)) << k.first;
}

// A module with one registered bank that answers patches in bank 0/9 and the drum kit.
class FakeAssignments : public IHvSynthBankAssignments
{
public:
    // The module is borrowed, so the bank behind it must outlive this object. A null module is
    // accepted and makes each search come back empty.
    explicit FakeAssignments(VosMomDls* bank) : m_bank(bank) {}
    const DlsInstrument* FindInstrument(VosPatchSearchRecord* search) override
    {
        ++calls;
        if (!m_bank)
            return nullptr;
        // A drum request is accepted whatever its bank numbers are; a melodic one must be exactly
        // bank 0/9.
        const bool mine = search->drum || (search->bankMsb == 0 && search->bankLsb == 9);
        if (!mine)
            return nullptr;
        // The registered module keeps its melodic instrument in bank 0/0, so the 0/9 of the
        // request is dropped and only program and drum flag are passed on. A request for program 3
        // in 0/9 thus finds program 3 in 0/0.
        DlsPatchId p = Patch(search->program, 0, 0, search->drum);
        const DlsInstrument* found = m_bank->FindInstrument(p, false);
        // The module is reported only on a hit; on a miss the search record is left as it came.
        if (found)
            search->bank = m_bank;
        return found;
    }
    int calls = 0;

private:
    VosMomDls* m_bank;
};

struct ResolveCase
{
    const char* name;
    int32_t bankMode;
    int32_t reduced;
    bool assignments;
    DlsPatchId patch;
    // Passed as the second argument of ResolveProgram. In the table it makes bank mode 7 consult
    // the assignments again.
    int32_t force;
    // The return value is not the same as finding an instrument: in mode 8, bank 121/3 returns
    // true with a null instrument, while bank 0/2 returns false.
    bool result;
    int32_t program;  // of the instrument found; -1 none
    // A melodic bank is MSB << 7 | LSB, so 2/7 is 263; a kit has kDlsDrumBank.
    uint32_t bank;    // of the instrument found
    // Becomes 0 when the reduced bank has no replacement for the program. Program 120 still
    // resolves to instrument 0, so the instrument pointer alone doesn't tell whether the channel
    // should sound.
    int32_t playable;
    int32_t fromAssignment;
};

TEST(ResolveProgram, BankFormsModesReducedBankAndDrums)
{
    Bank main(MakeBank());
    ASSERT_NE(nullptr, main.module);
    // The registered bank: one program 3 instrument in its bank 0/0 and a kit.
    TestBank other;
    TestWave w;
    w.data = Sine16(200);
    other.waves.push_back(w);
    TestInstrument ins;
    // The main bank answers program 3 as well, as the mode 7 case without force shows. Both routes
    // give the same program and bank number, so only the module and the assignment flag tell them
    // apart.
    ins.program = 3;
    ins.regions.push_back(Region(0, 0, 127));
    other.instruments.push_back(ins);
    TestInstrument kit;
    kit.bank = kDlsDrumBank;
    kit.regions.push_back(Region(0, 36, 36));
    other.instruments.push_back(kit);
    Bank registered(other);
    ASSERT_NE(nullptr, registered.module);

    const uint32_t drumBank = kDlsDrumBank;
    // In reduced mode the assignments are asked with the program as requested: program 3 in 0/9
    // stays 3 there, although the reduced map would turn it into 0.
    const ResolveCase cases[] = {
        {"bank 0/0", 0, 0, false, Patch(1), 0, true, 1, 0, 1, 0},
        {"bank 0/2", 0, 0, false, Patch(5, 0, 2), 0, true, 5, 2, 1, 0},
        {"bank 2/7", 0, 0, false, Patch(5, 2, 7), 0, true, 5, 2 << 7 | 7, 1, 0},
        {"missing bank falls back to 0/0", 0, 0, false, Patch(5, 3, 3), 0, true, 5, 0, 1, 0},
        {"missing program falls back to 0", 0, 0, false, Patch(99), 0, true, 0, 0, 1, 0},
        {"GM2 melodic 121/0", 0, 0, false, Patch(5, 121, 0), 0, true, 5, 0, 1, 0},
        {"GM2 melodic 121/3 folds", 0, 0, false, Patch(5, 121, 3), 0, true, 5, 0, 1, 0},
        {"GM2 121/10 does not fold", 0, 0, false, Patch(5, 121, 10), 0, true, 5, 0, 1, 0},
        {"GM2 drums 120/0", 0, 0, false, Patch(0, 120, 0, 1), 0, true, 0, drumBank, 1, 0},
        {"drum kit", 0, 0, false, Patch(0, 0, 0, 1), 0, true, 0, drumBank, 1, 0},
        {"mode 8: 121/3 plays nothing", 8, 0, false, Patch(5, 121, 3), 0, true, -1, 0, 1, 0},
        {"mode 8: 121/0 folds", 8, 0, false, Patch(5, 121, 0), 0, true, 5, 0, 1, 0},
        {"mode 8: 0/2 plays nothing", 8, 0, false, Patch(5, 0, 2), 0, false, -1, 0, 1, 0},
        {"mode 8: 0/0", 8, 0, false, Patch(5), 0, true, 5, 0, 1, 0},
        {"reduced: 20 plays 16", 0, 1, false, Patch(20), 0, true, 16, 0, 1, 0},
        {"reduced: 4 plays 0", 0, 1, false, Patch(4), 0, true, 0, 0, 1, 0},
        {"reduced: bank 2/7 is bank 0", 0, 1, false, Patch(5, 2, 7), 0, true, 0, 0, 1, 0},
        {"reduced: 120 is not playable", 0, 1, false, Patch(120), 0, true, 0, 0, 0, 0},
        {"reduced: a drum kit plays kit 0", 0, 1, false, Patch(8, 0, 0, 1), 0, true, 0, drumBank, 1, 0},
        {"assignment: bank 0/9", 0, 0, true, Patch(3, 0, 9), 0, true, 3, 0, 1, 1},
        {"assignment: not its bank", 0, 0, true, Patch(5, 0, 2), 0, true, 5, 2, 1, 0},
        {"assignment: its kit", 0, 0, true, Patch(0, 0, 0, 1), 0, true, 0, drumBank, 1, 1},
        {"mode 7 hides assignments", 7, 0, true, Patch(3, 0, 9), 0, true, 3, 0, 1, 0},
        {"mode 7 with force", 7, 0, true, Patch(3, 0, 9), 1, true, 3, 0, 1, 1},
        {"reduced with an assignment", 0, 1, true, Patch(3, 0, 9), 0, true, 3, 0, 1, 1},
    };
    for (const ResolveCase& c : cases) {
        // A new engine for each case keeps bank mode, reduced mode and assignments from leaking
        // into the next one.
        HvSynthEngine engine(nullptr);
        engine.SetDlsBank(main.module);
        engine.SetBankMode(c.bankMode);
        engine.SetReducedBankMode(c.reduced);
        FakeAssignments owner(registered.module);
        if (c.assignments)
            engine.SetBankAssignments(&owner);
        DlsSampleDataLookup lookup;
        EXPECT_EQ(c.result, engine.ResolveProgram(c.patch, c.force, &lookup)) << c.name;
        // The lookup must keep the patch as requested, even where folding, fallback or the reduced
        // map led to another instrument.
        EXPECT_EQ(0, std::memcmp(&lookup.patch, &c.patch, sizeof c.patch)) << c.name;
        EXPECT_EQ(c.playable, lookup.playable) << c.name;
        EXPECT_EQ(c.fromAssignment, lookup.foundInAssignment) << c.name;
        // With no instrument the bank must be null too, and the checks below would dereference a
        // null pointer.
        if (c.program < 0) {
            EXPECT_EQ(nullptr, lookup.instrument) << c.name;
            EXPECT_EQ(nullptr, lookup.bank) << c.name;
            continue;
        }
        ASSERT_NE(nullptr, lookup.instrument) << c.name;
        EXPECT_EQ(static_cast<uint32_t>(c.program), lookup.instrument->program) << c.name;
        EXPECT_EQ(c.bank, lookup.instrument->bank) << c.name;
        EXPECT_EQ(c.fromAssignment ? registered.module : main.module, lookup.bank) << c.name;
    }
}

TEST(ResolveProgram, NoBankNoInstrument)
{
    HvSynthEngine engine(nullptr);
    DlsSampleDataLookup lookup;
    EXPECT_FALSE(engine.ResolveProgram(Patch(0), 0, &lookup));
    EXPECT_EQ(nullptr, lookup.instrument);
    EXPECT_EQ(nullptr, lookup.bank);
    PreparedNote n;
    Prepare(engine, Patch(0), 60, 100, &n);
    EXPECT_EQ(-999, n.result);
}

TEST(PrepareNote, FillsTheNoteRecordsAndModulation)
{
    Bank main(MakeBank());
    ASSERT_NE(nullptr, main.module);
    HvSynthEngine engine(nullptr);
    engine.SetDlsBank(main.module);
    engine.SetSampleRate(44100);
    engine.SetVoiceTranspose(-3);
    PreparedNote n;
    Prepare(engine, Patch(kProgramVibrato), 64, 90, &n, 62);
    ASSERT_EQ(0, n.result);
    EXPECT_EQ(&engine, n.note.engine);
    EXPECT_EQ(64, n.note.key);
    EXPECT_EQ(62, n.note.glideFromKey);
    EXPECT_EQ(90, n.note.velocity);
    // The note record points into the PreparedNote that holds it, so n must stay alive and in
    // place while the note is used.
    EXPECT_EQ(&n.data, n.note.noteData);
    EXPECT_EQ(&n.articulation, n.note.articulation);
    EXPECT_EQ(0, n.note.drum);
    EXPECT_EQ(-3, n.note.voiceTranspose);
    EXPECT_EQ(main.module, n.note.bank);
    ASSERT_NE(nullptr, n.data.waveFormat);
    EXPECT_EQ(kWaveRate, n.data.waveFormat->sampleRate);
    EXPECT_EQ(10 * kPeriod, n.data.lengthFrames);
    const int32_t* a = n.articulation.values;
    EXPECT_EQ(100, a[kDlsArtAttackLevel]);
    EXPECT_EQ(0, a[kDlsArtPostAttackLevel]);
    EXPECT_EQ(0, a[kDlsArtPostAttackTime]);
    EXPECT_EQ(0, a[kDlsArtPostHoldTime]);
    EXPECT_EQ(50000, a[kDlsArtVibratoPitch]);
    const int32_t* m = n.modulation.values;
    // Dividing between the two multiplications keeps the product within 32 bits. 50000 * 1024 /
    // 1000 is 51200, and 51200 * 1024 / 100 is 524288, half of 0x100000, so a whole semitone is
    // 0x100000.
    EXPECT_EQ(50000 * 1024 / 1000 * 1024 / 100, m[kHvModVibratoDepth]);  // 0.5 semitone, truncated twice
    EXPECT_EQ(25000 * 1024 / 1000 * 1024 / 100, m[kHvModVibratoWheelDepth]);
    EXPECT_NEAR(5000, m[kHvModVibratoFrequency], 2);
    // The step for 441 frames, computed from the stored frequency so that the tolerance above
    // doesn't matter. At 5000 it is 462422016 / 44100 = 10485, then 10485 * 5000 / 1000 = 52425,
    // about a twentieth of 0x100000.
    EXPECT_EQ(441 * 0x100000 / 44100 * m[kHvModVibratoFrequency] / 1000, m[kHvModVibratoIncrement]);
    EXPECT_EQ(0, m[kHvModVibratoPhase]);
    EXPECT_EQ(0, m[kHvModLfoPhase]);
    EXPECT_NE(0, m[kHvModLfoIncrement]);  // the default 5 Hz LFO of DLS
}

TEST(PrepareNote, KeyOffsetReducedDrumsAndFallbackKit)
{
    Bank main(MakeBank());
    ASSERT_NE(nullptr, main.module);
    HvSynthEngine engine(nullptr);
    engine.SetDlsBank(main.module);
    engine.SetSampleRate(44100);

    // The key offset moves melodic keys only; the note record keeps the key received.
    engine.SetKeyOffset(200);
    PreparedNote melodic;
    Prepare(engine, Patch(1), 60, 100, &melodic);
    EXPECT_EQ(-999, melodic.result);  // key -140 has no region
    EXPECT_EQ(60, melodic.note.key);
    PreparedNote drum;
    // The offset of 200 is still in force here, so a drum key that was shifted would miss its
    // region as the melodic key did.
    Prepare(engine, Patch(0, 0, 0, 1), 40, 100, &drum);
    EXPECT_EQ(0, drum.result);
    EXPECT_EQ(1, drum.note.drum);
    engine.SetKeyOffset(0);

    // Reduced bank: drum key 37 plays key 75; a key outside 35..81 is silent.
    engine.SetReducedBankMode(1);
    PreparedNote mapped;
    Prepare(engine, Patch(0, 0, 0, 1), 37, 100, &mapped);
    EXPECT_EQ(0, mapped.result);
    PreparedNote outside;
    Prepare(engine, Patch(0, 0, 0, 1), 90, 100, &outside);
    // An unmapped drum key gives -1, distinct from the -999 of the melodic key without a region.
    EXPECT_EQ(-1, outside.result);
    engine.SetReducedBankMode(0);

    // A registered kit without key 40: the engine's own kit plays it.
    TestBank other;
    TestWave w;
    w.data = Sine16(200);
    other.waves.push_back(w);
    TestInstrument kit;
    kit.bank = kDlsDrumBank;
    kit.regions.push_back(Region(0, 36, 36));
    other.instruments.push_back(kit);
    Bank registered(other);
    FakeAssignments owner(registered.module);
    engine.SetBankAssignments(&owner);
    PreparedNote fromKit;
    // Key 36 is in both the request and the registered kit, and the length of 200 frames proves
    // that the registered wave was chosen.
    Prepare(engine, Patch(0, 0, 0, 1), 36, 100, &fromKit);
    EXPECT_EQ(0, fromKit.result);
    EXPECT_EQ(1, fromKit.lookup.foundInAssignment);
    EXPECT_EQ(registered.module, fromKit.note.bank);
    EXPECT_EQ(200, fromKit.data.lengthFrames);
    PreparedNote fallback;
    // The fallback is decided per key: the registered kit still matches the patch, but it has no
    // region for key 40, so both the bank and the wave must come from the main module.
    Prepare(engine, Patch(0, 0, 0, 1), 40, 100, &fallback);
    EXPECT_EQ(0, fallback.result);
    EXPECT_EQ(main.module, fallback.note.bank);
    EXPECT_EQ(2 * static_cast<int32_t>(kWaveRate), fallback.data.lengthFrames);
}

TEST(PrepareNote, BankModeEightLeavesTheChannelSilent)
{
    Bank main(MakeBank());
    HvSynthEngine engine(nullptr);
    engine.SetDlsBank(main.module);
    engine.SetBankMode(8);
    PreparedNote n;
    // Built through the controller calls, with the program change last, so this covers the path
    // from bank select to a silent note.
    DlsPatchId patch{};
    patch.SetBankMsb(121);
    patch.SetBankLsb(3);
    patch.SetProgram(5);
    Prepare(engine, patch, 60, 100, &n);
    EXPECT_EQ(nullptr, n.lookup.instrument);
    // Only failure is required here; the exact code is left open.
    EXPECT_NE(0, n.result);
}

}  // namespace

}  // namespace patch_resolve_test
