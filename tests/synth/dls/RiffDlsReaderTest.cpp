// The reader on banks of other chunk orders, the format's edge cases, and
// damaged input: every failure is a clean null, never a read past the data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "synth/dls/DlsLimits.h"
#include "synth/dls/DlsUnits.h"
#include "synth/dls/RiffDlsReader.h"
#include "tests/synth/dls/DlsTestBank.h"

namespace riff_dls_reader_test
{

namespace {

// A collection with the bytes its waves point into.
struct Loaded
{
    // Declared before the collection, so it is destroyed after it. Moving a Loaded keeps the
    // vector's buffer in place, and the waves' pointers into it stay valid.
    std::vector<uint8_t> bytes;
    std::unique_ptr<DlsCollection> collection;
    explicit operator bool() const { return collection != nullptr; }
    DlsCollection* operator->() const { return collection.get(); }
    DlsCollection& operator*() const { return *collection; }
};

Loaded Read(std::vector<uint8_t> bytes, const char** reason = nullptr)
{
    Loaded l;
    // The bytes move to their final owner before loading; loading from the parameter's own copy
    // would leave the waves pointing at freed memory.
    l.bytes = std::move(bytes);
    l.collection.reset(LoadDlsCollection(nullptr, l.bytes.data(), static_cast<uint32_t>(l.bytes.size()), reason));
    return l;
}

// What a listener depends on, in one comparable text.
std::string Describe(const DlsCollection& c)
{
    std::string s = std::to_string(c.instrumentCount) + " instruments;";
    for (uint32_t i = 0; i < c.instrumentCount; ++i) {
        const DlsInstrument* ins = c.instruments[i];
        s += " [" + std::to_string(ins->bank) + "/" + std::to_string(ins->program);
        for (uint32_t r = 0; r < ins->regionCount; ++r) {
            const DlsRegion* g = ins->regions[r];
            s += " k" + std::to_string(g->keyRange.low) + "-" + std::to_string(g->keyRange.high);
            // A part that is missing adds nothing to the text, so losing a record, wave or
            // articulation also makes two descriptions differ.
            if (g->waveSample)
                s += " u" + std::to_string(g->waveSample->unityNote) + " f" + std::to_string(g->waveSample->fineTune) +
                     " a" + std::to_string(g->waveSample->attenuation) + " l" +
                     std::to_string(g->waveSample->loopCount) + ":" + std::to_string(g->waveSample->loopStart) + "+" +
                     std::to_string(g->waveSample->loopLength);
            if (g->wave) {
                s += " n" + std::to_string(g->wave->length);
                const auto* d = static_cast<const uint8_t*>(g->wave->data);
                // Only the first 8 bytes of each wave are shown, which is enough to notice a wrong
                // data offset; the length is compared in full. Two bytes a frame are assumed.
                for (uint32_t k = 0; k < g->wave->length * 2 && k < 8; ++k)
                    s += "," + std::to_string(d[k]);
            }
            if (g->articulator)
                s += " c" + std::to_string(g->articulator->connectionCount);
        }
        s += "]";
    }
    return s;
}

}  // namespace

TEST(RiffDlsReader, ChunkOrderDoesNotMatter)
{
    const TestBank plain = TestSmallBank();
    const auto reference = Read(plain.Build());
    ASSERT_TRUE(reference);
    const std::string expected = Describe(*reference);
    // Makes sure the reference itself was read properly. Otherwise every order could agree on the
    // same wrong or empty result.
    EXPECT_NE(expected.find("u64 f-12"), std::string::npos) << expected;

    struct Case
    {
        const char* what;
        void (*change)(TestBank&);
    };
    const Case cases[] = {
        {"colh after lins", [](TestBank& b) { b.colhAfterLins = true; }},
        {"insh after lrgn", [](TestBank& b) { b.inshAfterLrgn = true; }},
        {"pool before instruments", [](TestBank& b) { b.poolBeforeInstruments = true; }},
        {"data before fmt", [](TestBank& b) { b.waves[0].dataBeforeFormat = true; }},
        {"all of them", [](TestBank& b) {
             b.colhAfterLins = b.inshAfterLrgn = b.poolBeforeInstruments = b.waves[0].dataBeforeFormat = true;
         }},
    };
    for (const Case& c : cases) {
        // Starts from a fresh bank each time, so changes do not add up from case to case.
        TestBank b = TestSmallBank();
        c.change(b);
        const auto read = Read(b.Build());
        ASSERT_TRUE(read) << c.what;
        EXPECT_EQ(Describe(*read), expected) << c.what;
    }
}

TEST(RiffDlsReader, FormatEdgeCases)
{
    {  // An "lart" whose first child is an INFO list still gives the articulation.
        TestBank b = TestSmallBank();
        // Without "art2" the bank counts as level 1, which the last check of this block confirms.
        b.instruments[0].regions[0].art2 = false;
        b.instruments[0].regions[0].infoBeforeArt = true;
        const auto c = Read(b.Build());
        ASSERT_TRUE(c);
        ASSERT_NE(c->instruments[0]->regions[0]->articulator, nullptr);
        EXPECT_EQ(c->instruments[0]->regions[0]->articulator->connectionCount, 2u);
        EXPECT_EQ(c->bankLevel, 1);
    }
    {  // "lar2" with "art2" marks bank level 2.
        const auto c = Read(TestSmallBank().Build());
        ASSERT_TRUE(c);
        EXPECT_EQ(c->bankLevel, 2);
        EXPECT_EQ(c->BuildInfo(1), 2);
    }
    {  // Fewer instrument lists than "colh" says: the rest stay empty.
        TestBank b = TestSmallBank();
        b.colhField = 3;
        const auto c = Read(b.Build());
        ASSERT_TRUE(c);
        ASSERT_EQ(c->instrumentCount, 3u);
        EXPECT_EQ(c->instruments[1]->regionCount, 0u);
        // The two instruments with no list behind them keep bank 0 and program 0, so a search for
        // program 0 finds the first of them, and the real instrument is still found as program 5.
        EXPECT_EQ(c->FindInstrument(false, 0, 0, 0), c->instruments[1]);
        EXPECT_EQ(c->FindInstrument(false, 0, 0, 5), c->instruments[0]);
    }
    {  // A stereo 16-bit wave loads as its left channel, half the samples.
        TestBank b = TestSmallBank();
        b.waves[0].channels = 2;
        // The ramp rises by 100 a sample and the left channel takes every second one, so the
        // frames read 0, 200, 400 and so on up to sample 62, which is 6200.
        b.waves[0].data = TestRamp16(64);  // 32 frames of (L, R)
        const auto c = Read(b.Build());
        ASSERT_TRUE(c);
        const DlsWaveClass* w = c->GetCueWave(0);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->length, 32u);
        EXPECT_EQ(w->format.channels, 1);
        const auto* s = static_cast<const int16_t*>(w->data);
        EXPECT_EQ(s[0], 0);
        EXPECT_EQ(s[1], 200);
        EXPECT_EQ(s[31], 6200);
    }
    {  // 16-bit data at an odd address is copied to an aligned buffer.
        TestBank b = TestSmallBank();
        b.waves[0].oddPadBefore = true;
        const std::vector<uint8_t> bytes = b.Build();
        // One spare byte in front moves the whole file to an odd address, whatever the allocator
        // returns.
        std::vector<uint8_t> shifted(bytes.size() + 1);
        std::memcpy(shifted.data() + 1, bytes.data(), bytes.size());
        const auto c = std::unique_ptr<DlsCollection>(
            LoadDlsCollection(nullptr, shifted.data() + 1, static_cast<uint32_t>(bytes.size())));
        ASSERT_TRUE(c);
        const DlsWaveClass* w = c->GetCueWave(0);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(w->data) & 1, 0u);
        // The ramp's fourth sample shows that the copy holds the right bytes as well as being
        // aligned.
        EXPECT_EQ(static_cast<const int16_t*>(w->data)[3], 300);
    }
    {  // A-law decodes to 16-bit samples, one per byte.
        TestBank b = TestSmallBank();
        b.waves[0].formatTag = 6;
        b.waves[0].bits = 8;
        // The four bytes cover the smallest and largest magnitudes in both signs: 8, -8, -32256
        // and 32256.
        b.waves[0].data = {0xD5, 0x55, 0x2A, 0xAA};
        const auto c = Read(b.Build());
        ASSERT_TRUE(c);
        const DlsWaveClass* w = c->GetCueWave(0);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->length, 4u);
        EXPECT_EQ(w->format.bitsPerSample, 16);
        const auto* s = static_cast<const int16_t*>(w->data);
        EXPECT_EQ(s[0], 8);
        EXPECT_EQ(s[1], -8);
        EXPECT_EQ(s[2], -32256);
        EXPECT_EQ(s[3], 32256);
    }
    {  // A cue that matches no wave leaves its regions silent.
        TestBank b = TestSmallBank();
        // The only wave starts at offset 0 of the pool, so a cue offset of 4 points at none.
        b.cueOverride = {4};
        const auto c = Read(b.Build());
        ASSERT_TRUE(c);
        EXPECT_EQ(c->GetCueWave(0), nullptr);
        DlsNoteData note;
        DlsNoteArticulationInfo a;
        // Resolving still succeeds, as a region covers the key. Callers must test waveFormat, not
        // just the result, before playing.
        EXPECT_EQ(c->instruments[0]->ResolveNote(60, 100, &note, 0, &a), 0);
        EXPECT_EQ(note.waveFormat, nullptr);
    }
    {  // No "wlnk": pool index 0. No "wsmp" anywhere: no record.
        TestBank b = TestSmallBank();
        b.instruments[0].regions[0].hasWlnk = false;
        b.instruments[0].regions[0].hasWsmp = false;
        const auto c = Read(b.Build());
        ASSERT_TRUE(c);
        EXPECT_EQ(c->instruments[0]->regions[0]->wave, c->GetCueWave(0));
        EXPECT_EQ(c->instruments[0]->regions[0]->waveSample, nullptr);
        DlsNoteData note;
        DlsNoteArticulationInfo a;
        ASSERT_EQ(c->instruments[0]->ResolveNote(60, 100, &note, 0, &a), 0);
        // With no record to take a gain from, the value stays absent and is not filled in as
        // unity.
        EXPECT_EQ(a.values[kDlsArtGain], kDlsValueAbsent);
    }
}

