// The plug-in processor driven as the host drives it: a fake play head and
// host MIDI, the real engine playing a seed document through the host-driven
// device, and a stand-in editor window (tests/common/PluginTestEditor.h).
#include "plugin/Gemvane_JuceFilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/KxAudioDeviceList.h"
#include "base/KxMemory.h"
#include "composer/document/Gemvane_File.h"
#include "plugin/GemvanePluginLimits.h"
#include "plugin/KxDeviceAudio_Juce_Plugin.h"
#include "tests/common/AllocationCounter.h"
#include "tests/common/PluginTestEditor.h"

namespace {

// How a host reports its song position while its transport runs on.
enum class Reports
{
    kMoving,  // where it is
    kNone,    // nothing (the flag unset)
    kStays,   // its start value throughout
    kHuge,    // 1e18, a double that no longer advances
    kEvery,   // where it was at the last of every `every` calls
};

struct FakePlayHead : juce::AudioPlayHead
{
    juce::AudioPlayHead::PositionInfo info;
    bool present = true;
    Reports reports = Reports::kMoving;
    int every = 1;
    bool tempoFlag = true;  // false: the position without its tempo
    int64_t calls = 0;
    double start = 0.0, refreshed = 0.0;
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (!present)
            return {};
        return info;
    }
    void Set(double bpm, double ppq, bool playing)
    {
        if (calls == 0)
            start = ppq;
        if (calls++ % every == 0)
            refreshed = ppq;
        info.setBpm(tempoFlag ? juce::Optional<double>(bpm) : juce::nullopt);
        switch (reports)
        {
        case Reports::kMoving: info.setPpqPosition(ppq); break;
        case Reports::kNone: info.setPpqPosition(juce::nullopt); break;
        case Reports::kStays: info.setPpqPosition(start); break;
        case Reports::kHuge: info.setPpqPosition(1e18 + ppq); break;
        case Reports::kEvery: info.setPpqPosition(refreshed); break;
        }
        info.setIsPlaying(playing);
    }
};

std::vector<uint8_t> SeedDocument(const char* name)
{
    return ReadPluginTestFile(std::string(GEMVANE_SOURCE_DIR) +
                              "/resources/archives/gemvane_seed/quenvar/brevlin/paks/KX_Gemvane_Seed/" + name);
}

// A processor with the stand-in editor, prepared at `rate`, its engine and window made.
struct Host
{
    TestPluginEditorFactory factory;
    std::unique_ptr<Gemvane_JuceFilter> processor;
    FakePlayHead head;
    TestPluginWindow* window = nullptr;
    double ppq = 0.0;
    double bpm = 120.0;
    bool playing = true;
    int blockSize = 512;
    double rate = 44100.0;
    juce::AudioBuffer<float> scratch{2, 8192};

    explicit Host(double hostRate = 44100.0, bool withFactory = true, int hostBlock = 512)
        : blockSize(hostBlock), rate(hostRate)
    {
        GemvaneSetPluginEditorFactory(withFactory ? &factory : nullptr);
        processor.reset(Gemvane_JuceFilter::Create());
        processor->setPlayHead(&head);
        processor->setRateAndBufferSizeDetails(rate, blockSize);
        processor->prepareToPlay(rate, blockSize);
        processor->CreateEngine();
        window = factory.lastWindow;
        if (window && processor->GetWindow() != window)
            window = nullptr;
        GemvaneSetPluginEditorFactory(nullptr);
    }
    ~Host() { processor.reset(); }

    // One host block; the position moves on by the block's beats when the transport runs.
    void Block(juce::MidiBuffer& midi, juce::AudioBuffer<float>* audio = nullptr, int frames = 0)
    {
        if (frames == 0)
            frames = blockSize;
        // A view of the scratch channels: no allocation in the host's own part of the block.
        juce::AudioBuffer<float> own(scratch.getArrayOfWritePointers(), 2, frames);
        own.clear();
        juce::AudioBuffer<float>& buffer = audio ? *audio : own;
        head.Set(bpm, ppq, playing);
        processor->processBlock(buffer, midi);
        if (playing)
            ppq += frames / rate * bpm / 60.0;
    }
    void Block()
    {
        juce::MidiBuffer midi;
        Block(midi);
    }
    void Sync() { processor->RunMessageThreadWork(); }
};

int CountNoteOns(const juce::MidiBuffer& midi, std::vector<int>* positions = nullptr)
{
    int count = 0;
    for (const auto m : midi)
        if (m.numBytes == 3 && (m.data[0] & 0xF0) == 0x90 && m.data[2] > 0)
        {
            ++count;
            if (positions)
                positions->push_back(m.samplePosition);
        }
    return count;
}

}  // namespace

TEST(GemvaneJuceFilter, ABlockAdvancesThePositionByTheHostTempo)
{
    struct Case
    {
        double rate;
        int frames;
        double bpm;
        double ticks;
    };
    const Case cases[] = {
        {44100.0, 441, 120.0, 19.2},  // 10 ms at two beats a second, 960 ticks a beat
        {48000.0, 480, 60.0, 9.6},
        {44100.0, 4410, 90.0, 144.0},
    };
    for (const Case& c : cases)
    {
        Host host(c.rate);
        host.playing = false;
        host.bpm = c.bpm;
        host.ppq = 0.0;
        juce::MidiBuffer midi;
        host.Block(midi, nullptr, c.frames);
        EXPECT_NEAR(host.processor->GetTickPosition(), c.ticks, 1e-9) << c.rate << " " << c.frames;
    }
}

