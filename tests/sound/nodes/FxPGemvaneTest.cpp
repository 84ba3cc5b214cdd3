// The composer node: block spans in pulses, the transport states, input
// pass-through, and that the MIDI it hands on is exactly what the composer
// produces when driven directly.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "base/KxContext.h"
#include "base/KxMemory.h"
#include "base/KxRandom.h"
#include "composer/core/ZnRandom.h"
#include "composer/core/ZnTime.h"
#include "composer/document/GemvaneParameterTable.h"
#include "composer/document/Gemvane_File.h"
#include "composer/runtime/Composer.h"
#include "composer/runtime/KxTempoSync.h"
#include "composer/runtime/Piece.h"
#include "composer/runtime/PlayingFile.h"
#include "composer/runtime/VoiceComposedNote.h"
#include "sound/VosContext.h"
#include "sound/modules/VosMomMidifileMetaGemvane.h"
#include "sound/modules/VosMomR.h"
#include "sound/modules/VosMomTypes.h"
#include "sound/nodes/FxPGemvane.h"
#include "tests/common/ComposerThreadsDocuments.h"

namespace fx_p_gemvane_test
{

namespace {

const char kSeedFolder[] = GEMVANE_SOURCE_DIR "/resources/archives/gemvane_seed/quenvar/brevlin/paks/KX_Gemvane_Seed/";

std::vector<char> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

uint32_t g_seedBase = 0;
// Builds on several threads seed generators of their own at once.
std::atomic<uint32_t> g_seedCount{0};
uint32_t CountedSeed(const void*)
{
    return g_seedBase + 2654435761u * ++g_seedCount;
}

void Seed(uint32_t seed)
{
    ZnEngineRandom();
    g_seedBase = seed;
    g_seedCount = 0;
    KxRandomSetSelfSeedHook(CountedSeed);
    ZnEngineRandom().SetSeed(seed);
    ZnValueChoiceSeed(seed);
}

// A steady document: fixed tempo and meter, given piece length in seconds.
std::string SteadyDocument(KxContext* app, const char* tempo, const char* length)
{
    Gemvane_File doc(app);
    Gemvane_File_ObjectInstance* piece = KxElementListGetAt(*doc.GetInstanceList(kZnObjectPiece), 0);
    const struct { int id; const char* text; } values[] = {
        {10, tempo}, {11, "0"}, {14, "4:4"}, {15, length}, {16, "0"}, {17, "0"}, {18, "0"}};
    for (const auto& v : values)
        piece->GetParameterInstanceById(v.id)->SetValue(v.text);
    int32_t size = 0;
    char* text = doc.GetShareText(&size);
    std::string out(text ? text : "", text ? static_cast<size_t>(size) : 0);
    KxFree(text);
    return out;
}

// Steady sixteenths: one fixed-pattern voice of sixteen 15-tick notes a 4/4 bar.
std::string SixteenthsDocument(KxContext* app, const char* tempo)
{
    Gemvane_File doc(app);
    Gemvane_File_ObjectInstance* piece = KxElementListGetAt(*doc.GetInstanceList(kZnObjectPiece), 0);
    const struct { int id; const char* text; } values[] = {
        {10, tempo}, {11, "0"}, {14, "4:4"}, {15, "600"}, {16, "0"}, {17, "0"}, {18, "0"}};
    for (const auto& v : values)
        piece->GetParameterInstanceById(v.id)->SetValue(v.text);
    std::string pattern = "<100 B";
    for (int i = 0; i < 16; ++i)
        pattern += " 15 1";
    pattern += ">";
    Gemvane_File_ObjectInstance* voice = doc.GetObjectOfType(kZnObjectVoice)->GetInstance(1);
    voice->GetParameterInstanceByName("Voice Type")->SetValue("Fixed Pattern");
    voice->GetParameterInstanceByName("Patterns")->SetValue(pattern.c_str());
    int32_t size = 0;
    char* text = doc.GetShareText(&size);
    std::string out(text ? text : "", text ? static_cast<size_t>(size) : 0);
    KxFree(text);
    return out;
}

// A document whose playing state takes long to build: many fixed-pattern
// voices of long patterns.
std::string LargeDocument(KxContext* app, int voiceCount, int patternNotes)
{
    Gemvane_File doc(app);
    Gemvane_File_ObjectInstance* piece = KxElementListGetAt(*doc.GetInstanceList(kZnObjectPiece), 0);
    piece->GetParameterInstanceByName("Tempo")->SetValue("60");
    piece->GetParameterInstanceByName("Piece Length")->SetValue("300");
    std::string pattern = "<100 B";
    for (int i = 0; i < patternNotes; ++i)
        pattern += i % 2 ? " 60 3" : " 60 1";
    pattern += ">";
    Gemvane_File_Object* voices = doc.GetObjectOfType(kZnObjectVoice);
    for (int i = 0; i < voiceCount; ++i)
    {
        Gemvane_File_ObjectInstance* voice = i == 0 ? voices->GetInstance(1) : voices->AddInstance("V", true, true);
        voice->GetParameterInstanceByName("Voice Type")->SetValue("Fixed Pattern");
        voice->GetParameterInstanceByName("Patterns")->SetValue(pattern.c_str());
    }
    int32_t size = 0;
    char* text = doc.GetShareText(&size);
    std::string out(text ? text : "", text ? static_cast<size_t>(size) : 0);
    KxFree(text);
    return out;
}

struct Event
{
    int32_t time;
    std::vector<uint8_t> bytes;
    bool operator==(const Event& o) const { return time == o.time && bytes == o.bytes; }
};

void PrintTo(const Event& e, std::ostream* out)
{
    *out << e.time << " ms:";
    for (uint8_t b : e.bytes)
        *out << ' ' << static_cast<int>(b);
}

std::vector<Event> Chain(const VosMomEvent* e)
{
    std::vector<Event> out;
    for (; e; e = e->next)
        out.push_back({e->time, std::vector<uint8_t>(e->Bytes(), e->Bytes() + e->length)});
    return out;
}

class ComposerNode : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sound.Init(&app));
        node = composer_threads::NewComposerNode(&app, &sound);
        ASSERT_NE(nullptr, node);
        format = {static_cast<int32_t>(sizeof(VosFxFormat)), 44100, 2, 1024, 2048, 8192};
        block.assign(2048, 0x1234);
        info.size = sizeof info;
    }
    void TearDown() override
    {
        if (node)
        {
            // A stopped block hands the last output back to the node.
            node->SetParameter(FxPGemvane::kParamStop, 0);
            node->Process(block.data(), &info);
            EXPECT_EQ(nullptr, info.outputEvents);
            node->Release();
        }
    }
    bool Load(const std::string& text) { return node->LoadDocument(text.data(), static_cast<int32_t>(text.size())); }
    void Play()
    {
        node->SetFormat(&format);
        node->SetParameter(FxPGemvane::kParamStart, 0);
    }
    std::vector<Event> Block()
    {
        std::fill(block.begin(), block.end(), 0x1234);
        node->Process(block.data(), &info);
        return Chain(info.outputEvents);
    }
    // The node takes a block's output back at the next block; the queue's own
    // heap frees what is left with the node.
    void Drop() {}
    bool BlockIsZero() const
    {
        for (int32_t s : block)
            if (s != 0)
                return false;
        return true;
    }

    KxContext app{"Gemvane", false};
    VosContext sound;
    FxPGemvane* node = nullptr;
    VosFxFormat format{};
    std::vector<int32_t> block;
    VosFxBlockInfo info{};
};

}  // namespace

