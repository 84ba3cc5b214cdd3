/*
 * Builds DLS collections from wave nodes held in memory and hand-filled instrument and region
 * records, then reads back regions, loops, waves and return codes. The fixture holds the nodes and
 * one collection; a test adds its nodes first, because BuildCustomDlsCollection takes the waves
 * from them during the call. Records refer to each other by position: an instrument names a run of
 * regions by index, and cues come out in the order the nodes were added. Tables of cases share the
 * nodes but give each row its own collection. The last test needs neither nodes nor a sound
 * context.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/KxMemory.h"
#include "synth/dls/DlsCollection.h"
#include "synth/dls/DlsUnits.h"
#include "synth/documents/DlsCustomBank.h"
#include "synth/documents/VosMomFileNode.h"
#include "tests/synth/documents/SynthDocumentFixtures.h"

namespace dls_custom_bank_test
{

namespace {

// The record starts zeroed and strncpy fills at most one byte less than the name field, so the
// name stays terminated and a longer one is cut. The end frame is inclusive and -1 leaves it open.
// Loop fields stay zero, so a test that wants a loop sets them afterwards.
DlsRegionInfo Region(const char* file, int32_t start, int32_t end)
{
    DlsRegionInfo r{};
    r.size = sizeof r;
    std::strncpy(r.sampleFileName, file, sizeof r.sampleFileName - 1);
    r.unityNote = 60;
    r.keyHigh = 127;
    r.velocityHigh = 127;
    r.startFrame = start;
    r.endFrame = end;
    return r;
}

// The first index and count are not checked here, so a test can describe a run that reaches past
// its region array.
DlsInstrumentInfo Instrument(int32_t program, int32_t first, int32_t count)
{
    DlsInstrumentInfo info{};
    info.size = sizeof info;
    info.program = program;
    info.firstRegion = first;
    info.regionCount = count;
    return info;
}

class CustomBank : public ::testing::Test
{
protected:
    CustomBank() : nodes(&env.context, true), collection(env.sound) {}

    void AddWav(const char* name, const std::vector<uint8_t>& wav)
    {
        // Inserting at the current count appends, so the n-th node added becomes cue n. The tests
        // index cues by that order.
        VosMomFileNode* node = nodes.InsertAt(nodes.GetCount());
        // The bytes passed in are often a temporary vector that is gone after the call, so the
        // node gets a heap copy of its own. Nothing here frees that copy; it is handed on with the
        // node's data.
        void* copy = KxMalloc(wav.size());
        std::memcpy(copy, wav.data(), wav.size());
        node->SetData(copy, static_cast<int32_t>(wav.size()), true);
        node->SetName(name);
    }
    void AddRaw(const char* name, const std::vector<uint8_t>& bytes, int32_t bits, int32_t channels,
                int32_t convention)
    {
        // The node must exist before it can be marked. AddWav appends it, so the last index is the
        // one just added; the format then supplies what the headerless bytes cannot say about
        // themselves.
        AddWav(name, bytes);
        VosMomFileNode* node = nodes.GetNode(nodes.GetCount() - 1);
        node->raw = 1;
        node->format = {bits, 22050, channels, convention};
    }
    int32_t Build(const std::vector<DlsInstrumentInfo>& instruments, const std::vector<DlsRegionInfo>& regions)
    {
        // The record carries bare pointers into the two vectors. Temporaries passed by a caller
        // live until the whole call expression ends, which covers the build.
        VosMomDlsCustom custom;
        custom.nodes = &nodes;
        custom.instrumentCount = static_cast<int32_t>(instruments.size());
        custom.instruments = instruments.data();
        custom.regionCount = static_cast<int32_t>(regions.size());
        custom.regions = regions.data();
        return BuildCustomDlsCollection(&collection, &custom);
    }
    const DlsRegion* RegionAt(uint32_t instrument, uint32_t region) const
    {
        return collection.instruments[instrument]->regions[region];
    }

    // Declared first because the nodes and the collection are constructed from it, and so
    // destroyed after both of them.
    SynthDocumentContext env;
    VosMomFileNodeCollection nodes;
    DlsCollection collection;
};

TEST_F(CustomBank, SlicingAndLoopClamps)
{
    // One 4000-frame 16-bit mono sample.
    AddWav("s.wav", MakeWav(4000, 1, 16, 22050, [](int i, int) { return i; }));
    // A row describes region 0 and, if nextStart is -1 or more, a second region on the same wave.
    // Expectations are read from region 0 alone, so the second one matters just for where it makes
    // the first end.
    struct Case
    {
        int32_t start, end, nextStart;   // nextStart < -1: no next region
        int32_t loopCount, loopStart, loopLength;
        int32_t customOffset;            // -1: whole wave
        int32_t customLength;
        // The loop is fitted to the slice, not to the wave. For start 10 and length 9000 the
        // length is held to 4000 and then to 4000 - 10 = 3990. In the last row length 0 means the
        // 1000 frames of the slice, less the start 50, which gives 950. A start not below the loop
        // length falls back to length - 1, so 3950 with length 100 becomes 99.
        uint32_t wantLoopStart, wantLoopLength;
    } cases[] = {
        // starts 0 and 1000, ends -1: the first ends before the second
        {0, -1, 1000, 0, 0, 0, 0, 1000, 0, 0},
        {1000, -1, -2, 0, 0, 0, 1000, 3000, 0, 0},
        {0, 10, -2, 0, 0, 0, 0, 11, 0, 0},
        {0, 99999, -2, 0, 0, 0, 0, 4000, 0, 0},      // end held to the last frame
        {500, 100, -2, 0, 0, 0, 500, 3500, 0, 0},    // end before start: to the wave's end
        {4000, -1, -2, 0, 0, 0, -1, 0, 0, 0},        // start outside: the whole wave
        {-1, -1, -2, 1, 0, 0, -1, 0, 0, 4000},       // loop length 0: the whole length
        {0, -1, -2, 1, 5000, 100, 0, 4000, 99, 100}, // start past the limit, then past the length
        {0, -1, -2, 1, -5, 100, 0, 4000, 99, 100},   // negative: at or above the length as unsigned
        {0, -1, -2, 1, 3950, 100, 0, 4000, 99, 100}, // at or above the length
        {0, -1, -2, 1, 10, 9000, 0, 4000, 10, 3990}, // longer than the limit, then cut at the end
        {0, 999, -2, 1, 50, 0, 0, 1000, 50, 950},   // a slice is the limit
    };
    for (const Case& c : cases)
    {
        DlsCollection fresh(env.sound);
        std::vector<DlsRegionInfo> regions{Region("s.wav", c.start, c.end)};
        regions[0].loopCount = c.loopCount;
        regions[0].loopStart = c.loopStart;
        regions[0].loopLength = c.loopLength;
        if (c.nextStart >= -1)
            regions.push_back(Region("s.wav", c.nextStart, -1));
        // The count covers the optional second region too, so both belong to one instrument. That
        // is what lets the second start end the first region: 1000 gives the first one frames 0 to
        // 999.
        std::vector<DlsInstrumentInfo> instruments{Instrument(0, 0, static_cast<int32_t>(regions.size()))};
        VosMomDlsCustom custom;
        custom.nodes = &nodes;
        custom.instrumentCount = 1;
        custom.instruments = instruments.data();
        custom.regionCount = static_cast<int32_t>(regions.size());
        custom.regions = regions.data();
        ASSERT_EQ(0, BuildCustomDlsCollection(&fresh, &custom));
        const DlsRegion* region = fresh.instruments[0]->regions[0];
        // Typed as 16-bit samples so that the expected offset counts frames: offset 1000 is byte
        // 2000 of this mono wave.
        const auto* base = static_cast<const int16_t*>(fresh.cues[0].wave->data);
        // A null data pointer stands for the whole wave, and the custom length is not looked at
        // then. The loop is still checked below, as it is fitted to all 4000 frames.
        if (c.customOffset < 0)
        {
            EXPECT_EQ(nullptr, region->customData) << c.start;
        }
        else
        {
            EXPECT_EQ(base + c.customOffset, region->customData) << c.start;
            EXPECT_EQ(c.customLength, region->customLength) << c.start << " " << c.end;
        }
        EXPECT_EQ(c.wantLoopStart, region->waveSample->loopStart) << c.loopStart;
        EXPECT_EQ(c.wantLoopLength, region->waveSample->loopLength) << c.loopStart;
    }
}

// Covers the conversions a wave goes through on its way from node to cue.
TEST_F(CustomBank, WavesKeepTheKernelsConvention)
{
    // Stereo 16-bit: the left channel, same frame count; 8-bit mono WAV stays
    // unsigned; raw signed 8-bit becomes unsigned; raw signed 16-bit is copied.
    AddWav("stereo.wav", MakeWav(100, 2, 16, 22050, [](int i, int c) { return c == 0 ? i : -i; }));
    AddWav("eight.wav", MakeWav(50, 1, 8, 11025, [](int i, int) { return 0x80 + (i % 3); }));
    // Signed bytes move up by 128: 0x00 becomes 0x80, 0x7F becomes 0xFF and 0x80 wraps to 0x00.
    const std::vector<uint8_t> signed8 = {0x00, 0x7F, 0x80};
    AddRaw("raw8", signed8, 8, 1, 0);
    const std::vector<uint8_t> raw16 = {1, 0, 2, 0};
    AddRaw("raw16", raw16, 16, 1, 1);
    // Waves are built from the nodes even though no instrument or region asks for them.
    ASSERT_EQ(0, Build({}, {}));
    ASSERT_EQ(4u, collection.cueCount);
    const DlsWaveClass* stereo = collection.cues[0].wave;
    EXPECT_EQ(1, stereo->format.channels);
    EXPECT_EQ(100u, stereo->length);
    // The right channel holds the negated values, so frame 99 tells the channels apart: the left
    // gives 99, the right would give -99 and a mix of both 0.
    EXPECT_EQ(99, static_cast<const int16_t*>(stereo->data)[99]);
    const DlsWaveClass* eight = collection.cues[1].wave;
    EXPECT_EQ(8, eight->format.bitsPerSample);
    EXPECT_EQ(11025u, eight->format.sampleRate);
    EXPECT_EQ(0x80, static_cast<const uint8_t*>(eight->data)[0]);
    const auto* raw = static_cast<const uint8_t*>(collection.cues[2].wave->data);
    EXPECT_EQ(0x80, raw[0]);
    EXPECT_EQ(0xFF, raw[1]);
    EXPECT_EQ(0x00, raw[2]);
    // Copied, not borrowed: the bank may outlive the node's bytes.
    EXPECT_NE(static_cast<const void*>(nodes.GetNode(3)->GetData()), collection.cues[3].wave->data);
    EXPECT_EQ(0, std::memcmp(raw16.data(), collection.cues[3].wave->data, raw16.size()));
}

TEST_F(CustomBank, NameMatchingDrumBankAndFailures)
{
    AddWav("Folder/Piano.wav", MakeWav(10, 1, 16, 22050, [](int, int) { return 0; }));
    struct Case
    {
        const char* file;
        int32_t result;
    } cases[] = {
        {"folder/piano.WAV", 0},  // whole name, case ignored
        {"Piano.wav", 0},         // file part, case kept
        {"piano.wav", -999},      // file part with other case
        {"other.wav", -999},
    };
    for (const Case& c : cases)
    {
        DlsCollection fresh(env.sound);
        std::vector<DlsRegionInfo> regions{Region(c.file, -1, -1)};
        std::vector<DlsInstrumentInfo> instruments{Instrument(5, 0, 1)};
        // The drum flag ends up as the top bit of the bank number, so bank 0 reads back as
        // 0x80000000.
        instruments[0].drum = 1;
        VosMomDlsCustom custom;
        custom.nodes = &nodes;
        custom.instrumentCount = 1;
        custom.instruments = instruments.data();
        custom.regionCount = 1;
        custom.regions = regions.data();
        EXPECT_EQ(c.result, BuildCustomDlsCollection(&fresh, &custom)) << c.file;
        // Checked for the failing rows as well: the instrument must already be in the collection,
        // with bank and program set, when the lookup of its sample fails.
        EXPECT_EQ(0x80000000u, fresh.instruments[0]->bank);
        EXPECT_EQ(5u, fresh.instruments[0]->program);
    }
    // Region records outside the array handed over are refused.
    std::vector<DlsRegionInfo> regions{Region("Piano.wav", -1, -1)};
    // The instrument claims regions 0 and 1 while the array has just one. The name is valid, so
    // the refusal comes from the range.
    EXPECT_EQ(-999, Build({Instrument(0, 0, 2)}, regions));
}

TEST_F(CustomBank, NoSampleNodeIsAnEmptySuccess)
{
    // With no node to take a wave from, the build succeeds and drops the instruments, although the
    // region names a sample.
    EXPECT_EQ(0, Build({Instrument(0, 0, 1)}, {Region("x.wav", -1, -1)}));
    EXPECT_EQ(0u, collection.instrumentCount);
    // Once a node exists the empty case no longer applies. These seven bytes begin like a WAV file
    // but end before a format could follow, so the build fails.
    AddWav("bad.wav", {'R', 'I', 'F', 'F', 1, 2, 3});
    DlsCollection fresh(env.sound);
    std::vector<DlsRegionInfo> regions{Region("bad.wav", -1, -1)};
    std::vector<DlsInstrumentInfo> instruments{Instrument(0, 0, 1)};
    VosMomDlsCustom custom;
    custom.nodes = &nodes;
    custom.instrumentCount = 1;
    custom.instruments = instruments.data();
    custom.regionCount = 1;
    custom.regions = regions.data();
    EXPECT_EQ(-999, BuildCustomDlsCollection(&fresh, &custom));
}

TEST(ArticulationBlocks, ValuesBecomeConnections)
{
    DlsCollection collection(nullptr);
    DlsArticulator articulator(&collection);
    DlsNoteArticulationInfo a;
    // The value -201 marks an entry as not set. Five entries are filled in below, hence the five
    // connections expected.
    for (int32_t& v : a.values)
        v = -201;
    a.values[kDlsArtEg1Sustain] = 100;
    // Zero counts as a set value, unlike -201. It must turn into the special zero-time constant,
    // not into a scale of 0.
    a.values[kDlsArtEg1Delay] = 0;
    a.values[kDlsArtVibratoPitch] = 50000;
    a.values[kDlsArtModLfoPitchByWheel] = 2000;
    a.values[kDlsArtVibratoFrequency] = 5000;
    ApplyArticulationInfo(&articulator, a);
    ASSERT_EQ(5u, articulator.connectionCount);
    const DlsConnectionBlock* sustain = articulator.Find(kDlsSrcNone, kDlsSrcNone, kDlsDstEg1Sustain);
    ASSERT_NE(nullptr, sustain);
    // The scale is 16.16 fixed point in tenths of a percent: 100 * 10 * 65536 = 65536000.
    EXPECT_EQ(65536000, sustain->scale);
    const DlsConnectionBlock* delay = articulator.Find(kDlsSrcNone, kDlsSrcNone, kDlsDstEg1Delay);
    ASSERT_NE(nullptr, delay);
    EXPECT_EQ(kDlsZeroTime, delay->scale);
    const DlsConnectionBlock* vibrato = articulator.Find(kDlsSrcVibrato, kDlsSrcNone, kDlsDstPitch);
    ASSERT_NE(nullptr, vibrato);
    // The factor is the float 0.001f widened to double, not the double 0.001. The two differ
    // slightly, and the fixed-point result has to match exactly.
    EXPECT_EQ(DlsRealToFixed(50000 * static_cast<double>(0.001f)), vibrato->scale);
    EXPECT_TRUE(articulator.Find(kDlsSrcLfo, kDlsSrcCc1, kDlsDstPitch) != nullptr);
    EXPECT_EQ(DlsHzToAbsPitch(5.0), articulator.Find(0, 0, kDlsDstVibratoFrequency)->scale);
    // The order of the table: EG1 first, the vibrato depth last.
    EXPECT_EQ(kDlsDstEg1Delay, articulator.connections[0].destination);
    EXPECT_EQ(kDlsSrcVibrato, articulator.connections[4].source);
}

} // namespace

}  // namespace dls_custom_bank_test