TEST(RiffDlsReader, OddSizedChunksArePadded)
{
    // An odd-sized unknown chunk before "colh": the next sibling is read from
    // the even position after the pad byte.
    TestRiff f;
    f.Begin("RIFF", "DLS ");
    f.Begin("junk");
    // Three bytes of data are followed by one pad byte that the chunk's size does not count. A
    // reader that missed it would look for "colh" one byte too early.
    f.Data().insert(f.Data().end(), {1, 2, 3});
    f.End();
    f.Begin("colh");
    f.U32(1);
    f.End();
    f.Begin("LIST", "lins");
    f.Begin("LIST", "ins ");
    f.Begin("insh");
    // The three fields are the region count, the bank and the program.
    f.U32(0);
    f.U32(0);
    f.U32(42);
    // The four ends close "insh", "ins ", "lins" and the RIFF in turn; each one has to match its
    // Begin for the sizes to come out right.
    f.End();
    f.End();
    f.End();
    f.End();
    const auto c = Read(f.Data());
    ASSERT_TRUE(c);
    ASSERT_EQ(c->instrumentCount, 1u);
    EXPECT_EQ(c->instruments[0]->program, 42u);
}

TEST(RiffDlsReader, DamagedWavesAndLoopsStaySafe)
{
    struct Case
    {
        const char* what;
        void (*change)(TestBank&);
        bool loads;
        uint32_t frames;     // of cue 0
        uint32_t loopCount;  // of the region's record
        uint32_t loopLength;
    };
    // The plain wave has 64 frames of 2 bytes and a loop at 10 of length 20. Read as 24-bit, its
    // 128 bytes hold 42 whole frames. A loop of 1000 is cut to 64 - 10 = 54, and one starting at
    // 64 has no frame left.
    const Case cases[] = {
        {"zero bits per sample", [](TestBank& b) { b.waves[0].bits = 0; }, true, 0, 0, 0},
        {"4 bits per sample", [](TestBank& b) { b.waves[0].bits = 4; }, true, 0, 0, 0},
        {"zero channels", [](TestBank& b) { b.waves[0].channels = 0; }, true, 0, 0, 0},
        {"24-bit stays unconverted", [](TestBank& b) { b.waves[0].bits = 24; }, true, 42, 1, 20},
        {"loop past the data is cut", [](TestBank& b) { b.instruments[0].regions[0].wsmp.loopLength = 1000; },
         true, 64, 1, 54},
        {"loop starting past the data is dropped",
         [](TestBank& b) { b.instruments[0].regions[0].wsmp.loopStart = 64; }, true, 64, 0, 0},
        {"loop of length 0 is dropped", [](TestBank& b) { b.instruments[0].regions[0].wsmp.loopLength = 0; }, true,
         64, 0, 0},
        {"forged loop count is capped by the records",
         [](TestBank& b) { b.instruments[0].regions[0].wsmp.loopCountField = 0xFFFFFF; }, true, 64, 1, 20},
        {"several loop records: the last one stays",
         [](TestBank& b) { b.instruments[0].regions[0].wsmp.loops = 3; }, true, 64, 3, 20},
        {"no data chunk", [](TestBank& b) { b.waves[0].data.clear(); }, true, 0, 0, 0},
    };
    for (const Case& c : cases) {
        TestBank b = TestSmallBank();
        c.change(b);
        const auto read = Read(b.Build());
        ASSERT_EQ(static_cast<bool>(read), c.loads) << c.what;
        if (!read)
            continue;
        // An unusable wave is still an entry, of length 0; only a cue that matches nothing gives
        // null.
        const DlsWaveClass* w = read->GetCueWave(0);
        ASSERT_NE(w, nullptr) << c.what;
        EXPECT_EQ(w->length, c.frames) << c.what;
        const DlsWaveSample* s = read->instruments[0]->regions[0]->waveSample;
        ASSERT_NE(s, nullptr) << c.what;
        // With no frames there is nothing to loop over, so the loop columns of those rows are not
        // compared.
        if (c.frames > 0) {
            EXPECT_EQ(s->loopCount, c.loopCount) << c.what;
            EXPECT_EQ(s->loopLength, c.loopLength) << c.what;
            if (s->loopCount) {
                EXPECT_LE(s->loopStart + s->loopLength, w->length) << c.what;
            }
        }
    }
}