// 44100 Hz, 1024 frames, 60 bpm (57600 pulses a minute), 960 pulses a beat.
TEST(ComposerNodeSpan, BlocksCoverWholePulsesFromTheTotalElapsedTime)
{
    const double blockMs = 1000.0 * 1024 / 44100;
    struct Case
    {
        const char* what;
        double elapsed;
        int64_t tpm;
        int64_t bar;
        FxPGemvane::BlockSpan expected;
    } cases[] = {
        {"first block 0..23 ms", 0, 57600, 240, {0, 22, 0, 0}},
        {"second block 23..46 ms", blockMs, 57600, 240, {22, 44, 1, 0}},
        {"third block 46..69 ms", 2 * blockMs, 57600, 240, {44, 66, 2, 0}},
        // Start at 4166 ms = pulse 3999 = tick 249: bar 240 ticks starts at pulse 3840.
        {"bar start of tick 249", 4166.7, 57600, 240, {3999, 4021, 249, 3840}},
        {"bar start of tick 250", 4167.7, 57600, 240, {4000, 4022, 250, 3840}},
        {"3/4 bar of 180 ticks", 4167.7, 57600, 180, {4000, 4022, 250, 2880}},
        // From the start at 120 bpm the same elapsed time is twice the pulses.
        {"120 bpm from the start", 2 * blockMs, 115200, 240, {88, 132, 5, 0}},
    };
    for (const Case& c : cases)
    {
        const FxPGemvane::BlockSpan s = FxPGemvane::SpanOfBlock(c.elapsed, blockMs, c.tpm, 960, c.bar);
        EXPECT_EQ(c.expected.start, s.start) << c.what;
        EXPECT_EQ(c.expected.end, s.end) << c.what;
        EXPECT_EQ(c.expected.tick, s.tick) << c.what;
        EXPECT_EQ(c.expected.barStart, s.barStart) << c.what;
    }
    // Consecutive blocks at one tempo join without gap or overlap over an hour.
    double elapsed = 0;
    int64_t previousEnd = 0;
    for (int i = 0; i < 155000; ++i, elapsed += blockMs)
    {
        const FxPGemvane::BlockSpan s = FxPGemvane::SpanOfBlock(elapsed, blockMs, 57600, 960, 240);
        ASSERT_EQ(previousEnd, s.start) << i;
        // 23.22 ms a block: 23 or 24 whole milliseconds, 22 to 24 pulses.
        ASSERT_GE(s.end - s.start, 22);
        ASSERT_LE(s.end - s.start, 24);
        previousEnd = s.end;
    }
}

// A tempo change moves the origin to the pulse reached, at the time it sounded.
TEST(ComposerNodeSpan, ATempoChangeGoesOnFromThePulseReached)
{
    const double blockMs = 1000.0 * 512 / 48000;
    // 120 bpm for 20 s: pulse 38400 at 20000 ms.
    const FxPGemvane::TempoOrigin start{0, 0, 115200};
    const FxPGemvane::BlockSpan before = FxPGemvane::SpanOfBlock(start, 19990, 10, 960, 240);
    ASSERT_EQ(38400, before.end);
    struct Case
    {
        const char* what;
        int64_t tpm;
        int64_t end;  // of the first block at the new tempo (10 ms of it)
    } cases[] = {
        {"120 to 180 bpm", 172800, 38400 + 28},
        {"120 to 90 bpm", 86400, 38400 + 14},
        {"unchanged", 115200, 38400 + 19},
    };
    for (const Case& c : cases)
    {
        const FxPGemvane::TempoOrigin origin = FxPGemvane::OriginAfterChange(start, before.end, c.tpm);
        EXPECT_DOUBLE_EQ(20000.0, origin.ms) << c.what;
        const FxPGemvane::BlockSpan next = FxPGemvane::SpanOfBlock(origin, 20000, blockMs, 960, 240);
        EXPECT_EQ(38400, next.start) << c.what;
        EXPECT_EQ(c.end, next.end) << c.what;
        EXPECT_EQ(38400, next.barStart) << c.what << ": bar 11 starts there";
        // Events keep their milliseconds across the change: pulse 38400 is 20 s.
        EXPECT_EQ(20000, FxPGemvane::MsOfPulse(origin, 38400)) << c.what;
    }
    // A pulse reached between whole milliseconds sounds at its own time.
    const FxPGemvane::TempoOrigin odd = FxPGemvane::OriginAfterChange(start, 38401, 86400);
    EXPECT_NEAR(20000.5208, odd.ms, 1e-3);
    EXPECT_EQ(20000, FxPGemvane::MsOfPulse(odd, 38401));
    EXPECT_EQ(20000 + 2, FxPGemvane::MsOfPulse(odd, 38401 + 3));
}

TEST_F(ComposerNode, StoppedAndFinishedBlocksAreSilentAndEmitNothing)
{
    ASSERT_TRUE(Load(SteadyDocument(&app, "60", "300")));
    node->SetFormat(&format);
    EXPECT_EQ(0, node->IsPlaying());
    EXPECT_TRUE(Block().empty());
    EXPECT_TRUE(BlockIsZero());

    node->SetParameter(FxPGemvane::kParamStart, 0);
    EXPECT_EQ(1, node->IsPlaying());
    for (int i = 0; i < 40; ++i)
        Block();
    Drop();
    // Start while playing does not restart: the time goes on.
    const double elapsed = node->GetElapsedMs();
    node->SetParameter(FxPGemvane::kParamStart, 0);
    node->SetParameter(FxPGemvane::kParamPosition, 0);
    EXPECT_DOUBLE_EQ(elapsed, node->GetElapsedMs());

    // The playing state goes idle: the node finishes.
    node->GetDocument()->StopPlaying(nullptr);
    EXPECT_TRUE(Block().empty());
    EXPECT_TRUE(BlockIsZero());
    EXPECT_EQ(1, node->IsEnded());
    EXPECT_EQ(0, node->IsPlaying());
    EXPECT_EQ(1, node->GetInfo(FxPGemvane::kInfoEnded));
    EXPECT_TRUE(Block().empty());

    // Start from finished plays again and clears ended; stop makes it silent.
    node->SetParameter(FxPGemvane::kParamStart, 0);
    EXPECT_EQ(0, node->IsEnded());
    EXPECT_EQ(1, node->IsPlaying());
    EXPECT_EQ(0, node->GetInfo(FxPGemvane::kInfoEnded));
    Block();
    Drop();
    node->SetParameter(FxPGemvane::kParamStop, 0);
    EXPECT_TRUE(Block().empty());
    EXPECT_TRUE(BlockIsZero());
}