TEST(GemvaneJuceFilter, WithoutAPlayHeadTheTransportCountsAsStoppedAndTicksRunOnAt120)
{
    Host host;
    host.window->Open(SeedDocument("rhythmic.gemvane"));
    host.Sync();
    host.Block();
    ASSERT_TRUE(host.processor->IsPlaying());
    host.processor->setPlayHead(nullptr);
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> audio(2, 441);
    const double before = host.processor->GetTickPosition();
    host.processor->processBlock(audio, midi);
    EXPECT_FALSE(host.processor->IsPlaying());
    EXPECT_NEAR(host.processor->GetTickPosition() - before, 19.2, 1e-9);
    EXPECT_FALSE(host.processor->GetHostPosition().isPlaying);
    EXPECT_EQ(host.processor->GetHostPosition().bpm, 120.0);
}

TEST(GemvaneJuceFilter, TheSamePositionTwiceCountsOneChange)
{
    Host host;
    host.playing = false;  // a stopped host repeats its position
    host.ppq = 4.0;
    host.Block();
    host.Block();
    EXPECT_EQ(host.processor->GetPositionChangeCount(), 1);
    host.ppq = 8.0;
    host.Block();
    EXPECT_EQ(host.processor->GetPositionChangeCount(), 2);
}

TEST(GemvaneJuceFilter, HostTempoSetsThePieceTempoAndTheDisplay)
{
    Host host;
    TestPluginEditor* editor = host.window->Open(SeedDocument("ambient.gemvane"));
    host.Sync();
    host.Block();
    host.Sync();
    EXPECT_EQ(host.window->tempoDisplay, 120);
    host.bpm = 121.7;
    host.Block();
    host.Sync();
    EXPECT_EQ(editor->adaptor->tempo, 121.7);
    EXPECT_EQ(host.window->tempoDisplay, 121);
    Gemvane_File_ObjectInstance* piece = editor->adaptor->GetDocument()->GetObjectOfType(6)->GetInstance(1);
    ASSERT_TRUE(piece->GetParameterInstanceById(10));
    EXPECT_STREQ(piece->GetParameterInstanceById(10)->GetValueText(), "121");
    EXPECT_STREQ(piece->GetParameterInstanceById(11)->GetValueText(), "0");
    EXPECT_EQ(editor->adaptor->GetDocument()->GetHostTempo(), 121.7) << "the piece's own tempo gives way";

    // Tempos no host should send: bounded, never an undefined conversion.
    struct Case
    {
        double bpm;
        double held;      // the document's host tempo (0: none, its own)
        int32_t display;
    };
    for (const Case& c : {Case{1e12, kGemvaneMaxHostTempo, kGemvaneMaxHostTempo}, Case{-5.0, 0, 60},
                          Case{std::nan(""), 0, 0}, Case{0.5, 0, 0}, Case{80.0, 80, 80}, Case{90.25, 90.25, 90}})
    {
        host.bpm = c.bpm;
        host.Block();
        host.Sync();
        EXPECT_EQ(editor->adaptor->GetDocument()->GetHostTempo(), c.held) << c.bpm;
        EXPECT_EQ(host.window->tempoDisplay, c.display) << c.bpm;
    }
}

// Steady sixteenths while the host's tempo changes with its position running
// on: the piece goes on from where it is, on the host's sixteenth grid.
namespace {

struct HostTempoRun
{
    const char* what;
    double from, to;
    double atSeconds;
    double rampSeconds;  // 0: a step
};

double HostTempoAt(const HostTempoRun& run, double seconds)
{
    if (seconds < run.atSeconds)
        return run.from;
    if (run.rampSeconds <= 0 || seconds >= run.atSeconds + run.rampSeconds)
        return run.to;
    return run.from + (run.to - run.from) * (seconds - run.atSeconds) / run.rampSeconds;
}

// One fixed-pattern voice of sixteen 15-tick notes a 4/4 bar, in share text.
std::vector<uint8_t> SixteenthsDocument(KxContext* app)
{
    Gemvane_File doc(app);
    Gemvane_File_ObjectInstance* piece = doc.GetObjectOfType(6)->GetInstance(1);
    const struct { int id; const char* text; } values[] = {
        {10, "120"}, {11, "0"}, {14, "4:4"}, {15, "600"}, {16, "0"}, {17, "0"}, {18, "0"}};
    for (const auto& v : values)
        piece->GetParameterInstanceById(v.id)->SetValue(v.text);
    std::string pattern = "<100 B";
    for (int i = 0; i < 16; ++i)
        pattern += " 15 1";
    pattern += ">";
    Gemvane_File_ObjectInstance* voice = doc.GetObjectOfType(7)->GetInstance(1);
    voice->GetParameterInstanceByName("Voice Type")->SetValue("Fixed Pattern");
    voice->GetParameterInstanceByName("Patterns")->SetValue(pattern.c_str());
    int32_t size = 0;
    char* text = doc.GetShareText(&size);
    std::vector<uint8_t> out(text, text + (text ? size : 0));
    KxFree(text);
    return out;
}

}  // namespace