TEST(RiffDlsReader, ForgedCountsAreCappedOrRefused)
{
    {  // colh far above the lists: capped, nothing huge allocated.
        TestBank b = TestSmallBank();
        b.colhField = 0xFFFFFFF0;
        const auto c = Read(b.Build());
        ASSERT_TRUE(c);
        // A loose ceiling: the exact cap is the reader's affair, as long as it follows the data
        // present and not the count claimed.
        EXPECT_LE(c->instrumentCount, 100u);
        EXPECT_EQ(c->instruments[0]->program, 5u);
    }
    {  // insh region count far above the lists: capped.
        TestBank b = TestSmallBank();
        b.instruments[0].regionCountField = 0x7FFFFFFF;
        const auto c = Read(b.Build());
        ASSERT_TRUE(c);
        EXPECT_LE(c->instruments[0]->regionCount, 100u);
    }
    {  // Articulation and cue counts larger than their chunks: capped to what is there.
        TestBank b = TestSmallBank();
        std::vector<uint8_t> bytes = b.Build();
        // The end is moved back by one to leave out the literal's closing zero, so exactly four
        // letters are searched for.
        const auto art = std::search(bytes.begin(), bytes.end(), std::begin("art2"), std::end("art2") - 1);
        ASSERT_NE(art, bytes.end());
        // The count lies 12 bytes in, after the chunk's name, its size and the header size field.
        // It is little-endian, so its fourth byte is the highest.
        const size_t countAt = static_cast<size_t>(art - bytes.begin()) + 12;
        bytes[countAt + 3] = 0x40;  // 2 becomes 0x40000002
        const auto ptbl = std::search(bytes.begin(), bytes.end(), std::begin("ptbl"), std::end("ptbl") - 1);
        // The cue count sits at the same offset in its chunk, so byte 15 is its top byte and 1
        // becomes 0x10000001.
        bytes[static_cast<size_t>(ptbl - bytes.begin()) + 15] = 0x10;
        const auto c = Read(bytes);
        ASSERT_TRUE(c);
        EXPECT_EQ(c->instruments[0]->regions[0]->articulator->connectionCount, 2u);
        EXPECT_EQ(c->cueCount, 1u);
    }
    {  // An articulation over the named limit is refused with a reason.
        TestBank b = TestSmallBank();
        // These connections are all really in the file, one more than the limit, so this is
        // refused outright and not capped as a false count is.
        b.instruments[0].regions[0].art.assign(kDlsMaxConnectionsPerArticulator + 1, TestConnection{0, 0, 3, 0, 0});
        const char* reason = nullptr;
        EXPECT_FALSE(Read(b.Build(), &reason));
        ASSERT_NE(reason, nullptr);
        EXPECT_STREQ(reason, "too many connections in an articulation");
    }
}