// A stop made under a caller's hold of the sound lock (kStopFreeLater)
// silences at once and leaves the playing state to the next stop, which
// frees it; what comes between (nothing, a start, a load, the node's end)
// is neither lost nor freed twice.
TEST_F(ComposerNode, AStopThatLeavesTheFreeingSilencesAndTheNextStopFreesIt)
{
    enum class Between
    {
        kNothing,
        kStart,
        kLoad,
        kRelease,
    };
    struct Case
    {
        const char* what;
        Between between;
        bool playsAfter;  // playing once the next stop freed the state
    };
    const std::string first = SteadyDocument(&app, "120", "300");
    const std::string second = SteadyDocument(&app, "97", "300");
    for (const Case& c : {Case{"nothing", Between::kNothing, false}, Case{"a start", Between::kStart, true},
                          Case{"a load", Between::kLoad, false}, Case{"the node's end", Between::kRelease, false}})
    {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Load(first));
        Play();
        for (int i = 0; i < 20; ++i)
            Block();
        Gemvane_File* stopped = node->GetDocument();
        sound.Lock();
        node->SetParameter(FxPGemvane::kParamStop, FxPGemvane::kStopFreeLater);
        EXPECT_NE(nullptr, stopped->GetPlayingFile()) << "freed under the caller's hold";
        EXPECT_TRUE(Block().empty());
        EXPECT_TRUE(BlockIsZero());
        sound.Unlock();
        EXPECT_EQ(0, node->IsPlaying());
        switch (c.between)
        {
        case Between::kNothing:
            break;
        case Between::kStart:
            node->SetParameter(FxPGemvane::kParamStart, 0);
            EXPECT_TRUE(Block().empty()) << "the stopped state played again";
            break;
        case Between::kLoad:
            ASSERT_TRUE(Load(second));
            break;
        case Between::kRelease:
        {
            node->Release();
            node = new FxPGemvane(&app);
            VosFxInitRecord record{};
            record.size = sizeof record;
            record.context = &sound;
            ASSERT_TRUE(node->Init(&record));
            continue;
        }
        }
        node->SetParameter(FxPGemvane::kParamStop, 1);
        if (c.between != Between::kLoad)
        {
            EXPECT_EQ(stopped, node->GetDocument());
            EXPECT_EQ(c.playsAfter, node->GetDocument()->GetPlayingFile() != nullptr);
        }
        EXPECT_EQ(c.playsAfter ? 1 : 0, node->IsPlaying());
        bool sounded = false;
        for (int i = 0; i < 40; ++i)
            sounded = !Block().empty() || sounded;
        EXPECT_EQ(c.playsAfter, sounded);
        // Whatever was left, a start plays the node's document again.
        node->SetParameter(FxPGemvane::kParamStop, 0);
        Play();
        sounded = false;
        for (int i = 0; i < 40; ++i)
            sounded = !Block().empty() || sounded;
        EXPECT_TRUE(sounded);
        node->SetParameter(FxPGemvane::kParamStop, 0);
        Block();
    }
}

// The format builds an idle document's playing state outside the sound lock
// while starts, stops and blocks come from other threads: none of them may
// touch the document before the build ends, and a start last leaves the node
// playing the composer's notes.
TEST_F(ComposerNode, StartAndStopDuringTheFormatsBuildWaitForIt)
{
    const std::string large = LargeDocument(&app, 64, 512);
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE(round);
        ASSERT_TRUE(Load(large));
        std::atomic<bool> formatting{false}, built{false}, transportDone{false};
        std::thread render([&] {
            while (!transportDone)
            {
                node->Process(block.data(), &info);
                std::this_thread::yield();
            }
        });
        std::thread transport([&] {
            while (!formatting)
                std::this_thread::yield();
            // A stop first: the format finds the node idle, as before any start.
            do
            {
                node->SetParameter(FxPGemvane::kParamStop, 0);
                node->SetParameter(FxPGemvane::kParamStart, 0);
            } while (!built);
        });
        formatting = true;
        node->SetFormat(&format);
        built = true;
        transport.join();
        transportDone = true;
        render.join();

        EXPECT_EQ(1, node->IsPlaying());
        EXPECT_EQ(0, node->IsEnded());
        int notes = 0;
        for (int i = 0; i < 100 && notes == 0; ++i)
            for (const Event& e : Block())
                notes += (e.bytes[0] & 0xF0) == 0x90 && e.bytes[2] > 0;
        EXPECT_GT(notes, 0);
        node->SetParameter(FxPGemvane::kParamStop, 0);
    }
}

// Two format builds overlap, a load between them: each build keeps to its own
// mark and pending start, a load meanwhile leaves the document being built to
// its build, and the position polled meanwhile never reads it.
TEST_F(ComposerNode, OverlappingFormatBuildsWithALoadBetweenKeepToTheirOwnDocuments)
{
    const std::string large = LargeDocument(&app, 64, 512);
    const std::string small = SixteenthsDocument(&app, "120");
    for (int delayMs : {0, 2, 5, 10})
    {
        SCOPED_TRACE(delayMs);
        ASSERT_TRUE(Load(large));
        std::atomic<int> done{0};
        std::atomic<bool> firstBuilding{false}, secondLoaded{false};
        std::thread render([&] {
            while (done < 3)
            {
                node->Process(block.data(), &info);
                std::this_thread::yield();
            }
        });
        std::thread poll([&] {
            while (done < 3)
            {
                EXPECT_GE(node->GetInfo(FxPGemvane::kInfoPosition), 0);
                std::this_thread::yield();
            }
        });
        std::thread transport([&] {
            while (done < 3)
            {
                node->SetParameter(FxPGemvane::kParamStart, 0);
                std::this_thread::yield();
            }
        });
        std::thread first([&] {
            firstBuilding = true;
            node->SetFormat(&format);
            ++done;
        });
        std::thread second([&] {
            while (!firstBuilding)
                std::this_thread::yield();
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            EXPECT_TRUE(Load(large));
            secondLoaded = true;
            node->SetFormat(&format);
            ++done;
        });
        std::thread third([&] {
            while (!secondLoaded)
                std::this_thread::yield();
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            EXPECT_TRUE(Load(small));
            ++done;
        });
        first.join();
        second.join();
        third.join();
        transport.join();
        poll.join();
        render.join();

        // The document loaded last plays.
        node->SetParameter(FxPGemvane::kParamStop, 0);
        node->SetParameter(FxPGemvane::kParamStart, 0);
        EXPECT_EQ(1, node->IsPlaying());
        int notes = 0;
        for (int i = 0; i < 200 && notes == 0; ++i)
            for (const Event& e : Block())
                notes += (e.bytes[0] & 0xF0) == 0x90 && e.bytes[2] > 0;
        EXPECT_GT(notes, 0);
        node->SetParameter(FxPGemvane::kParamStop, 0);
    }
}

TEST_F(ComposerNode, PieceLengthComesFromTheDocumentThenTheComposer)
{
    ASSERT_TRUE(Load(SteadyDocument(&app, "60", "300")));
    EXPECT_EQ(300000, node->GetInfo(FxPGemvane::kInfoPieceLength));
    EXPECT_EQ(0, node->GetInfo(FxPGemvane::kInfoPosition));
    node->SetFormat(&format);
    Composer* composer = node->GetDocument()->GetPlayingFile()->GetComposer();
    ASSERT_NE(nullptr, composer);
    EXPECT_EQ(composer->GetPieceEndMs(), node->GetInfo(FxPGemvane::kInfoPieceLength));
    EXPECT_EQ(reinterpret_cast<intptr_t>(node), node->GetInfo(FxPGemvane::kInfoNode));
}