TEST(GemvaneJuceFilter, AHostTempoChangeGoesOnFromThePositionReachedOnTheHostsGrid)
{
    const HostTempoRun runs[] = {
        {"120 to 180 at 20 s", 120, 180, 20, 0},
        {"120 to 90 at 20 s", 120, 90, 20, 0},
        {"a ramp 120 to 132 over 4 s", 120, 132, 20, 4},
        {"121.7 throughout", 121.7, 121.7, 0, 0},
    };
    for (const HostTempoRun& run : runs)
    {
        SCOPED_TRACE(run.what);
        Host host(48000.0);
        TestPluginEditor* editor = host.window->Open(SixteenthsDocument(host.processor->GetAppContext()));
        ASSERT_NE(editor->adaptor->GetDocument(), nullptr);
        editor->adaptor->tellsFrames = true;
        host.Sync();
        const double blockMs = 1000.0 * host.blockSize / host.rate;
        const int blocks = static_cast<int>(30000 / blockMs);
        int mostInABlock = 0;
        double longestGapMs = 0, worstOffsetMs = 0;
        double lastOnsetMs = -1;
        int onsets = 0;
        for (int i = 0; i < blocks; ++i)
        {
            host.bpm = HostTempoAt(run, i * blockMs / 1000);
            const double ppq = host.ppq;
            juce::MidiBuffer midi;
            host.Block(midi);
            std::vector<int> positions;
            const int inBlock = CountNoteOns(midi, &positions);
            mostInABlock = std::max(mostInABlock, inBlock);
            for (int p : positions)
            {
                const double ms = (i * host.blockSize + p) * 1000.0 / host.rate;
                if (lastOnsetMs >= 0)
                    longestGapMs = std::max(longestGapMs, ms - lastOnsetMs);
                lastOnsetMs = ms;
                ++onsets;
                // The host's beat at the onset, and its distance to the host's sixteenths in ms.
                const double beat = ppq + p / host.rate * host.bpm / 60.0;
                const double off = std::fabs(beat * 4 - std::round(beat * 4)) / 4 * 60000.0 / host.bpm;
                worstOffsetMs = std::max(worstOffsetMs, off);
            }
        }
        const double fastest = std::max(run.from, run.to), slowest = std::min(run.from, run.to);
        const double intervalFrames = 15.0 / fastest * host.rate;
        EXPECT_LE(mostInABlock, static_cast<int>(std::ceil(host.blockSize / intervalFrames)) + 1);
        EXPECT_LE(longestGapMs, 1.5 * 15000.0 / slowest);
        EXPECT_LE(worstOffsetMs, blockMs);
        // Every sixteenth the host passed, give or take the first one's start.
        EXPECT_NEAR(onsets, std::floor(host.ppq * 4), 2.0);
        std::printf("%s: at most %d note-ons a block, longest gap %.1f ms, worst offset from the host's grid %.2f ms, "
                    "%d onsets for %.2f host sixteenths\n",
                    run.what, mostInABlock, longestGapMs, worstOffsetMs, onsets, host.ppq * 4);
    }
}

// Steady sixteenths whatever the host says of its position: none, one that
// stays, one too large to advance, one refreshed every few calls. Each plays
// the notes of a host whose position moves, on the host's sixteenths; before,
// all but the moving one stopped after a note, and a position refreshed every
// 4 to 16 calls put notes up to 60 ms off.
namespace {

struct SixteenthsRun
{
    int onsets = 0;
    double worstOffsetMs = 0, longestGapMs = 0;
};

SixteenthsRun PlaySixteenths(Reports reports, int every, double rate, int block, const HostTempoRun& tempo,
                             double seconds, int stallMs = 0)
{
    Host host(rate, true, block);
    host.head.reports = reports;
    host.head.every = every;
    TestPluginEditor* editor = host.window->Open(SixteenthsDocument(host.processor->GetAppContext()));
    editor->adaptor->tellsFrames = true;
    editor->adaptor->stallMs = stallMs;
    host.Sync();
    SixteenthsRun run;
    double lastMs = -1;
    const int blocks = static_cast<int>(seconds * rate / block);
    for (int i = 0; i < blocks; ++i)
    {
        host.bpm = HostTempoAt(tempo, i * static_cast<double>(block) / rate);
        const double ppq = host.ppq;
        juce::MidiBuffer midi;
        host.Block(midi);
        std::vector<int> positions;
        CountNoteOns(midi, &positions);
        for (int p : positions)
        {
            const double ms = (static_cast<double>(i) * block + p) * 1000.0 / rate;
            if (lastMs >= 0)
                run.longestGapMs = std::max(run.longestGapMs, ms - lastMs);
            lastMs = ms;
            ++run.onsets;
            const double beat = ppq + p / rate * host.bpm / 60.0;
            run.worstOffsetMs = std::max(run.worstOffsetMs,
                                         std::fabs(beat * 4 - std::round(beat * 4)) / 4 * 60000.0 / host.bpm);
        }
    }
    return run;
}

}  // namespace