TEST(RiffDlsReader, TruncationsNeverReadPastTheData)
{
    const std::vector<uint8_t> bytes = TestSmallBank().Build();
    // Each truncation gets a block of its own size, so the sanitizers see any
    // read beyond it; the RIFF size then runs past the block and the load fails.
    for (size_t n = 0; n < bytes.size(); ++n) {
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<long>(n));
        const char* reason = nullptr;
        const auto c = std::unique_ptr<DlsCollection>(
            LoadDlsCollection(nullptr, cut.empty() ? nullptr : cut.data(), static_cast<uint32_t>(n), &reason));
        // Every length must fail, from no bytes at all to one byte short of the whole bank, and
        // each failure must give a reason.
        EXPECT_FALSE(c) << n;
        EXPECT_NE(reason, nullptr) << n;
    }
}

TEST(RiffDlsReader, FlippedBytesNeverCrash)
{
    const std::vector<uint8_t> bytes = TestSmallBank().Build();
    // A fixed seed makes each run damage the same bytes, so a failure can be repeated.
    uint32_t state = 12345;
    int loaded = 0;
    for (int round = 0; round < 3000; ++round) {
        std::vector<uint8_t> damaged = bytes;
        // One to four single-bit flips a round. The byte is picked from the generator's upper bits
        // and the bit from bits 4 to 6, as the lowest bits of such a generator repeat quickly.
        for (int flips = 0; flips < 1 + round % 4; ++flips) {
            state = state * 1664525u + 1013904223u;
            damaged[(state >> 8) % damaged.size()] ^= static_cast<uint8_t>(1u << ((state >> 4) & 7));
        }
        const auto c = Read(damaged);
        if (!c)
            continue;
        ++loaded;
        // Whatever loaded must resolve notes without reading past its waves.
        for (uint32_t i = 0; i < c->instrumentCount; ++i) {
            DlsNoteData note;
            DlsNoteArticulationInfo a;
            // Damage may leave a note that resolves without a wave, so each field is tested before
            // it is used.
            if (c->instruments[i]->ResolveNote(60, 100, &note, 63, &a) == 0 && note.waveFormat && note.sampleData &&
                note.lengthFrames > 0) {
                const uint32_t width = note.waveFormat->bitsPerSample == 16 ? 2 : 1;
                // Touches the wave's last byte; volatile keeps the read from being optimised away,
                // so that a sanitizer can see an overrun. Widths other than 16 bits count as one
                // byte.
                volatile uint8_t last = static_cast<const uint8_t*>(note.sampleData)[note.lengthFrames * width - 1];
                (void)last;
                if (note.waveSample && note.waveSample->loopCount) {
                    EXPECT_LE(note.waveSample->loopStart + note.waveSample->loopLength,
                              static_cast<uint32_t>(note.lengthFrames));
                }
            }
        }
    }
    // If every damaged bank were refused, the checks inside the loop would never have run.
    EXPECT_GT(loaded, 0);
}

TEST(RiffDlsReader, DeepNestingIsRefused)
{
    TestRiff f;
    f.Begin("RIFF", "DLS ");
    // Ten levels more than the limit, so the refusal comes from the depth check and not from
    // running out of lists.
    for (int i = 0; i < kRiffMaxDepth + 10; ++i)
        f.Begin("LIST", "lins");
    for (int i = 0; i < kRiffMaxDepth + 10; ++i)
        f.End();
    f.End();
    // The reader descends only into the lists it knows, so this loads empty;
    // the source on its own refuses the depth.
    const auto c = Read(f.Data());
    ASSERT_TRUE(c);
    RiffMemory source(f.Data().data(), static_cast<uint32_t>(f.Data().size()));
    int32_t result = kRiffOpened;
    int depth = 0;
    // Counts only the descents that succeed. The one past the limit must report damage, so a
    // walker stops with an error instead of taking it for the end of the lists.
    while ((result = source.Descend()) == kRiffOpened)
        ++depth;
    EXPECT_EQ(result, kRiffDamaged);
    EXPECT_EQ(depth, kRiffMaxDepth);
}

}  // namespace riff_dls_reader_test