TEST_F(ComposerNode, UnreadableDocumentLeavesThePlayingOneAlone)
{
    ASSERT_TRUE(Load(SteadyDocument(&app, "60", "300")));
    Play();
    Block();
    Drop();
    Gemvane_File* before = node->GetDocument();
    const std::string damaged = "http://sylbrin.org/?sbn3 not base64 at all %%%";
    EXPECT_FALSE(node->LoadDocument(damaged.data(), static_cast<int32_t>(damaged.size())));
    EXPECT_FALSE(node->LoadDocument(nullptr, 10));
    EXPECT_EQ(before, node->GetDocument());
    EXPECT_EQ(1, node->IsPlaying());
}

TEST_F(ComposerNode, PitchBendAndSystemInputLeaveAtBlockStartAfterTheComposersEvents)
{
    ASSERT_TRUE(Load(SteadyDocument(&app, "60", "300")));
    Play();
    for (int i = 0; i < 10; ++i)
    {
        Block();
        Drop();
    }
    const FxPGemvane::BlockSpan span =
        FxPGemvane::SpanOfBlock(node->GetElapsedMs(), 1000.0 * 1024 / 44100, 57600, 960, 240);
    const int32_t startMs = static_cast<int32_t>(ZnPulsesToMs(span.start, 57600));

    VosMomEvent bend{}, clock{}, note{};
    bend.time = 0;
    bend.length = 3;
    bend.Bytes()[0] = 0xE0;
    bend.Bytes()[1] = 0x00;
    bend.Bytes()[2] = 0x50;
    clock.time = 1;
    clock.length = 1;
    clock.Bytes()[0] = 0xF8;
    note.time = 2;
    note.length = 3;
    note.Bytes()[0] = 0x90;
    note.Bytes()[1] = 60;
    note.Bytes()[2] = 100;
    bend.next = &clock;
    clock.next = &note;
    info.inputEvents = &bend;
    const std::vector<Event> out = Block();
    info.inputEvents = nullptr;
    ASSERT_GE(out.size(), 2u);
    const Event& last = out[out.size() - 1];
    const Event& beforeLast = out[out.size() - 2];
    EXPECT_EQ(0xE0, beforeLast.bytes[0]);
    EXPECT_EQ(0x50, beforeLast.bytes[2]);
    EXPECT_EQ(startMs, beforeLast.time);
    EXPECT_EQ(0xF8, last.bytes[0]);
    EXPECT_EQ(startMs, last.time);
    for (const Event& e : out)
        EXPECT_FALSE(e.bytes[0] == 0x90 && e.bytes[1] == 60 && e.bytes[2] == 100 && e.time == startMs)
            << "a note from the input is not passed through";
}

TEST_F(ComposerNode, EndedNotesLeaveTheTempoSyncBoard)
{
    KxTempoSync sync(&app);
    sync.Begin(false);
    ASSERT_TRUE(Load(SteadyDocument(&app, "60", "300")));
    Play();
    // A note of ticks 0..10 (the board counts in ticks, 16 pulses each).
    const VoiceComposedNote ended(0, 0, 0, 0, 60, 10, true, true, 100, nullptr);
    sync.PublishNote(ended, 1 << 30, 0);
    const size_t published = sync.GetBoard().size();
    ASSERT_GE(published, 1u);
    for (int i = 0; i < 20; ++i)
    {
        Block();
        Drop();
    }
    for (const VoiceComposedNote& n : sync.GetBoard())
        EXPECT_GT(n.End(), 10);
    EXPECT_GT(sync.GetTime(), 0);
    EXPECT_EQ(60, sync.GetTempo());
}

// The node's MIDI is what the composer gives when the same blocks are driven
// directly, through a tempo change halfway (the new tempo going on from the
// pulse reached).
namespace {

// Stamps each message with milliseconds at the tempo in force when it is emitted.
struct Reference
{
    Gemvane_File* doc;
    std::vector<Event> events;
    // Where the tempo in force took over: its pulse, the milliseconds of that pulse.
    int64_t originPulse = 0;
    double originMs = 0;
    int64_t tpm = 1;
};

void KeepReference(const uint8_t* bytes, void* arg, int64_t position)
{
    Reference* out = static_cast<Reference*>(arg);
    std::vector<uint8_t> message(bytes, bytes + VosMomMessageLength(bytes[0]));
    const int64_t pulses = (position < 0 ? 0 : position) - out->originPulse;
    const double ms = out->originMs + static_cast<double>(pulses * 60000) / static_cast<double>(out->tpm);
    out->events.push_back({static_cast<int32_t>(ms > 0 ? ms : 0), message});
}

// A tempo change as the piece makes it: beats and pulses per minute together.
void SetTempo(Gemvane_File* doc, double bpm)
{
    Piece* piece = doc->GetPlayingFile()->GetComposer()->GetPiece();
    piece->m_tempo = bpm;
    piece->m_tempoPerMinute = static_cast<int64_t>(bpm * static_cast<double>(doc->GetPulsesPerBeat()));
}

}  // namespace

TEST_F(ComposerNode, PublishedMidiEqualsTheComposersOwnOutputForEveryExample)
{
    const double blockMs = 1000.0 * 1024 / 44100;
    const int kBlocks = 1300;   // about 30 s
    const int kTempoBlock = 650;
    for (const char* name : {"ambient.gemvane", "fixedpattern.gemvane", "follows.gemvane", "repeatbar.gemvane",
                             "rhythmic.gemvane"})
    {
        SCOPED_TRACE(name);
        std::vector<char> bytes = ReadFile(std::string(kSeedFolder) + name);
        ASSERT_FALSE(bytes.empty());
        const auto length = static_cast<int32_t>(bytes.size());

        // Through the node.
        Seed(7);
        ASSERT_TRUE(node->LoadDocument(bytes.data(), length));
        Play();
        std::vector<Event> viaNode;
        for (int i = 0; i < kBlocks; ++i)
        {
            if (i == kTempoBlock)
                SetTempo(node->GetDocument(), 97.0);
            for (const Event& e : Block())
                viaNode.push_back(e);
            Drop();
        }
        node->SetParameter(FxPGemvane::kParamStop, 0);

        // Directly, with the blocks worked out here.
        Seed(7);
        bytes.push_back(0);
        Gemvane_File doc(&app, bytes.data(), length);
        ASSERT_EQ(0, doc.GetLoadResult());
        // As the node does: the format builds the playing state (from draws of
        // its own), the start builds it anew.
        {
            KxRandom draws;
            draws.SetSeed(FxPGemvane::kIdleBuildSeed);
            const ZnEngineRandomScope random(&draws);
            doc.StartPlaying(false);
        }
        doc.StartPlaying(false);
        KxMidiEventList events;
        Reference out{&doc, {}};
        out.tpm = doc.GetPlayingFile()->GetComposer()->GetTempoPerMinute();
        double elapsed = 0;
        int64_t reached = 0;
        for (int i = 0; i < kBlocks; ++i)
        {
            if (i == kTempoBlock)
                SetTempo(&doc, 97.0);
            PlayingFile* playing = doc.GetPlayingFile();
            if (!playing || playing->GetState() != PlayingFile::kPlaying)
                break;
            Composer* composer = playing->GetComposer();
            const int64_t tpm = composer->GetTempoPerMinute();
            if (tpm != out.tpm)
            {
                // The new tempo takes over at the pulse reached, when that pulse sounded.
                out.originMs += static_cast<double>(reached - out.originPulse) * 60000.0 / static_cast<double>(out.tpm);
                out.originPulse = reached;
                out.tpm = tpm;
            }
            const int64_t start = reached;
            const int64_t end = out.originPulse + static_cast<int64_t>(elapsed + blockMs - out.originMs) * tpm / 60000;
            const int64_t tick = start * 60 / 960;
            const int64_t bar = composer->GetPieceMeter().barLength;
            doc.RenderBlock(960 * ((tick / bar) * bar) / 60, start, end, KeepReference, &out, &events, 0, nullptr,
                            false, true, nullptr, false);
            reached = end;
            elapsed += blockMs;
        }
        doc.StopPlaying(nullptr);
        const std::vector<Event>& direct = out.events;
        ASSERT_GT(direct.size(), 20u);
        for (size_t i = 0; i < std::min(direct.size(), viaNode.size()); ++i)
            ASSERT_TRUE(direct[i] == viaNode[i]) << "event " << i << " at " << direct[i].time << " ms, node "
                                                 << viaNode[i].time << " ms";
        ASSERT_EQ(direct.size(), viaNode.size());
    }
}