TEST(GemvaneJuceFilter, EveryWayAHostReportsItsPositionPlaysTheNotesOfAMovingOne)
{
    struct Kind
    {
        const char* what;
        Reports reports;
        int every;
        double rate;
        int block;
    };
    const Kind kinds[] = {
        {"no position", Reports::kNone, 1, 48000.0, 512},
        {"a position that stays", Reports::kStays, 1, 48000.0, 512},
        {"a position of 1e18", Reports::kHuge, 1, 48000.0, 512},
        {"refreshed every 4 calls of 512", Reports::kEvery, 4, 48000.0, 512},
        {"refreshed every 8 calls of 512", Reports::kEvery, 8, 48000.0, 512},
        {"refreshed every 16 calls of 256 at 44.1 kHz", Reports::kEvery, 16, 44100.0, 256},
    };
    const HostTempoRun tempos[] = {
        {"120 bpm", 120, 120, 0, 0},
        {"120 to 180 bpm at 8 s", 120, 180, 8, 0},
        {"a ramp 120 to 90 over 4 s", 120, 90, 8, 4},
    };
    const double seconds = 20;
    for (const HostTempoRun& tempo : tempos)
    {
        const SixteenthsRun moving = PlaySixteenths(Reports::kMoving, 1, 48000.0, 512, tempo, seconds);
        ASSERT_GT(moving.onsets, 100) << tempo.what;
        for (const Kind& k : kinds)
        {
            SCOPED_TRACE(std::string(k.what) + ", " + tempo.what);
            const SixteenthsRun run = PlaySixteenths(k.reports, k.every, k.rate, k.block, tempo, seconds);
            EXPECT_NEAR(run.onsets, moving.onsets, 1);
            EXPECT_LE(run.worstOffsetMs, 11.0);
            EXPECT_LE(run.longestGapMs, 1.5 * 15000.0 / std::min(tempo.from, tempo.to));
            std::printf("%s, %s: %d note-ons (moving %d), worst %.1f ms off the host's sixteenths, longest gap %.0f ms\n",
                        k.what, tempo.what, run.onsets, moving.onsets, run.worstOffsetMs, run.longestGapMs);
        }
    }
}

// A block the host's thread spent long in (a busy machine, an offline render
// slower than real time) costs the piece no time: the host's time is its
// sample count. Before, the render's slowness by the wall clock bought silent
// blocks after it, and every later note came that much behind the host (off
// its sixteenths where it gives no position to be placed back on).
TEST(GemvaneJuceFilter, ABlockTheHostsThreadSpentLongInPutsNoLaterNoteBehind)
{
    const HostTempoRun steady{"120 bpm", 120, 120, 0, 0};
    const struct
    {
        const char* what;
        Reports reports;
    } hosts[] = {{"no position", Reports::kNone}, {"a position that stays", Reports::kStays},
                 {"a moving position", Reports::kMoving}};
    for (const auto& h : hosts)
    {
        SCOPED_TRACE(h.what);
        const SixteenthsRun run = PlaySixteenths(h.reports, 1, 48000.0, 512, steady, 5, 60);
        EXPECT_GE(run.onsets, 39);
        EXPECT_LE(run.worstOffsetMs, 11.0);
        // The stalled block's notes sound in it: no gap beyond the grid's.
        EXPECT_LE(run.longestGapMs, 1.5 * 125.0);
    }
}

