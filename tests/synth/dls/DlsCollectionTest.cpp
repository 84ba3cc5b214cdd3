// Lookups and articulation of the DLS model, on small banks read from memory.
#include <gtest/gtest.h>

#include <climits>

#include <memory>

#include "base/KxMemory.h"
#include "synth/dls/DlsCollection.h"
#include "synth/dls/DlsUnits.h"
#include "synth/dls/RiffDlsReader.h"
#include "tests/synth/dls/DlsTestBank.h"

namespace dls_collection_test
{

namespace {

// Keeps the file image next to the collection for as long as a test uses it, so pointers from the
// model into the bytes would stay valid. Members are destroyed in reverse order, so the collection
// goes before bytes; keep the two declarations in this order.
struct Loaded
{
    std::vector<uint8_t> bytes;
    std::unique_ptr<DlsCollection> collection;
};

// Builds the bank in memory and runs it through the real loader. A null result leaves collection
// empty, which is why the tests assert it before looking inside.
Loaded Load(const TestBank& bank)
{
    Loaded l;
    l.bytes = bank.Build();
    // The loader gets the address of the vector already stored in l. Returning l elides or moves
    // it, and moving a vector keeps its heap buffer, so that address stays good in the caller.
    l.collection.reset(LoadDlsCollection(nullptr, l.bytes.data(), static_cast<uint32_t>(l.bytes.size())));
    return l;
}

// The single region keeps the default velocity range 0 to 127 and pool index 0, so the bank also
// needs a wave; WithOneWave supplies it.
TestInstrument Instrument(uint32_t bank, uint32_t program, uint16_t keyLow = 0, uint16_t keyHigh = 127)
{
    TestInstrument i;
    i.bank = bank;
    i.program = program;
    TestRegion r;
    r.keyLow = keyLow;
    r.keyHigh = keyHigh;
    i.regions.push_back(r);
    return i;
}

// Takes the bank by value, so the caller's own copy is unchanged. On a bank without waves the new
// one gets pool index 0, the index that default regions refer to.
TestBank WithOneWave(TestBank b)
{
    TestWave w;
    w.data = TestRamp16(32);
    b.waves.push_back(w);
    return b;
}

}  // namespace

// Checks patch lookup by pointer identity, so finding an equal but different instrument fails as
// well. Instruments 0 and 4 have the same bank and program, and only the pointer tells which of
// them was returned.
TEST(DlsCollection, InstrumentLookupFallsBackAndKeepsTheDrumBit)
{
    TestBank b;
    b.instruments.push_back(Instrument(0, 5));                  // 0: bank 0 program 5
    b.instruments.push_back(Instrument(0, 0));                  // 1: bank 0 program 0
    // The MSB sits seven bits above the LSB, so 2/3 gives 2 * 128 + 3 = 259. The swapped case asks
    // for 3/2, which is 386, and no instrument has that bank.
    b.instruments.push_back(Instrument(2 << 7 | 3, 9));         // 2: bank 2/3 program 9
    b.instruments.push_back(Instrument(kDlsDrumBank, 0));       // 3: drum kit
    b.instruments.push_back(Instrument(0, 5));                  // 4: a later duplicate never wins
    Loaded l = Load(WithOneWave(b));
    ASSERT_TRUE(l.collection);
    const DlsCollection& c = *l.collection;
    struct Case
    {
        const char* what;
        uint8_t program, msb, lsb, drum;
        bool fallback;
        int expected;  // instrument index, -1 none
    };
    // The fallback rows fix an order: the exact patch, then the same program in bank 0, then
    // program 0 in bank 0. Program 7 in bank 1/2 fails the first two steps and ends at instrument
    // 1. With the drum bit set, a missing program 5 goes to the kit at index 3, although bank 0
    // does have a program 5.
    const Case cases[] = {
        {"exact", 5, 0, 0, 0, false, 0},
        {"bank 1/0 missing, no fallback", 5, 1, 0, 0, false, -1},
        {"bank 1/0 falls back to bank 0 program 5", 5, 1, 0, 0, true, 0},
        {"program 7 missing falls back to program 0", 7, 1, 2, 0, true, 1},
        {"bank MSB and LSB together", 9, 2, 3, 0, false, 2},
        {"swapped MSB and LSB miss", 9, 3, 2, 0, false, -1},
        {"drum program 0", 0, 0, 0, 1, false, 3},
        {"drum lookup never takes a melodic instrument", 5, 0, 0, 1, false, -1},
        {"drum fallback stays in the drum bank", 5, 0, 0, 1, true, 3},
        {"melodic program 0 is not the drum kit", 0, 0, 0, 0, false, 1},
    };
    for (const Case& k : cases) {
        DlsPatchId patch;
        patch.Set(k.program, k.msb, k.lsb, k.drum);
        const DlsInstrument* found = c.FindInstrumentWithFallback(patch, k.fallback);
        const DlsInstrument* expected = k.expected < 0 ? nullptr : c.instruments[k.expected];
        EXPECT_EQ(found, expected) << k.what;
    }
}

// The three regions overlap on purpose, and the waves differ in length, so the length of a
// resolved note tells which region was chosen.
TEST(DlsCollection, FirstRegionInFileOrderWinsAndResolvesItsWave)
{
    TestBank b;
    TestInstrument ins;
    TestRegion low, overlap, soft;
    low.keyLow = 0;
    low.keyHigh = 60;
    low.pool = 0;
    overlap.keyLow = 50;
    overlap.keyHigh = 127;
    overlap.pool = 1;
    soft.keyLow = 0;
    soft.keyHigh = 127;
    soft.velLow = 0;
    soft.velHigh = 127;
    soft.pool = 7;  // out of range: no wave
    // The order of this list is what the test depends on. The last region accepts all keys and
    // velocities, so if it came first it would match each key tried below.
    ins.regions = {low, overlap, soft};
    b.instruments.push_back(ins);
    TestWave w0, w1;
    w0.data = TestRamp16(10);
    w1.data = TestRamp16(20);
    b.waves = {w0, w1};
    Loaded l = Load(b);
    ASSERT_TRUE(l.collection);
    const DlsInstrument* i = l.collection->instruments[0];
    struct Case
    {
        int key;
        int32_t length;
    };
    // Keys 55 and 60 lie in both of the first two ranges and must give the 10 frames of the
    // earlier region. Key 61 is the first one past its upper bound and gives 20, which also shows
    // that the bound is inclusive.
    for (const Case& k : {Case{40, 10}, Case{55, 10}, Case{60, 10}, Case{61, 20}, Case{127, 20}}) {
        DlsNoteData note;
        DlsNoteArticulationInfo a;
        ASSERT_EQ(i->ResolveNote(k.key, 100, &note, 0, &a), 0) << k.key;
        EXPECT_EQ(note.lengthFrames, k.length) << k.key;
        ASSERT_NE(note.waveFormat, nullptr);
        // This is the default rate of TestWave, so the format must have come from the file.
        EXPECT_EQ(note.waveFormat->sampleRate, 22050u);
    }
    const DlsRegion* found[3];
    // Key 55 and velocity 100 match all three regions, so only the limit decides the count: 3 with
    // room for three, 2 with room for two.
    EXPECT_EQ(i->FindRegions(55, 100, 3, found), 3);
    EXPECT_EQ(i->FindRegions(55, 100, 2, found), 2);
    // The third region's pool index is out of range: it has no wave.
    EXPECT_EQ(found[0]->wave, l.collection->GetCueWave(0));
    EXPECT_EQ(i->regions[2]->wave, nullptr);
    // The bank has two cues, so valid indices are 0 and 1. An index past the end and a negative
    // one must both give null instead of reading outside the table.
    EXPECT_EQ(l.collection->GetCueWave(7), nullptr);
    EXPECT_EQ(l.collection->GetCueWave(-1), nullptr);
}

// Key 62 is one above the region's range of 60 to 61. The attack value is set beforehand, so any
// write by the failed call would show, and channel groups are requested so that there would be
// something to write.
TEST(DlsCollection, ResolutionWithoutAMatchingRegionWritesNothing)
{
    TestBank b;
    b.instruments.push_back(Instrument(0, 0, 60, 61));
    Loaded l = Load(WithOneWave(b));
    ASSERT_TRUE(l.collection);
    DlsNoteData note;
    DlsNoteArticulationInfo a;
    a.values[kDlsArtEg1Attack] = 1234;
    // A note without a matching region is reported as -999, while a resolved one gives 0.
    EXPECT_EQ(l.collection->instruments[0]->ResolveNote(62, 100, &note, kDlsGroupsChannel, &a), -999);
    EXPECT_EQ(a.values[kDlsArtEg1Attack], 1234);
    EXPECT_EQ(note.waveFormat, nullptr);
}

namespace {

// Resolves key 60 of a one-region bank built from the given articulations.
DlsNoteArticulationInfo ResolveWith(std::vector<TestConnection> instrumentArt, bool regionHasArt,
                                    std::vector<TestConnection> regionArt, int velocity = 100, int key = 60,
                                    int32_t* gain = nullptr, DlsNoteSends* sends = nullptr)
{
    TestBank b;
    TestInstrument ins;
    // An empty list means no articulator chunk for the instrument. The region has a separate flag
    // because the presence of its chunk, whatever it contains, is what the inheritance cases turn
    // on.
    ins.hasArt = !instrumentArt.empty();
    ins.art = instrumentArt;
    TestRegion r;
    r.hasArt = regionHasArt;
    r.art = regionArt;
    // Gain is counted in units of 1/655360 dB, so this is -12 dB. It is the same for each call and
    // only matters to callers that ask for the gain.
    r.wsmp.attenuation = -12 * 655360;
    ins.regions.push_back(r);
    b.instruments.push_back(ins);
    Loaded l = Load(WithOneWave(b));
    DlsNoteArticulationInfo a;
    DlsNoteData note;
    // The mask 63 sets the six lowest group bits, so the envelope, filter, pan and vibrato values
    // the tables look at are all requested. The collection is destroyed on return, so only plain
    // values leave this function.
    EXPECT_EQ(l.collection->instruments[0]->ResolveNote(key, velocity, &note, 63, &a, sends), 0);
    if (gain)
        *gain = a.values[kDlsArtGain];
    return a;
}

// Times are 2^(timecents / 1200) seconds, so 0 means one second, 1200 * kTc two seconds and -1200
// * kTc half a second.
constexpr int32_t kTc = 65536;  // one timecent in 16.16

}  // namespace

// Each row resolves one note in a bank of its own and compares a single value, so the rows cannot
// affect one another.
TEST(DlsCollection, ArticulationTableOfCases)
{
    // The fields are source, control, destination, transform and scale. Source 0 gives a fixed
    // base value, while another source adds its scale in proportion to the controller; here the
    // base is 0 timecents, or 1000 ms.
    const TestConnection attack1s{0, 0, 0x206, 0, 0};
    const TestConnection attack2s{0, 0, 0x206, 0, 1200 * kTc};
    // At velocity 127 the whole -1200 timecents is added to the base, so 1000 ms becomes 500. At
    // velocity 0 nothing is added and it stays 1000.
    const TestConnection velocityHalves{2, 0, 0x206, 0, -1200 * kTc};
    const TestConnection releaseZero{0, 0, 0x209, 0, kDlsZeroTime};
    const TestConnection noFilter{0, 0, 0x500, 0, kDlsNoFilter};
    // Absolute pitch counts 100 cents per key with key 69 at 440 Hz, which gives 6900.
    const TestConnection filter440{0, 0, 0x500, 0, 6900 * kTc};
    const TestConnection sustain25{0, 0, 0x20A, 0, 25 * 655360};
    // Key 127 applies the full scale, so the one-second decay below is raised by 1200 timecents
    // and doubles to 2000 ms.
    const TestConnection decayByKey{3, 0, 0x207, 0, 1200 * kTc};
    const TestConnection decay1s{0, 0, 0x207, 0, 0};
    const TestConnection panLeft{0, 0, 4, 0, -30 * 655360};
    const TestConnection vibrato{9, 0, 3, 0x4000, 25 * kTc};

    struct Case
    {
        const char* what;
        std::vector<TestConnection> instrumentArt;
        bool regionHasArt;
        std::vector<TestConnection> regionArt;
        int velocity;
        int key;
        int32_t field;  // index into the values
        int32_t expected;
    };
    // The first three rows show that articulators replace each other whole and are not merged. A
    // region articulator that only sets the release hides the instrument's two-second attack, and
    // the attack becomes the default of 0 ms. Without any articulator the values are absent, which
    // differs from being at their defaults.
    const Case cases[] = {
        {"instrument attack when the region has no articulator", {attack2s}, false, {}, 100, 60,
         kDlsArtEg1Attack, 2000},
        {"region articulator wins over the instrument's", {attack2s}, true, {attack1s}, 100, 60,
         kDlsArtEg1Attack, 1000},
        {"region articulator without attack takes the default, not the instrument's", {attack2s}, true,
         {releaseZero}, 100, 60, kDlsArtEg1Attack, 0},
        {"velocity 0: the scale adds nothing", {}, true, {attack1s, velocityHalves}, 0, 60,
         kDlsArtEg1Attack, 1000},
        {"velocity 127 halves the attack (velocity / 127)", {}, true, {attack1s, velocityHalves}, 127, 60,
         kDlsArtEg1Attack, 500},
        {"release 0x80000000 is 0 ms", {}, true, {releaseZero}, 100, 60, kDlsArtEg1Release, 0},
        {"cutoff 0x7FFFFFFF is no filter", {}, true, {noFilter}, 100, 60, kDlsArtFilterCutoff,
         kDlsValueAbsent},
        {"cutoff 6900 cents is 440 Hz", {}, true, {filter440}, 100, 60, kDlsArtFilterCutoff,
         440},
        {"default cutoff is no filter", {}, true, {attack1s}, 100, 60, kDlsArtFilterCutoff,
         kDlsValueAbsent},
        {"sustain in whole percent", {}, true, {sustain25}, 100, 60, kDlsArtEg1Sustain, 25},
        {"default sustain is 100 percent", {}, true, {attack1s}, 100, 60, kDlsArtEg1Sustain,
         100},
        {"decay scaled by key 127: one octave of time", {}, true, {decay1s, decayByKey}, 100, 127,
         kDlsArtEg1Decay, 2000},
        {"pan in percent", {}, true, {panLeft}, 100, 60, kDlsArtPan, -30},
        {"vibrato depth in thousandths of a cent", {}, true, {vibrato}, 100, 60,
         kDlsArtVibratoPitch, 25000},
        {"default vibrato frequency 5 Hz", {}, true, {attack1s}, 100, 60,
         kDlsArtVibratoFrequency, 4999},
        {"no articulator anywhere: nothing is defined", {}, false, {}, 100, 60,
         kDlsArtEg1Attack, kDlsValueAbsent},
        {"no articulator anywhere: no release either", {}, false, {}, 100, 60,
         kDlsArtEg1Release, kDlsValueAbsent},
    };
    for (const Case& c : cases) {
        const DlsNoteArticulationInfo a =
            ResolveWith(c.instrumentArt, c.regionHasArt, c.regionArt, c.velocity, c.key);
        EXPECT_EQ(a.values[c.field], c.expected) << c.what;
    }
    // Full scale is 1 << 24, so a quarter is 1 << 22. The gain comes from the region's sample
    // record and is expected even though neither level has an articulator.
    int32_t gain = 0;
    ResolveWith({}, false, {}, 100, 60, &gain);
    EXPECT_EQ(gain, 1 << 22) << "-12 dB of attenuation is a quarter";
}

// Expected sends are in tenths of a percent, so 1000 is the whole signal. The fixed part comes
// from source 0, the other from a controller connection; a region that sets only the fixed part
// keeps the default 1000 for the controller.
TEST(DlsCollection, RegionSendsAsATable)
{
    const int32_t percent = 655360;
    const TestConnection reverb25{0, 0, 0x81, 0, 25 * percent};
    // Sources 0xDB and 0xDD are 0x80 plus the controller number: 0x80 + 91 and 0x80 + 93.
    const TestConnection reverbByController20{0xDB, 0, 0x81, 0, 20 * percent};
    // The half percent shows that fractions survive: 12.5 * 655360 is 8192000, and divided by
    // 65536 that is 125 tenths.
    const TestConnection chorus12{0, 0, 0x80, 0, 12 * percent + percent / 2};
    const TestConnection chorusByController0{0xDD, 0, 0x80, 0, 0};
    // Out-of-range amounts are clamped, not wrapped or rejected: 3000 tenths become 1000, and the
    // -50 of the next connection become 0.
    const TestConnection reverb300{0, 0, 0x81, 0, 300 * percent};
    const TestConnection reverbNegative{0, 0, 0x81, 0, -5 * percent};
    const TestConnection attack1s{0, 0, 0x206, 0, 0};
    struct Case
    {
        const char* what;
        std::vector<TestConnection> instrumentArt;
        bool regionHasArt;
        std::vector<TestConnection> regionArt;
        DlsNoteSends expected;  // reverb, by controller 91, chorus, by controller 93
    };
    const Case cases[] = {
        {"defaults: nothing fixed, all by the controllers", {}, true, {attack1s}, {0, 1000, 0, 1000}},
        {"no articulator anywhere: the defaults", {}, false, {}, {0, 1000, 0, 1000}},
        {"region's fixed reverb and controller share", {}, true, {reverb25, reverbByController20},
         {250, 200, 0, 1000}},
        {"instrument's sends when the region has no articulator", {chorus12, chorusByController0}, false, {},
         {0, 1000, 125, 0}},
        {"a region articulator hides the instrument's", {reverb25}, true, {attack1s}, {0, 1000, 0, 1000}},
        {"over 100 percent is held to 100", {}, true, {reverb300}, {1000, 1000, 0, 1000}},
        {"below 0 is held to 0", {}, true, {reverbNegative}, {0, 1000, 0, 1000}},
    };
    for (const Case& c : cases) {
        DlsNoteSends sends;
        // No row expects 999, so a send that the call left alone could not pass by accident.
        sends.reverb = sends.chorus = 999;  // every field is written
        ResolveWith(c.instrumentArt, c.regionHasArt, c.regionArt, 100, 60, nullptr, &sends);
        EXPECT_EQ(sends.reverb, c.expected.reverb) << c.what;
        EXPECT_EQ(sends.reverbByController, c.expected.reverbByController) << c.what;
        EXPECT_EQ(sends.chorus, c.expected.chorus) << c.what;
        EXPECT_EQ(sends.chorusByController, c.expected.chorusByController) << c.what;
    }
}

// The caller's values for groups missing from the mask must survive, so that one structure can be
// filled in several calls. The two preset numbers stand out from real results, and the attack of
// 2000 ms proves that the requested group was written.
TEST(DlsCollection, ClearGroupsAreLeftAsTheCallerSetThem)
{
    TestBank b = TestSmallBank();
    Loaded l = Load(b);
    ASSERT_TRUE(l.collection);
    DlsNoteArticulationInfo a;
    a.values[kDlsArtEg2Attack] = 4321;
    a.values[kDlsArtAttackLevel] = 77;
    DlsNoteData note;
    ASSERT_EQ(l.collection->instruments[0]->ResolveNote(60, 100, &note, kDlsGroupsChannel, &a), 0);
    EXPECT_EQ(a.values[kDlsArtEg2Attack], 4321);  // EG2 is not among the channel groups
    EXPECT_EQ(a.values[kDlsArtAttackLevel], 77);
    EXPECT_EQ(a.values[kDlsArtEg1Attack], 2000);
}

// Compares the built-in connections by index, so the order is checked as well as the contents.
// These are the values behind the defaults in the tables above, such as the 5 Hz vibrato and the
// full send by controller.
TEST(DlsCollection, DefaultConnectionsAreTheFiftySixOfTheTable)
{
    DlsCollection c(nullptr);
    ASSERT_EQ(setDefaultConnections(&c), 0);
    // These are bits of the transform word and may be combined: kInvert | kConcave is 0x8400.
    constexpr uint16_t kBipolar = 0x4000, kInvert = 0x8000, kConcave = 1 << 10;
    struct Row
    {
        uint16_t source, control, destination, transform;
        // INT32_MIN in a time row stands for zero time and INT32_MAX in the cutoff row for no
        // filter. Rows with scale 0 have no effect but still hold their place in the order.
        int32_t scale;
    } const table[] = {
        {0, 0, 0x104, 0, DlsHzToAbsPitch(5)},
        {0, 0, 0x105, 0, DlsSecondsToTimecents(0.01)},
        {0, 0, 0x114, 0, DlsHzToAbsPitch(5)},
        {0, 0, 0x115, 0, DlsSecondsToTimecents(0.01)},
        {0, 0, 0x20B, 0, INT32_MIN},
        {0, 0, 0x206, 0, INT32_MIN},
        {0, 0, 0x20C, 0, INT32_MIN},
        {0, 0, 0x207, 0, INT32_MIN},
        {0, 0, 0x20A, 0, DlsDbToGainUnits(100)},
        {0, 0, 0x209, 0, INT32_MIN},
        {0, 0, 0x20D, 0, DlsSecondsToTimecents(0.015)},
        {2, 0, 0x206, 0, 0},
        {3, 0, 0x207, 0, 0},
        {3, 0, 0x20C, 0, 0},
        {0, 0, 0x30F, 0, INT32_MIN},
        {0, 0, 0x30A, 0, INT32_MIN},
        {0, 0, 0x310, 0, INT32_MIN},
        {0, 0, 0x30B, 0, INT32_MIN},
        {0, 0, 0x30E, 0, DlsDbToGainUnits(100)},
        {0, 0, 0x30D, 0, INT32_MIN},
        {2, 0, 0x30A, 0, 0},
        {3, 0, 0x30B, 0, 0},
        {3, 0, 0x310, 0, 0},
        {3, 0, 5, 0, DlsRealToFixed(12800)},
        {0x102, 0, 5, kBipolar, DlsRealToFixed(6400)},
        {0, 0, 0x500, 0, INT32_MAX},
        {0, 0, 0x501, 0, DlsDbToGainUnits(0)},
        {1, 0, 0x500, kBipolar, 0},
        {1, 0x81, 0x500, kBipolar, 0},
        {1, 8, 0x500, kBipolar, 0},
        {5, 0, 0x500, 0, 0},
        {2, 0, 0x500, 0, 0},
        {3, 0, 0x500, 0, 0},
        {1, 0, 1, kInvert, DlsDbToGainUnits(0)},
        {1, 0x81, 1, kInvert, DlsDbToGainUnits(0)},
        {1, 8, 1, kInvert, DlsDbToGainUnits(0)},
        {2, 0, 1, kInvert | kConcave, DlsDbToGainUnits(-96)},
        {0x87, 0, 1, kInvert | kConcave, DlsDbToGainUnits(-96)},
        {0x8B, 0, 1, kInvert | kConcave, DlsDbToGainUnits(-96)},
        {0, 0, 3, 0, DlsRealToFixed(0)},
        {6, 0x100, 3, kBipolar, DlsRealToFixed(12800)},
        {3, 0, 3, 0, DlsRealToFixed(12800)},
        {0x101, 0, 3, kBipolar, DlsRealToFixed(100)},
        {9, 0, 3, kBipolar, 0},
        {9, 0x81, 3, kBipolar, 0},
        {9, 8, 3, kBipolar, 0},
        {1, 0, 3, kBipolar, 0},
        {1, 0x81, 3, kBipolar, 0},
        {1, 8, 3, kBipolar, 0},
        {5, 0, 3, kBipolar, 0},
        {0, 0, 4, 0, DlsDbToGainUnits(0)},
        {0x8A, 0, 4, kBipolar, DlsDbToGainUnits(50.8)},
        {0xDB, 0, 0x81, 0, DlsDbToGainUnits(100)},
        {0, 0, 0x81, 0, DlsDbToGainUnits(0)},
        {0xDD, 0, 0x80, 0, DlsDbToGainUnits(100)},
        {0, 0, 0x80, 0, DlsDbToGainUnits(0)},
    };
    // The loop below runs to the constant, not to the size of the table. With fewer rows it would
    // read past the end, and extra rows would never be compared.
    static_assert(sizeof table / sizeof table[0] == kDlsDefaultConnectionCount, "every row of the table");
    const DlsConnectionBlock* d = c.defaultConnections;
    for (int i = 0; i < kDlsDefaultConnectionCount; ++i)
    {
        // Puts the row index into each failure message, since the expectations themselves do not
        // say which row they belong to.
        SCOPED_TRACE(i);
        EXPECT_EQ(table[i].source, d[i].source);
        EXPECT_EQ(table[i].control, d[i].control);
        EXPECT_EQ(table[i].destination, d[i].destination);
        EXPECT_EQ(table[i].transform, d[i].transform);
        EXPECT_EQ(table[i].scale, d[i].scale);
        EXPECT_EQ(d[i].owner, &c);
    }
    // Spot values as plain numbers, so a change of a unit helper shows too.
    EXPECT_EQ(d[8].scale, 65536000);
    EXPECT_EQ(d[36].scale, -96 * 655360);
    EXPECT_EQ(d[51].scale, static_cast<int32_t>(50.8 * 655360));
}

// Uses two instruments with three regions in all, one of which has no sample record of its own, to
// check both the flat summary and which records a gain change reaches.
TEST(DlsCollection, BuildInfoAndAdjustGain)
{
    // With nothing loaded, selector 0 has no block to return and gives 0, selector 1 gives 1, and
    // an unknown selector gives 0.
    DlsCollection empty(nullptr);
    EXPECT_EQ(empty.BuildInfo(0), 0);
    EXPECT_EQ(empty.BuildInfo(1), 1);
    EXPECT_EQ(empty.BuildInfo(7), 0);

    TestBank b;
    TestInstrument drums = Instrument(kDlsDrumBank, 0, 35, 35);
    // Appending a vector's own element is allowed: push_back must work even when the storage is
    // reallocated during the call.
    drums.regions.push_back(drums.regions[0]);
    drums.regions[1].keyLow = drums.regions[1].keyHigh = 36;
    drums.regions[1].velLow = 10;
    drums.regions[1].hasWsmp = false;  // uses the wave's record: AdjustGain leaves it
    b.instruments = {Instrument(0, 3), drums};
    TestWave w;
    w.data = TestRamp16(8);
    w.hasWsmp = true;
    w.wsmp.attenuation = -655360;
    b.waves.push_back(w);
    Loaded l = Load(b);
    ASSERT_TRUE(l.collection);
    // Selector 0 returns the address of a block as an integer, hence the cast. The caller owns the
    // block and must release it with KxFree, as done below.
    auto* info = reinterpret_cast<DlsCollectionInfo*>(l.collection->BuildInfo(0));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->size, 32);
    EXPECT_EQ(info->instrumentCount, 2);
    EXPECT_EQ(info->regionCount, 3);
    EXPECT_EQ(info->instruments[0].program, 3);
    EXPECT_EQ(info->instruments[0].drum, 0);
    EXPECT_EQ(info->instruments[1].drum, 1);
    EXPECT_EQ(info->instruments[1].bank, static_cast<int32_t>(kDlsDrumBank));
    // Regions of all instruments share one array. The first instrument takes slot 0, so the drum
    // kit starts at 1 and its second region, key 36, is slot 2.
    EXPECT_EQ(info->instruments[1].firstRegion, 1);
    EXPECT_EQ(info->instruments[1].regionCount, 2);
    EXPECT_EQ(info->regions[2].keyLow, 36);
    EXPECT_EQ(info->regions[2].velocityLow, 10);
    EXPECT_EQ(info->instruments[1].size, 0);
    KxFree(info);