// Steady sixteenths at 48 kHz in blocks of 512 while the tempo changes as a
// host changes it: no burst, no gap, every onset within a block of the grid
// of the beats the tempo gave, fractions of a bpm included.
namespace {

struct TempoRun
{
    const char* what;
    double from, to;
    double atSeconds;    // the change starts here
    double rampSeconds;  // 0: a step
    double seconds;      // played in all
};

double TempoAt(const TempoRun& run, double seconds)
{
    if (seconds < run.atSeconds)
        return run.from;
    if (run.rampSeconds <= 0 || seconds >= run.atSeconds + run.rampSeconds)
        return run.to;
    return run.from + (run.to - run.from) * (seconds - run.atSeconds) / run.rampSeconds;
}

}  // namespace

TEST_F(ComposerNode, ATempoChangeWhilePlayingGoesOnFromThePositionReached)
{
    const TempoRun runs[] = {
        {"120 to 180 at 20 s", 120, 180, 20, 0, 30},
        {"120 to 90 at 20 s", 120, 90, 20, 0, 30},
        {"a ramp 120 to 132 over 4 s", 120, 132, 20, 4, 30},
        {"121.7 throughout", 121.7, 121.7, 0, 0, 30},
    };
    format = {static_cast<int32_t>(sizeof(VosFxFormat)), 48000, 2, 512, 1024, 4096};
    block.assign(1024, 0);
    const double blockMs = 1000.0 * 512 / 48000;
    for (const TempoRun& run : runs)
    {
        SCOPED_TRACE(run.what);
        ASSERT_TRUE(Load(SixteenthsDocument(&app, "120")));
        Gemvane_File* doc = node->GetDocument();
        doc->SetHostTempo(run.from);
        Play();
        // The beats the tempo gave, block by block, and each note-on's time.
        std::vector<double> beatsAtBlock;
        std::vector<int32_t> onsets;
        int mostInABlock = 0;
        double beats = 0;
        const int blocks = static_cast<int>(run.seconds * 1000 / blockMs);
        for (int i = 0; i < blocks; ++i)
        {
            const double bpm = TempoAt(run, i * blockMs / 1000);
            if (bpm != doc->GetHostTempo())
            {
                // As the plug-in applies a host's tempo: before the block, under the sound lock.
                doc->SetHostTempo(bpm);
                VosSoundLockScoped lock(&sound);
                doc->GetPlayingFile()->GetComposer()->GetPiece()->RecomputeTempo();
            }
            beatsAtBlock.push_back(beats);
            beats += blockMs / 60000 * bpm;
            int inBlock = 0;
            for (const Event& e : Block())
                if ((e.bytes[0] & 0xF0) == 0x90 && e.bytes[2] > 0)
                {
                    onsets.push_back(e.time);
                    ++inBlock;
                }
            mostInABlock = std::max(mostInABlock, inBlock);
        }
        node->SetParameter(FxPGemvane::kParamStop, 0);
        const double fastest = std::max(run.from, run.to);
        const double slowest = std::min(run.from, run.to);
        EXPECT_LE(mostInABlock, static_cast<int>(std::ceil(blockMs / (15000 / fastest))) + 1);
        ASSERT_GT(onsets.size(), 100u);
        // Sixteenths the tempo gave, less the first one's wait for its bar.
        EXPECT_NEAR(static_cast<double>(onsets.size()), std::floor(beats * 4) + 1, 2.0);
        double longestGap = 0;
        double worstOffset = 0;
        for (size_t k = 0; k < onsets.size(); ++k)
        {
            if (k > 0)
                longestGap = std::max(longestGap, static_cast<double>(onsets[k] - onsets[k - 1]));
            // The onset's beat from the tempo of its block, and its distance to the grid in ms.
            const auto b = std::min(beatsAtBlock.size() - 1, static_cast<size_t>(onsets[k] / blockMs));
            const double bpm = TempoAt(run, static_cast<double>(b) * blockMs / 1000);
            const double beat = beatsAtBlock[b] + (onsets[k] - static_cast<double>(b) * blockMs) / 60000 * bpm;
            const double off = std::fabs(beat * 4 - std::round(beat * 4)) / 4 * 60000 / bpm;
            worstOffset = std::max(worstOffset, off);
        }
        EXPECT_LE(longestGap, 1.5 * 15000 / slowest);
        EXPECT_LE(worstOffset, blockMs);
        RecordProperty(std::string(run.what) + ": most in a block, longest gap ms, worst offset ms",
                       std::to_string(mostInABlock) + ", " + std::to_string(longestGap) + ", " +
                           std::to_string(worstOffset));
        std::printf("%s: at most %d note-ons a block, longest gap %.1f ms, worst offset from the grid %.2f ms\n",
                    run.what, mostInABlock, longestGap, worstOffset);
    }
}