// A note-per-bar document lands its bars on the host's: a transport started
// into a bar, a document started while the host plays (as a late-opened one
// is), a locate and loops. Before, each kept the piece's own bar from where it
// started; and a start into a bar without the tempo flag sounded the piece's
// bar start at the transport's start, off the host's bars. Every note-on after
// that is within 11 ms of a host bar line, and no note starts while the last
// one of its pitch still sounds.
TEST(GemvaneJuceFilter, ThePiecesBarsLandOnTheHostsBars)
{
    struct Case
    {
        const char* what;
        double startPpq;
        Reports reports;
        double restartAtSeconds;  // a play request (a document opened late), or < 0
        double locateAtSeconds;   // to locateTo, or < 0
        double locateTo;
        double loopFrom, loopTo;  // a loop when loopTo > loopFrom
        int every = 8;            // calls a position refresh lasts (Reports::kEvery)
        bool tempoFlag = true;
    };
    const Case cases[] = {
        {"started 1.5 beats into a bar", 1.5, Reports::kMoving, -1, -1, 0, 0, 0},
        {"started 1.5 beats into a bar, the position staying", 1.5, Reports::kStays, -1, -1, 0, 0, 0},
        {"started 1.5 beats before the song, a pre-roll", -1.5, Reports::kMoving, -1, -1, 0, 0, 0},
        {"a document opened at 4.65 s", 0, Reports::kMoving, 4.65, -1, 0, 0, 0},
        {"a document opened at 4.65 s, refreshed every 8 calls", 0, Reports::kEvery, 4.65, -1, 0, 0, 0},
        {"a locate from 5.8 s to beat 5.5", 0, Reports::kMoving, -1, 5.8, 5.5, 0, 0},
        {"a locate from 9.1 s to beat 2.9", 0, Reports::kMoving, -1, 9.1, 2.9, 0, 0},
        {"a 4-bar loop", 0, Reports::kMoving, -1, -1, 0, 0, 16},
        {"a loop from 1.5 to 15.5", 0, Reports::kMoving, -1, -1, 0, 1.5, 15.5},
        {"started 1.5 beats into a bar without the tempo flag", 1.5, Reports::kMoving, -1, -1, 0, 0, 0, 8, false},
        {"started 2.5 beats into a bar without the tempo flag, refreshed every 4 calls", 2.5, Reports::kEvery, -1, -1,
         0, 0, 0, 4, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Host host(48000.0);
        host.head.reports = c.reports;
        host.head.every = c.every;
        host.head.tempoFlag = c.tempoFlag;
        host.ppq = c.startPpq;
        TestPluginEditor* editor =
            host.window->Open(ReadPluginTestFile(std::string(GEMVANE_SOURCE_DIR) + "/tests/plugin/data/one_pitch.json"));
        editor->adaptor->tellsFrames = true;
        host.Sync();
        const double blockMs = 1000.0 * host.blockSize / host.rate;
        int onsets = 0, sounding = 0, overlapping = 0, barLines = 0;
        double worstMs = 0;
        for (int i = 0; i < static_cast<int>(40000 / blockMs); ++i)
        {
            const double seconds = i * blockMs / 1000;
            if (c.restartAtSeconds >= 0 && std::fabs(seconds - c.restartAtSeconds) < blockMs / 2000)
                host.window->request = Gemvane_JuceFilter::kRequestPlay;
            if (c.locateAtSeconds >= 0 && std::fabs(seconds - c.locateAtSeconds) < blockMs / 2000)
                host.ppq = c.locateTo;
            if (c.loopTo > c.loopFrom && host.ppq >= c.loopTo)
                host.ppq -= c.loopTo - c.loopFrom;
            const double ppq = host.ppq;
            juce::MidiBuffer midi;
            host.Block(midi);
            // The host's bar lines this block passes: each is due a note.
            barLines += static_cast<int>(std::ceil(host.ppq / 4 - 1e-9) - std::ceil(ppq / 4 - 1e-9));
            for (const auto m : midi)
            {
                const int kind = m.data[0] & 0xF0;
                if (kind == 0xB0 && m.data[1] == 123)
                    sounding = 0;  // all notes off (a restart)
                if (kind == 0x80 || (kind == 0x90 && m.data[2] == 0))
                    sounding = std::max(0, sounding - 1);
                if (kind != 0x90 || m.data[2] == 0)
                    continue;
                overlapping += sounding > 0;
                ++sounding;
                ++onsets;
                const double beat = ppq + m.samplePosition / host.rate * host.bpm / 60.0;
                const double bars = beat / 4;
                worstMs = std::max(worstMs, std::fabs(bars - std::round(bars)) * 4 * 60000.0 / host.bpm);
            }
        }
        // Every bar line the host passed but the first (the piece may enter on the next).
        EXPECT_GE(onsets, barLines - 1);
        EXPECT_LE(worstMs, 11.0);
        EXPECT_EQ(overlapping, 0) << "a note started while its pitch still sounded";
        std::printf("%s: %d note-ons for %d host bar lines, the worst %.1f ms off a host bar line\n", c.what, onsets,
                    barLines, worstMs);
    }
}

// A resume after a suspend, a restart of the document (a state applied, a
// piece's end) and a stop request while the host plays: the block's
// all-notes-off comes before the first note it starts at the same frame.
// Before, it was placed after the document's MIDI, so a sixteenth on the
// block's first frame (3.0 s at 48 kHz: blocks of 480, 500, 960 and 1000)
// was struck and ended at one instant.
TEST(GemvaneJuceFilter, NoNoteIsEndedAtTheInstantItStarts)
{
    enum class Way { kSuspend, kRestart, kStopRequest };
    std::string sixteenths = "\"<100 B";
    for (int i = 0; i < 16; ++i)
        sixteenths += " 15 1";
    sixteenths += ">\"";
    std::vector<uint8_t> document =
        ReadPluginTestFile(std::string(GEMVANE_SOURCE_DIR) + "/tests/plugin/data/one_pitch.json");
    std::string text(document.begin(), document.end());
    const std::string one = "\"<100 B 240 1>\"";
    ASSERT_NE(text.find(one), std::string::npos);
    text.replace(text.find(one), one.size(), sixteenths);
    document.assign(text.begin(), text.end());

    for (const Way way : {Way::kSuspend, Way::kRestart, Way::kStopRequest})
        for (const int block : {480, 500, 960, 1000, 1024})
        {
            const char* name = way == Way::kSuspend ? "suspend" : way == Way::kRestart ? "restart" : "stop request";
            SCOPED_TRACE(std::string(name) + ", blocks of " + std::to_string(block));
            Host host(48000.0, true, block);
            host.window->Open(document)->adaptor->tellsFrames = true;
            host.Sync();
            const int64_t at = 3 * 48000;  // the first block from 3.0 s on
            int64_t frame = 0;
            int cut = 0, onsetsAtTheTurn = 0;
            bool turned = false;
            while (frame < 5 * 48000)
            {
                if (!turned && frame >= at)
                {
                    turned = true;
                    if (way == Way::kSuspend)
                    {
                        host.processor->releaseResources();
                        host.processor->prepareToPlay(host.rate, block);
                    }
                    else
                        host.window->request =
                            way == Way::kRestart ? Gemvane_JuceFilter::kRequestPlay : Gemvane_JuceFilter::kRequestStop;
                }
                juce::MidiBuffer midi;
                host.Block(midi);
                // A note-on followed in the block by what ends it at the same frame.
                int struck[16][128];
                for (auto& row : struck)
                    std::fill(std::begin(row), std::end(row), -1);
                for (const auto m : midi)
                {
                    const int kind = m.data[0] & 0xF0, channel = m.data[0] & 0x0F, key = m.data[1] & 0x7F;
                    if (kind == 0x90 && m.data[2] > 0)
                    {
                        struck[channel][key] = m.samplePosition;
                        onsetsAtTheTurn += turned && frame - block < at && m.samplePosition == 0;
                    }
                    else if (kind == 0x80 || kind == 0x90)
                        cut += struck[channel][key] == m.samplePosition;
                    else if (kind == 0xB0 && (m.data[1] == 123 || m.data[1] == 120))
                        for (int k = 0; k < 128; ++k)
                            cut += struck[channel][k] == m.samplePosition;
                }
                frame += block;
            }
            EXPECT_EQ(cut, 0) << "notes ended at the instant they start";
            if (at % block == 0)
                EXPECT_EQ(onsetsAtTheTurn, 1) << "the sixteenth on the turn's first frame";
        }
}

// The stand-in adaptor tells no frame: its notes sit where their engine block starts.
TEST(GemvaneJuceFilter, OutputToTheHostPutsNotesAtTheirEngineBlockAndAStopAddsAllNotesOffAtTheLastSample)
{
    Host host;
    TestPluginEditor* editor = host.window->Open(SeedDocument("rhythmic.gemvane"));
    host.Sync();
    int notes = 0;
    for (int i = 0; i < 400 && notes == 0; ++i)
    {
        juce::MidiBuffer midi;
        host.Block(midi);
        std::vector<int> positions;
        notes += CountNoteOns(midi, &positions);
        for (int p : positions)
            EXPECT_EQ(p, 0);
    }
    EXPECT_GT(notes, 0);
    EXPECT_EQ(host.processor->GetOutputMode(), Gemvane_JuceFilter::kOutputPipeline);
    EXPECT_EQ(editor->adaptor->lastObserver, host.processor.get());

    host.playing = false;
    juce::MidiBuffer midi;
    host.Block(midi);
    int offs = 0;
    for (const auto m : midi)
    {
        EXPECT_EQ(m.samplePosition, host.blockSize - 1);
        if ((m.data[0] & 0xF0) == 0xB0 && (m.data[1] == 123 || m.data[1] == 120 || m.data[1] == 121) && m.data[2] == 0)
            ++offs;
    }
    EXPECT_EQ(offs, 48);
    EXPECT_FALSE(host.processor->GetDevice()->IsOpen());
    host.Sync();
    ASSERT_EQ(host.window->stopped.size(), 1u);
    EXPECT_EQ(host.window->stopped[0], editor->Handle());
}

TEST(GemvaneJuceFilter, OutputNoneKeepsTheHostMidiAndAddsNoStopMessages)
{
    Host host;
    TestPluginEditor* editor = host.window->Open(SeedDocument("rhythmic.gemvane"));
    editor->output = "None";
    host.Sync();
    for (int i = 0; i < 200; ++i)
    {
        juce::MidiBuffer midi;
        const uint8_t cc[3] = {0xB3, 7, 100};
        midi.addEvent(cc, 3, 17);
        host.Block(midi);
        ASSERT_EQ(midi.getNumEvents(), 1);
        EXPECT_EQ((*midi.begin()).samplePosition, 17);
    }
    EXPECT_EQ(host.processor->GetOutputMode(), Gemvane_JuceFilter::kOutputNone);
    // Observed all the same, so that a later choice of the pipeline needs no restart.
    EXPECT_EQ(editor->adaptor->lastObserver, host.processor.get());
    host.playing = false;
    juce::MidiBuffer midi;
    host.Block(midi);
    EXPECT_EQ(midi.getNumEvents(), 0);
}

TEST(GemvaneJuceFilter, AnOutputChosenWhileTheDocumentPlaysTakesEffectAtOnce)
{
    Host host;
    TestPluginEditor* editor = host.window->Open(SeedDocument("rhythmic.gemvane"));
    editor->output = "None";
    host.Sync();
    // Blocks until `until` holds, at most about 12 s of host time; the note-ons seen.
    auto run = [&host](int blocks, int* noteOns, int* notesOff) {
        for (int i = 0; i < blocks; ++i)
        {
            juce::MidiBuffer midi;
            host.Block(midi);
            *noteOns += CountNoteOns(midi);
            for (const auto m : midi)
                *notesOff += m.numBytes == 3 && (m.data[0] & 0xF0) == 0xB0 && m.data[1] == 123 && m.samplePosition == 0;
        }
    };
    int noteOns = 0, notesOff = 0;
    run(400, &noteOns, &notesOff);
    ASSERT_EQ(noteOns, 0) << "\"None\": the internal synthesizer only";

    editor->output = "Sequencer MIDI pipeline";
    host.Sync();
    run(400, &noteOns, &notesOff);
    EXPECT_GT(noteOns, 0) << "the host gets the notes without a restart of its transport";
    EXPECT_EQ(editor->adaptor->plays, 1);

    editor->output = "None";
    host.Sync();
    noteOns = 0;
    run(400, &noteOns, &notesOff);
    EXPECT_EQ(noteOns, 0);
    EXPECT_EQ(notesOff, 16) << "the notes the host holds end where its MIDI stops";
    EXPECT_EQ(editor->adaptor->plays, 1);
    EXPECT_EQ(host.processor->GetOutputMode(), Gemvane_JuceFilter::kOutputNone);
}

TEST(GemvaneJuceFilter, AListeningDocumentTakesNotesWhileOtherMessagesPassAtTheirPositions)
{
    Host host;
    TestPluginEditor* editor = host.window->Open(SeedDocument("ambient.gemvane"));
    editor->listen = true;
    editor->output = "None";  // only the host's own messages come back
    host.Sync();
    host.Block();
    ASSERT_EQ(host.processor->GetInputMode(), 1);

    juce::MidiBuffer midi;
    const uint8_t on[3] = {0x90, 60, 100}, off[3] = {0x80, 60, 0}, cc[3] = {0xB0, 1, 64}, otherChannel[3] = {0x95, 62, 90};
    midi.addEvent(on, 3, 10);
    midi.addEvent(cc, 3, 20);
    midi.addEvent(off, 3, 30);
    midi.addEvent(otherChannel, 3, 40);  // no voice listens on channel 6
    host.Block(midi);
    std::vector<std::pair<int, int>> kept;  // (position, status)
    for (const auto m : midi)
        kept.push_back({m.samplePosition, m.data[0]});
    const std::vector<std::pair<int, int>> expected = {{20, 0xB0}, {40, 0x95}};
    EXPECT_EQ(kept, expected);
    EXPECT_EQ(editor->adaptor->GetDocument()->GetMidiInputQueue().GetCount(), 2);
}

TEST(GemvaneJuceFilter, NotListeningPassesTheHostMidiUntouched)
{
    Host host;
    host.window->Open(SeedDocument("ambient.gemvane"))->output = "None";
    host.Sync();
    host.Block();
    juce::MidiBuffer midi;
    const uint8_t on[3] = {0x90, 60, 100};
    midi.addEvent(on, 3, 12);
    host.Block(midi);
    ASSERT_EQ(midi.getNumEvents(), 1);
    EXPECT_EQ((*midi.begin()).samplePosition, 12);
}

TEST(GemvaneJuceFilter, AStopRequestWhileTheHostPlaysRestartsTheDocumentInThatBlock)
{
    Host host;
    TestPluginEditor* editor = host.window->Open(SeedDocument("ambient.gemvane"));
    host.Sync();
    host.Block();
    EXPECT_EQ(editor->adaptor->plays, 1);
    for (int32_t request : {Gemvane_JuceFilter::kRequestStop, Gemvane_JuceFilter::kRequestPlay})
    {
        const int plays = editor->adaptor->plays, stops = editor->adaptor->stops;
        host.window->request = request;
        host.Block();
        EXPECT_EQ(editor->adaptor->stops, stops + 1) << request;
        EXPECT_EQ(editor->adaptor->plays, plays + 1) << request;
        EXPECT_TRUE(host.processor->IsPlaying());
        EXPECT_TRUE(host.processor->GetDevice()->IsOpen());
    }
}

TEST(GemvaneJuceFilter, ADocumentOpenedWhileTheHostPlaysWaitsForTheNextTransportStart)
{
    Host host;
    host.Sync();
    host.Block();
    EXPECT_TRUE(host.processor->IsPlaying());  // the transport runs, nothing to play
    EXPECT_FALSE(host.processor->GetDevice()->IsOpen());
    EXPECT_EQ(host.processor->GetCurrentAdaptor(), nullptr);

    TestPluginEditor* editor = host.window->Open(SeedDocument("ambient.gemvane"));
    host.Sync();
    host.Block();
    EXPECT_EQ(editor->adaptor->plays, 0);
    host.playing = false;
    host.Block();
    host.playing = true;
    host.Block();
    EXPECT_EQ(editor->adaptor->plays, 1);
    host.Sync();
    ASSERT_EQ(host.window->started.size(), 1u);
    EXPECT_EQ(host.window->current, editor->Handle());
}

TEST(GemvaneJuceFilter, ThePlayFlagChoosesTheDocumentAndAClickMakesItTheOnlyOne)
{
    Host host;
    TestPluginEditor* first = host.window->Open(SeedDocument("ambient.gemvane"));
    TestPluginEditor* second = host.window->Open(SeedDocument("rhythmic.gemvane"));
    EXPECT_TRUE(first->play);  // ticked when it was the only one
    EXPECT_FALSE(second->play);
    host.processor->OnPlayFlagChanged(second->Handle());
    EXPECT_FALSE(first->play);
    EXPECT_TRUE(second->play);
    host.Block();
    EXPECT_EQ(second->adaptor->plays, 1);
    EXPECT_EQ(first->adaptor->plays, 0);
}

TEST(GemvaneJuceFilter, ClosingThePlayingEditorHandsItsAdaptorToTheProcessor)
{
    Host host;
    TestPluginEditor* editor = host.window->Open(SeedDocument("rhythmic.gemvane"));
    host.Sync();
    host.Block();
    TestPluginAdaptor* adaptor = editor->adaptor.get();
    host.window->Close(editor);
    EXPECT_EQ(host.processor->GetCurrentAdaptor(), adaptor);  // still playing, now kept by the processor
    host.Block();
    host.playing = false;
    host.Block();
    EXPECT_EQ(host.processor->GetCurrentAdaptor(), nullptr);
    host.Sync();  // the kept adaptor is deleted on the message thread
    host.playing = true;
    host.Block();  // no editor left: nothing starts
    EXPECT_EQ(host.processor->GetCurrentAdaptor(), nullptr);
}

TEST(GemvaneJuceFilter, WithoutAWindowNothingPlaysAndSurplusChannelsAreCleared)
{
    Host host(44100.0, false);
    ASSERT_EQ(host.processor->GetWindow(), nullptr);
    juce::AudioBuffer<float> audio(2, 256);
    audio.clear();
    juce::MidiBuffer midi;
    host.Block(midi, &audio);
    EXPECT_FALSE(host.processor->IsPlaying());
    EXPECT_NEAR(host.processor->GetTickPosition(), 120.0 / 60.0 * 256 / 44100.0 * 960.0, 1e-9);
}

TEST(GemvaneJuceFilter, EngineRateIsTheHostsFirstRateAndLaterRatesAreConverted)
{
    {
        Host host(48000.0);
        EXPECT_EQ(host.processor->GetEngineRate(), 48000);
        EXPECT_FALSE(host.processor->GetDevice()->HasOutputConverter());
        host.processor->prepareToPlay(44100.0, 512);
        EXPECT_TRUE(host.processor->GetDevice()->HasOutputConverter());
        host.processor->prepareToPlay(48000.0, 512);
        EXPECT_FALSE(host.processor->GetDevice()->HasOutputConverter());
    }
    {
        // Engine made before any rate was announced: 44100, and the host's 48000 is converted.
        GemvaneSetPluginEditorFactory(nullptr);
        std::unique_ptr<Gemvane_JuceFilter> processor(Gemvane_JuceFilter::Create());
        processor->CreateEngine();
        EXPECT_EQ(processor->GetEngineRate(), 44100);
        processor->prepareToPlay(48000.0, 512);
        EXPECT_EQ(processor->GetDevice()->GetOutputConvFrames(), 1114);  // 1114.56 a block, the fraction carried
    }
}

TEST(GemvaneJuceFilter, TwoProcessorsPlayApartAndDestroyingOneLeavesTheOtherRendering)
{
    auto first = std::make_unique<Host>();
    auto second = std::make_unique<Host>();
    EXPECT_EQ(KxGetCurrentContext(), second->processor->GetAppContext());
    first->window->Open(SeedDocument("rhythmic.gemvane"));
    second->window->Open(SeedDocument("rhythmic.gemvane"));
    first->Sync();
    second->Sync();
    for (int i = 0; i < 20; ++i)
    {
        first->Block();
        second->Block();
    }
    first.reset();
    EXPECT_EQ(KxGetCurrentContext(), second->processor->GetAppContext());  // not cleared by the other instance
    double energy = 0.0;
    for (int i = 0; i < 600; ++i)  // about 7 s
    {
        juce::AudioBuffer<float> audio(2, 512);
        audio.clear();
        juce::MidiBuffer midi;
        second->Block(midi, &audio);
        for (int c = 0; c < 2; ++c)
            for (int s = 0; s < 512; ++s)
                energy += static_cast<double>(audio.getSample(c, s)) * audio.getSample(c, s);
    }
    EXPECT_GT(energy, 0.0);
    second.reset();
    EXPECT_EQ(KxGetCurrentContext(), nullptr);
}

#if GEMVANE_COUNT_ALLOCATIONS
TEST(GemvaneJuceFilter, SteadyBlocksAllocateNothing)
{
    Host host;
    TestPluginEditor* editor = host.window->Open(SeedDocument("rhythmic.gemvane"));
    editor->listen = true;
    host.Sync();
    juce::MidiBuffer midi;
    g_allocations = 0;
    t_counting = true;
    host.Block(midi);
    t_counting = false;
    const int64_t startBlock = g_allocations.exchange(0);

    int notesOut = 0;
    int64_t steady = 0;
    for (int i = 0; i < 500; ++i)
    {
        juce::MidiBuffer blockMidi;
        blockMidi.ensureSize(8192);  // a host's MIDI buffer has its room before the block
        if (i % 7 == 0)
        {
            const uint8_t on[3] = {0x90, static_cast<uint8_t>(48 + i % 24), 90}, cc[3] = {0xB0, 1, 64};
            blockMidi.addEvent(on, 3, 5);
            blockMidi.addEvent(cc, 3, 9);
        }
        if (i % 50 == 0)
            host.bpm = 100.0 + i / 10.0;  // tempo changes
        t_counting = true;
        host.Block(blockMidi);
        t_counting = false;
        notesOut += CountNoteOns(blockMidi);
        steady += g_allocations.exchange(0);
        if (i % 20 == 0)
            host.Sync();  // the message thread's work, not counted
    }
    host.playing = false;
    t_counting = true;
    host.Block(midi);
    t_counting = false;
    const int64_t stopBlock = g_allocations.exchange(0);
    std::printf("allocations: start block %lld, 500 steady blocks %lld, stop block %lld\n",
                static_cast<long long>(startBlock), static_cast<long long>(steady), static_cast<long long>(stopBlock));
    EXPECT_GT(notesOut, 0);
    EXPECT_EQ(steady, 0);
}
#endif