    // The result counts changed records: two of the three regions have their own. The third reads
    // the wave's record, which must keep its -1 dB because other regions could share it.
    EXPECT_EQ(l.collection->AdjustGain(-6.0), 2u);
    const DlsRegion* own = l.collection->instruments[0]->regions[0];
    const DlsRegion* shared = l.collection->instruments[1]->regions[1];
    EXPECT_EQ(own->waveSample->attenuation, -6 * 655360);
    EXPECT_EQ(shared->waveSample->attenuation, -655360);
}

// Sets the override fields directly on a loaded region, as they have no counterpart in the test
// bank, and checks that they take precedence over what the file gave.
TEST(DlsCollection, CustomDataAndFixedGainReplaceTheWaves)
{
    Loaded l = Load(TestSmallBank());
    ASSERT_TRUE(l.collection);
    DlsRegion* region = l.collection->instruments[0]->regions[0];
    const int16_t custom[5] = {1, 2, 3, 4, 5};
    region->customData = custom;
    region->customLength = 5;
    region->fixedGain = 1 << 23;
    DlsNoteData note;
    DlsNoteArticulationInfo a;
    ASSERT_EQ(l.collection->instruments[0]->ResolveNote(60, 100, &note, 0, &a), 0);
    // Compares addresses, so the samples are handed on without a copy and the array has to outlive
    // their use. The length is the custom 5, not the wave's 64 frames, while the format still
    // comes from the wave.
    EXPECT_EQ(note.sampleData, custom);
    EXPECT_EQ(note.lengthFrames, 5);
    EXPECT_EQ(note.waveFormat, &region->wave->format);
    // The group mask passed above is 0, so the gain is written whichever groups are requested.
    EXPECT_EQ(a.values[kDlsArtGain], 1 << 23);
}

}  // namespace dls_collection_test