// A plug-in host's clock, block by block: where following starts and where
// the host jumps (a new epoch), the piece enters its bar at the host's place
// in the host's bar, as a clip plays from its middle (a note whose start was
// passed is not played), whatever the host's bar and where its bars start,
// never waiting for a bar line; a note sounding at a jump ends there, once
// (its own end, composed in the part passed over, is not sent in that block
// too). A
// whole-bar note from each of the piece's 4/4 bars at 120 bpm; 44.1 kHz in
// blocks of 441 (10 ms), so that each jump falls on a block's start, as a
// host splits its call at a loop's end.
TEST_F(ComposerNode, ThePieceEntersTheHostsBarWhereItStartsAndJumps)
{
    struct Case
    {
        const char* what;
        double startBeat;          // the host's beat as the piece starts
        double barBeats, barStart;  // the host's bar (0: the piece's) and a bar line of it
        double jumpAtMs, jumpTo;    // the host jumps there (< 0: never)
        double loopFrom, loopTo;    // or loops (when loopTo > loopFrom)
        double firstAfter;          // the host beat of the first note-on after the start or jump
    };
    const Case cases[] = {
        {"started 1.5 beats into a host bar: its note passed, the next bar's", 1.5, 0, 0, -1, 0, 0, 0, 4.0},
        {"host bars of 3 beats from beat 1, started at 2: a beat into the piece's bar", 2.0, 3, 1, -1, 0, 0, 0, 5.0},
        {"from 5.8 s to beat 5.5: 1.5 beats into its bar", 0, 0, 0, 5800, 5.5, 0, 0, 8.0},
        {"from 4.2 s to beat 3.8: 3.8 beats into its bar, its next bar line at once", 0, 0, 0, 4200, 3.8, 0, 0, 4.0},
        {"host bars of 3 beats, from 5.8 s to beat 5.5: 2.5 beats into its bar", 0, 3, 0, 5800, 5.5, 0, 0, 7.0},
        {"a loop of half a beat from beat 8: its note every pass", 0, 0, 0, -1, 0, 8, 8.5, 8.0},
        {"a loop of a beat and a half from beat 7: its note at 8 every pass", 0, 0, 0, -1, 0, 7, 8.5, 8.0},
    };
    Gemvane_File builder(&app);
    Gemvane_File_ObjectInstance* piece = KxElementListGetAt(*builder.GetInstanceList(kZnObjectPiece), 0);
    for (const auto& v : {std::make_pair(10, "120"), std::make_pair(11, "0"), std::make_pair(14, "4:4"),
                          std::make_pair(15, "600"), std::make_pair(16, "0")})
        piece->GetParameterInstanceById(v.first)->SetValue(v.second);
    Gemvane_File_ObjectInstance* voice = builder.GetObjectOfType(kZnObjectVoice)->GetInstance(1);
    voice->GetParameterInstanceByName("Voice Type")->SetValue("Fixed Pattern");
    voice->GetParameterInstanceByName("Patterns")->SetValue("<100 B 240 1>");
    int32_t size = 0;
    char* text = builder.GetShareText(&size);
    const std::string bars(text, static_cast<size_t>(size));
    KxFree(text);

    format = {static_cast<int32_t>(sizeof(VosFxFormat)), 44100, 2, 441, 882, 3528};
    block.assign(882, 0x1234);
    const double blockMs = 10.0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Load(bars));
        Gemvane_File* doc = node->GetDocument();
        doc->SetHostTempo(120);
        Play();
        const bool looping = c.loopTo > c.loopFrom;
        // Where the host is, and how many times it jumped.
        auto hostBeat = [&c, looping](double ms, int* jumps) {
            double beat = c.jumpAtMs >= 0 && ms >= c.jumpAtMs ? c.jumpTo + (ms - c.jumpAtMs) / 500 : c.startBeat + ms / 500;
            *jumps = c.jumpAtMs >= 0 && ms >= c.jumpAtMs ? 1 : 0;
            if (looping && beat >= c.loopTo)
            {
                const double length = c.loopTo - c.loopFrom;
                *jumps = 1 + static_cast<int>((beat - c.loopTo) / length);
                beat = c.loopFrom + std::fmod(beat - c.loopTo, length);
            }
            return beat;
        };
        std::vector<double> after;  // host beats of the note-ons from the start or the first jump
        int sounding = 0, overlapping = 0, passes = 0, passesWithANote = 0, lastJumps = 0, endedAgain = 0;
        bool noteThisPass = false;
        double soundingAtJump = -1, endedAt = -1;
        for (int i = 0; i < static_cast<int>(20000 / blockMs); ++i)
        {
            const double ms = i * blockMs;
            int jumps = 0;
            const double beat = hostBeat(ms, &jumps);
            if (jumps != lastJumps)
            {
                ++passes;
                passesWithANote += noteThisPass;
                noteThisPass = false;
                if (lastJumps == 0)
                    soundingAtJump = sounding > 0 ? ms : -1;
                lastJumps = jumps;
            }
            Gemvane_File::HostClock clock;
            clock.valid = true;
            clock.ms = ms;
            clock.beats = beat - c.startBeat;  // as the plug-in gives it: from where the piece started
            clock.bpm = 120;
            clock.epoch = 1 + jumps;
            clock.barBeats = c.barBeats;
            clock.barOrigin = c.barStart - c.startBeat;
            {
                VosSoundLockScoped lock(&sound);
                doc->SetHostClock(clock);
            }
            bool ended[128] = {};
            for (const Event& e : Block())
            {
                const int kind = e.bytes[0] & 0xF0;
                if (kind == 0x90 && e.bytes[2] != 0)
                    ended[e.bytes[1] & 0x7F] = false;
                if (kind == 0x80 || (kind == 0x90 && e.bytes[2] == 0))
                {
                    endedAgain += ended[e.bytes[1] & 0x7F];
                    ended[e.bytes[1] & 0x7F] = true;
                    sounding = std::max(0, sounding - 1);
                    // In the block it comes in (a note-off for a time passed over sounds at its start).
                    if (soundingAtJump >= 0 && endedAt < 0)
                        endedAt = ms;
                }
                if (kind != 0x90 || e.bytes[2] == 0)
                    continue;
                overlapping += sounding > 0;
                ++sounding;
                noteThisPass = true;
                int at = 0;
                const double noteBeat = hostBeat(e.time, &at);
                if (at > 0 || (c.jumpAtMs < 0 && !looping))
                    after.push_back(noteBeat);
            }
        }
        node->SetParameter(FxPGemvane::kParamStop, 0);
        ASSERT_GE(after.size(), 3u);
        // Within the node's whole milliseconds of the host's place.
        EXPECT_NEAR(after[0], c.firstAfter, 0.002);
        for (size_t k = 1; k < after.size(); ++k)
            EXPECT_NEAR(looping ? after[k] : after[k] - after[k - 1], looping ? c.firstAfter : 4.0, 0.002) << k;
        if (looping)
            EXPECT_GE(passesWithANote + 1, passes) << "a pass without its note";
        if (soundingAtJump >= 0)
            EXPECT_EQ(endedAt, soundingAtJump) << "the note sounding at the jump ends in its block";
        EXPECT_EQ(overlapping, 0) << "a note started while its pitch still sounded";
        EXPECT_EQ(endedAgain, 0) << "a note ended twice in one block";
        std::printf("%s: note-ons from host beat %.3f, %d passes\n", c.what, after[0], passes);
    }
}

TEST_F(ComposerNode, DocumentHooksLoadAndReportPlaying)
{
    FxPGemvaneRegister();
    const std::string text = SteadyDocument(&app, "60", "300");
    EXPECT_EQ(0, VosComposerNodeLoad(node, text.data(), static_cast<int32_t>(text.size()), 0));
    EXPECT_EQ(0, VosComposerNodeIsPlaying(node));
    Play();
    EXPECT_EQ(1, VosComposerNodeIsPlaying(node));
    EXPECT_NE(0, VosComposerNodeLoad(node, "garbage", 7, 0));
    VosRegisterComposerNode(nullptr);
}

// A start, a format change of a playing node, a load with a start and a stop
// with a start, made while another thread renders the node (alone, and with a
// second one playing beside it): the node plays the same events at the same
// times as when nothing renders meanwhile, and the playing state each
// replaces is freed off the render without its lock (the render goes on
// meanwhile).
namespace {

enum class Operation
{
    kStart,
    kFormatWhilePlaying,
    kLoadAndStartWhilePlaying,
    kStopAndStartWhilePlaying,
};

// A recording playing state calls back as it is freed: from where, and
// whether the render went on meanwhile.
struct FreedState
{
    std::atomic<int> calls{0};
    std::atomic<bool> renderWentOn{false};
    std::thread::id thread;
    const std::atomic<long>* rendered = nullptr;  // set while a render thread runs
};

void OnStateFreed(void* data, const uint8_t*, size_t)
{
    auto* freed = static_cast<FreedState*>(data);
    freed->thread = std::this_thread::get_id();
    if (freed->rendered)
    {
        // Bounded: a render kept out by a lock held here never gets two blocks.
        const long at = freed->rendered->load();
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (freed->rendered->load() < at + 2 && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        freed->renderWentOn = freed->rendered->load() >= at + 2;
    }
    ++freed->calls;
}

struct RenderedBlock
{
    double elapsedBefore, elapsedAfter;
    std::vector<Event> events;
};

}  // namespace

// Steady sixteenths whose velocities never change: the pitch is drawn as the
// playing state is built, nothing as it plays.
std::string SixteenthsDrawnOnceDocument(KxContext* app, const char* tempo)
{
    const std::string text = SixteenthsDocument(app, tempo);
    std::vector<char> bytes(text.begin(), text.end());
    bytes.push_back(0);
    Gemvane_File doc(app, bytes.data(), static_cast<int32_t>(text.size()));
    Gemvane_File_ObjectInstance* voice = doc.GetObjectOfType(kZnObjectVoice)->GetInstance(1);
    for (const char* name : {"Velocity Range", "Velocity Change", "Velocity Change Range"})
        voice->GetParameterInstanceByName(name)->SetValue("0-100%=0");
    int32_t size = 0;
    char* out = doc.GetShareText(&size);
    std::string result(out ? out : "", out ? static_cast<size_t>(size) : 0);
    KxFree(out);
    return result;
}

// The events' times and kinds (not their keys and velocities, which come from
// draws a render beside them shares).
std::vector<std::pair<int32_t, uint8_t>> Rhythm(const std::vector<Event>& events)
{
    std::vector<std::pair<int32_t, uint8_t>> out;
    for (const Event& e : events)
        out.emplace_back(e.time, e.bytes.empty() ? 0 : e.bytes[0]);
    return out;
}

TEST_F(ComposerNode, BuildsAndLoadsWhileAnotherThreadRendersPlayTheSameEventsAndFreeOffTheRender)
{
    const std::string first = SixteenthsDrawnOnceDocument(&app, "120");
    const std::string second = SixteenthsDrawnOnceDocument(&app, "97");
    const std::vector<char> ambient = ReadFile(std::string(kSeedFolder) + "ambient.gemvane");
    ASSERT_FALSE(ambient.empty());
    const double playMs = 3000;  // after the operation
    struct Case
    {
        const char* what;
        Operation operation;
    };
    for (const Case& c : {Case{"start", Operation::kStart},
                          Case{"format while playing", Operation::kFormatWhilePlaying},
                          Case{"load and start while playing", Operation::kLoadAndStartWhilePlaying},
                          Case{"stop and start while playing", Operation::kStopAndStartWhilePlaying}})
    {
        SCOPED_TRACE(c.what);
        FreedState freed;
        const auto setUp = [&] {
            Seed(7);
            EXPECT_TRUE(Load(first));
            node->GetDocument()->SetMidiRecording(true, OnStateFreed, &freed);
            node->SetFormat(&format);
            if (c.operation != Operation::kStart)
            {
                node->SetParameter(FxPGemvane::kParamStart, 0);
                for (int i = 0; i < 30; ++i)
                    Block();
            }
        };
        const auto operate = [&] {
            switch (c.operation)
            {
            case Operation::kStart:
                node->SetParameter(FxPGemvane::kParamStart, 0);
                break;
            case Operation::kFormatWhilePlaying:
                node->SetFormat(&format);
                break;
            case Operation::kLoadAndStartWhilePlaying:
                EXPECT_TRUE(Load(second));
                node->SetFormat(&format);
                node->SetParameter(FxPGemvane::kParamStart, 0);
                break;
            case Operation::kStopAndStartWhilePlaying:
                node->SetParameter(FxPGemvane::kParamStop, 0);
                node->SetParameter(FxPGemvane::kParamStart, 0);
                break;
            }
        };

        // Nothing renders during the operation: the same blocks of the
        // previous document played first (they may draw), then the operation.
        const auto playAlone = [&](size_t blocksBefore) {
            setUp();
            for (size_t i = 0; i < blocksBefore; ++i)
                Block();
            operate();
            std::vector<Event> alone;
            while (node->GetElapsedMs() < playMs)
                for (const Event& e : Block())
                    alone.push_back(e);
            node->SetParameter(FxPGemvane::kParamStop, 0);
            Block();
            return alone;
        };

        // A render thread plays the node meanwhile, alone and with another
        // beside it drawing from the same generator.
        for (const bool withBeside : {false, true})
        {
        SCOPED_TRACE(withBeside ? "beside another" : "alone on the render");
        setUp();
        FxPGemvane* beside = new FxPGemvane(&app);
        VosFxInitRecord record{};
        record.size = sizeof record;
        record.context = &sound;
        ASSERT_TRUE(beside->Init(&record));
        if (withBeside)
        {
            ASSERT_TRUE(beside->LoadDocument(ambient.data(), static_cast<int32_t>(ambient.size())));
            beside->SetFormat(&format);
            beside->SetParameter(FxPGemvane::kParamStart, 0);
        }
        std::atomic<long> rendered{0};
        std::atomic<bool> operated{false};
        std::vector<RenderedBlock> blocks;
        std::thread render([&] {
            std::vector<int32_t> samples(2048), besideSamples(2048);
            VosFxBlockInfo besideInfo{};
            besideInfo.size = sizeof besideInfo;
            for (;;)
            {
                sound.Lock();
                RenderedBlock b{node->GetElapsedMs(), 0, {}};
                node->Process(samples.data(), &info);
                b.elapsedAfter = node->GetElapsedMs();
                b.events = Chain(info.outputEvents);
                beside->Process(besideSamples.data(), &besideInfo);
                const bool done = operated && node->GetElapsedMs() >= playMs;
                sound.Unlock();
                blocks.push_back(std::move(b));
                ++rendered;
                if (done)
                    break;
                std::this_thread::yield();
            }
            sound.Lock();
            beside->SetParameter(FxPGemvane::kParamStop, 0);
            beside->Process(besideSamples.data(), &besideInfo);
            sound.Unlock();
        });
        while (rendered < 3)
            std::this_thread::yield();
        freed.calls = 0;
        freed.rendered = &rendered;
        operate();
        operated = true;
        render.join();
        freed.rendered = nullptr;
        beside->Release();

        // What plays from the start the operation made: the blocks from the
        // last one that began at 0 ms (those before it were silent or the
        // previous document's).
        size_t from = 0;
        for (size_t i = 0; i < blocks.size(); ++i)
            if (blocks[i].elapsedBefore == 0)
                from = i;
        std::vector<Event> rendering;
        for (size_t i = from; i < blocks.size(); ++i)
            rendering.insert(rendering.end(), blocks[i].events.begin(), blocks[i].events.end());
        size_t playedBefore = 0;
        for (size_t i = 0; i < from; ++i)
            playedBefore += blocks[i].elapsedAfter != blocks[i].elapsedBefore;
        const std::vector<Event> alone = playAlone(playedBefore);
        ASSERT_GT(alone.size(), 20u);
        // Beside a render that draws, the build's draws may differ; the times not.
        if (withBeside)
            EXPECT_EQ(Rhythm(alone), Rhythm(rendering));
        else
            EXPECT_EQ(alone, rendering);
        // The state the operation replaced was freed by it, the render going on.
        EXPECT_GE(freed.calls.load(), 1);
        EXPECT_EQ(std::this_thread::get_id(), freed.thread);
        EXPECT_TRUE(freed.renderWentOn);
        node->SetParameter(FxPGemvane::kParamStop, 0);
        Block();
        }
    }
}

// The editor's and the mixer's settings on a playing node: note feedback, the
// live scale rule and its block, root, pitch offset, and what the node
// publishes for other documents to harmonise with.
namespace {

struct Played
{
    std::vector<int32_t> keys;  // note-on keys outside the drum channel
    int feedbackCalls = 0;
    int feedbackNotes = 0;
};

class FeedbackCounter : public NoteEventFeedbackListener
{
public:
    void OnNoteEventFeedback(TKxElementList<NoteEventFeedback>* notes) override
    {
        ++calls;
        TKxElementListIterator<NoteEventFeedback> it(*notes);
        while (NoteEventFeedback* n = it.Next())
            if (n->sounding)
                pitches.push_back(n->pitch);
    }
    int calls = 0;
    std::vector<int32_t> pitches;
};

std::vector<int32_t> PitchClasses(const std::vector<int32_t>& keys)
{
    std::vector<int32_t> classes;
    for (int32_t k : keys)
        if (std::find(classes.begin(), classes.end(), k % 12) == classes.end())
            classes.push_back(k % 12);
    std::sort(classes.begin(), classes.end());
    return classes;
}

double Mean(const std::vector<int32_t>& keys)
{
    double sum = 0;
    for (int32_t k : keys)
        sum += k;
    return keys.empty() ? 0 : sum / static_cast<double>(keys.size());
}

}  // namespace

class ComposerNodeSettings : public ComposerNode
{
protected:
    // 20 s of the ambient example from seed 7, with `settings` made after the load.
    template <class Settings>
    Played Run(Settings settings, FeedbackCounter* listener = nullptr)
    {
        const std::vector<char> bytes = ReadFile(std::string(kSeedFolder) + "ambient.gemvane");
        Played out;
        Seed(7);
        if (!node->LoadDocument(bytes.data(), static_cast<int32_t>(bytes.size())))
            return out;
        node->SetNoteFeedbackObserver(listener);
        settings(node);
        Play();
        for (int i = 0; i < 860; ++i)
            for (const Event& e : Block())
                if ((e.bytes[0] & 0xF0) == 0x90 && (e.bytes[0] & 0x0F) != 9 && e.bytes[2] > 0)
                    out.keys.push_back(e.bytes[1]);
        node->SetParameter(FxPGemvane::kParamStop, 0);
        Block();
        node->SetNoteFeedbackObserver(nullptr);
        return out;
    }
};

TEST_F(ComposerNodeSettings, NoteFeedbackReportsEachPlayingBlocksNotes)
{
    FeedbackCounter listener;
    const Played played = Run([](FxPGemvane*) {}, &listener);
    ASSERT_GT(played.keys.size(), 10u);
    EXPECT_EQ(860, listener.calls) << "once a playing block";
    for (int32_t key : played.keys)
        ASSERT_NE(listener.pitches.end(), std::find(listener.pitches.begin(), listener.pitches.end(), key)) << key;

    // Without a listener nothing is reported.
    FeedbackCounter unused;
    Run([](FxPGemvane*) {});
    EXPECT_EQ(0, unused.calls);
}

TEST_F(ComposerNodeSettings, LiveScaleRuleRootAndPitchOffsetShapeThePitches)
{
    const Played free = Run([](FxPGemvane*) {});
    ASSERT_GT(free.keys.size(), 10u);
    ASSERT_GT(PitchClasses(free.keys).size(), 1u);

    // A live scale of the root alone: every note is the root.
    const Played rootOnly = Run([](FxPGemvane* n) { n->SetLiveScaleRule(true, "1"); });
    ASSERT_GT(rootOnly.keys.size(), 10u);
    const std::vector<int32_t> root = PitchClasses(rootOnly.keys);
    ASSERT_EQ(1u, root.size());

    // The mixer's root choice moves that root.
    const Played moved = Run([](FxPGemvane* n) {
        n->SetLiveScaleRule(true, "1");
        n->SetRoot(3);
    });
    EXPECT_EQ(std::vector<int32_t>{(root[0] + 3) % 12}, PitchClasses(moved.keys));

    // A document that ignores the live scale rule keeps its own scales.
    const Played ignoring = Run([](FxPGemvane* n) {
        n->IgnoreLiveScaleRule();
        n->SetLiveScaleRule(true, "1");
    });
    EXPECT_GT(PitchClasses(ignoring.keys).size(), 1u);

    // The pitch offset raises the voices' ranges by an octave.
    const Played higher = Run([](FxPGemvane* n) { n->SetPitchOffset(12); });
    ASSERT_GT(higher.keys.size(), 10u);
    EXPECT_NEAR(Mean(free.keys) + 12, Mean(higher.keys), 4.0);
}

TEST_F(ComposerNodeSettings, WhatOthersHarmoniseWithIsPublishedAtTheMixPosition)
{
    struct Case
    {
        const char* name;
        bool othersHarmonise;
        int64_t mixPosition;
        bool published;
    };
    const Case cases[] = {
        {"published", true, 0, true},
        {"kept to itself", false, 0, false},
        {"at a later mix position", true, 1000000, true},
    };
    const std::vector<char> bytes = ReadFile(std::string(kSeedFolder) + "ambient.gemvane");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        KxTempoSync sync(&app);
        sync.Begin(false);
        Seed(7);
        ASSERT_TRUE(node->LoadDocument(bytes.data(), static_cast<int32_t>(bytes.size())));
        node->SetOthersHarmonizeWithMe(c.othersHarmonise);
        node->SetHarmonizeWithOthers(true);
        node->SetMixPosition(c.mixPosition);
        Play();
        int64_t earliest = INT64_MAX;
        size_t most = 0;
        for (int i = 0; i < 860; ++i)
        {
            Block();
            most = std::max(most, sync.GetBoard().size());
            for (const VoiceComposedNote& note : sync.GetBoard())
                earliest = std::min<int64_t>(earliest, note.time);
        }
        node->SetParameter(FxPGemvane::kParamStop, 0);
        Block();
        EXPECT_EQ(c.published, most > 0);
        if (c.published && c.mixPosition > 0)
        {
            EXPECT_GE(earliest, c.mixPosition);
        }
    }
}

}  // namespace fx_p_gemvane_test
