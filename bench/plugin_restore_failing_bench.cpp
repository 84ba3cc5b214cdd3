// What one entry of a saved state that does not open costs its restore, by
// the file it names: a state of 64 distinct paths (hard links of one file
// written once, so the disk holds one copy; the restore keeps no note of
// files, only of paths, so each entry is looked at anew) is applied through
// the plug-in's document list with no deadline, and the time per entry
// printed. The file is in the page cache after its first look, as a project
// opened twice is; a cold disk adds a read of its first bytes per entry. The
// kinds: a missing path, 0 bytes, random bytes of 4 KB, 1 MB, 16 MB and 60 MB,
// 16 MB of text with no stored form (read to its end: a NUL byte or a
// document's first line could come anywhere), 16 MB that starts like a
// document (a JSON string that never closes), and files of 1, 32 and 63 MB
// that start as a document does and then hold zeros (a document cut short
// by a disk or a copy). Besides the time, each entry's page faults and CPU
// time: what a failing entry costs in memory it touches.
//
// GoodEntries: what a restore's look costs a document that opens, beside its
// load: 16 entries of a seed document (share text), a small compact JSON
// document, and one of 12 MB (60 voices, each with a value text of 200 KB).
//
// TickedDamagedState: a state of two good documents around a ticked damaged
// one of 32 or 63 MB, applied as a host's effSetChunk applies it (its
// deadline from the call): the call's time, the time until every entry was
// tried, how many documents opened, whether a good one plays, and whether the
// state saved then keeps the tick where it was.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "plugin/GemvanePluginDocuments.h"
#include "plugin/GemvanePluginRestore.h"
#include "plugin/GemvanePluginState.h"
#include "plugin/Gemvane_JuceFilter.h"
#include "plugin/KxDeviceAudio_Juce.h"
#include "synth/VosSynthSetUp.h"
#include "tests/common/TempFolder.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kEntries = 64;

enum class Kind
{
    kMissing,
    kRandom,
    kText,
    kLikeADocument,
    kDocumentThenZeros,
};

// A document's start, then zeros to the size (written whole, as a copy cut short leaves it).
constexpr char kDocumentStart[] = "{\"n\":[{\"F\":[3,10,4,\"";

struct Usage
{
    long faults = 0;
    double cpuMs = 0.0;
    static Usage Now()
    {
        struct rusage r;
        getrusage(RUSAGE_SELF, &r);
        Usage u;
        u.faults = r.ru_minflt + r.ru_majflt;
        u.cpuMs = (r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1e3 + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e3;
        return u;
    }
};

std::string Bytes(Kind kind, size_t size)
{
    std::string bytes;
    bytes.reserve(size);
    if (kind == Kind::kDocumentThenZeros)
    {
        bytes = kDocumentStart;
        bytes.resize(size, '\0');
        return bytes;
    }
    if (kind == Kind::kLikeADocument)
        bytes = "{\"n\":[{\"F\":[3,10,4,\"";
    uint32_t seed = 99;
    while (bytes.size() < size)
    {
        seed = seed * 1103515245u + 12345u;
        if (kind == Kind::kRandom)
            bytes += static_cast<char>(seed >> 24);
        else
            bytes += (seed >> 24) % 64 == 0 ? '\n' : static_cast<char>('a' + (seed >> 24) % 26);
    }
    return bytes;
}

// As the plug-in's own message thread: the message manager before the first
// timer (the framework starts its timer thread through a message).
void SetUp()
{
    VosSynthSetUp();
    KxPluginAudioSetUp();
    juce::MessageManager::getInstance();
}

void FailingEntries(benchmark::State& state, const char* label, Kind kind, size_t size)
{
    SetUp();
    TempFolder scratch;
    std::vector<std::string> paths;
    if (kind != Kind::kMissing)
    {
        const std::string file = scratch.Write("failing.bin", Bytes(kind, size));
        for (int i = 0; i < kEntries; ++i)
        {
            paths.push_back(scratch / ("entry" + std::to_string(i) + ".gemvane"));
            if (link(file.c_str(), paths.back().c_str()) != 0)
            {
                state.SkipWithError("no hard link");
                return;
            }
        }
    }
    else
        for (int i = 0; i < kEntries; ++i)
            paths.push_back(scratch / ("missing" + std::to_string(i) + ".gemvane"));
    juce::XmlElement root(kGemvanePluginStateRoot);
    root.setAttribute("pluginVersion", 1);
    std::vector<GemvanePluginEntry> entries;
    for (const std::string& path : paths)
        entries.push_back({path, false});
    GemvanePluginAddEntries(root, entries);
    juce::MemoryBlock block;
    GemvaneWritePluginState(root, block);

    GemvanePluginDocumentsFactory factory;
    GemvaneSetPluginEditorFactory(&factory);
    std::unique_ptr<Gemvane_JuceFilter> processor(Gemvane_JuceFilter::Create());
    processor->CreateEngine();
    GemvaneSetPluginEditorFactory(nullptr);
    auto* documents = static_cast<GemvanePluginDocuments*>(processor->GetWindow());
    // The log would cost more than the looks: one line per entry.
    struct Quiet : juce::Logger
    {
        void logMessage(const juce::String&) override {}
    } quiet;
    juce::Logger::setCurrentLogger(&quiet);
    double perEntryMs = 0.0;
    double faultsPerEntry = 0.0;
    double cpuPerEntryMs = 0.0;
    size_t tried = 0;
    for (auto _ : state)
    {
        const Usage u0 = Usage::Now();
        const Clock::time_point t0 = Clock::now();
        processor->ApplyState(block.getData(), static_cast<int>(block.getSize()));
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        const Usage u1 = Usage::Now();
        // Entries past the time failing files may take are not tried: the cost is of those tried.
        tried = 0;
        for (size_t i = 0; i < documents->GetCount(); ++i)
            tried += documents->GetWhyMissing(i).rfind("not tried", 0) == 0 ? 0 : 1;
        const double n = tried > 0 ? static_cast<double>(tried) : 1.0;
        perEntryMs = ms / n;
        faultsPerEntry = static_cast<double>(u1.faults - u0.faults) / n;
        cpuPerEntryMs = (u1.cpuMs - u0.cpuMs) / n;
        state.SetIterationTime(ms / 1000.0);
    }
    juce::Logger::setCurrentLogger(nullptr);
    state.counters["ms_per_entry"] = perEntryMs;
    state.counters["faults_per_entry"] = faultsPerEntry;
    state.counters["cpu_ms_per_entry"] = cpuPerEntryMs;
    state.counters["entries_tried"] = static_cast<double>(tried);
    std::printf("%s: %.4f ms per entry, %.1f page faults, %.4f ms CPU (%zu of %d tried)\n", label, perEntryMs,
                faultsPerEntry, cpuPerEntryMs, tried, kEntries);
    processor.reset();
}

std::string LargeJsonDocument()
{
    std::string text = "{\"n\":[{\"F\":[3,10,4,\"Gemvane\",308,\"Sequencer MIDI pipeline\"]},{\"p\":[10,120]}";
    for (int v = 0; v < 60; ++v)
        text += ",{\"vV" + std::to_string(v) + "\":[43,\"69\",9999,\"" + std::string(200 * 1024, 'a' + v % 26) + "\"]}";
    return text + "]}";
}

void GoodEntries(benchmark::State& state, const char* label, int which)
{
    SetUp();
    constexpr int kGood = 16;
    TempFolder scratch;
    const std::string source = std::string(GEMVANE_BENCH_SOURCE_DIR);
    std::string file;
    if (which == 0)
        file = source + "/resources/archives/gemvane_seed/quenvar/brevlin/paks/KX_Gemvane_Seed/rhythmic.gemvane";
    else if (which == 1)
        file = source + "/tests/plugin/data/one_pitch.json";
    else
        file = scratch.Write("large.gemvane", LargeJsonDocument());
    std::vector<GemvanePluginEntry> entries;
    for (int i = 0; i < kGood; ++i)
    {
        const std::string path = scratch / ("good" + std::to_string(i) + ".gemvane");
        if (symlink(file.c_str(), path.c_str()) != 0)
        {
            state.SkipWithError("no link");
            return;
        }
        entries.push_back({path, false});
    }
    juce::XmlElement root(kGemvanePluginStateRoot);
    root.setAttribute("pluginVersion", 1);
    GemvanePluginAddEntries(root, entries);
    juce::MemoryBlock block;
    GemvaneWritePluginState(root, block);
    double perEntryMs = 0.0;
    size_t open = 0;
    for (auto _ : state)
    {
        GemvanePluginDocumentsFactory factory;
        GemvaneSetPluginEditorFactory(&factory);
        std::unique_ptr<Gemvane_JuceFilter> processor(Gemvane_JuceFilter::Create());
        processor->CreateEngine();
        GemvaneSetPluginEditorFactory(nullptr);
        auto* documents = static_cast<GemvanePluginDocuments*>(processor->GetWindow());
        const Clock::time_point t0 = Clock::now();
        processor->ApplyState(block.getData(), static_cast<int>(block.getSize()));
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        open = 0;
        for (size_t i = 0; i < documents->GetCount(); ++i)
            open += documents->IsMissing(i) ? 0 : 1;
        perEntryMs = ms / kGood;
        state.SetIterationTime(ms / 1000.0);
        processor.reset();
    }
    state.counters["ms_per_entry"] = perEntryMs;
    state.counters["open"] = static_cast<double>(open);
    std::printf("%s: %.3f ms per document (%zu of %d open)\n", label, perEntryMs, open, kGood);
}

void TickedDamagedState(benchmark::State& state, const char* label, size_t size)
{
    SetUp();
    TempFolder scratch;
    const std::string damaged = scratch.Write("damaged.gemvane", Bytes(Kind::kDocumentThenZeros, size));
    const std::string seed =
        std::string(GEMVANE_BENCH_SOURCE_DIR) + "/resources/archives/gemvane_seed/quenvar/brevlin/paks/KX_Gemvane_Seed/";
    juce::XmlElement root(kGemvanePluginStateRoot);
    root.setAttribute("pluginVersion", 1);
    GemvanePluginAddEntries(root, {{seed + "rhythmic.gemvane", false}, {damaged, true}, {seed + "ambient.gemvane", false}});
    juce::MemoryBlock block;
    GemvaneWritePluginState(root, block);
    struct Quiet : juce::Logger
    {
        void logMessage(const juce::String&) override {}
    } quiet;
    juce::Logger::setCurrentLogger(&quiet);
    double callMs = 0.0, allMs = 0.0;
    size_t open = 0;
    bool plays = false, kept = false;
    for (auto _ : state)
    {
        // A new instance each time, as a host loading a project makes it.
        GemvanePluginDocumentsFactory factory;
        GemvaneSetPluginEditorFactory(&factory);
        std::unique_ptr<Gemvane_JuceFilter> processor(Gemvane_JuceFilter::Create());
        processor->CreateEngine();
        GemvaneSetPluginEditorFactory(nullptr);
        auto* documents = static_cast<GemvanePluginDocuments*>(processor->GetWindow());
        const Clock::time_point t0 = Clock::now();
        processor->ApplyState(block.getData(), static_cast<int>(block.getSize()), GemvanePluginRestoreDeadline(t0));
        callMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        const Clock::time_point end = t0 + std::chrono::seconds(120);
        while (documents->IsRestoring() && Clock::now() < end)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
        allMs = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        open = 0;
        for (size_t i = 0; i < documents->GetCount(); ++i)
            open += documents->IsMissing(i) ? 0 : 1;
        GemvanePluginSelection selection;
        documents->DescribePlayingEditor(&selection);
        plays = selection.editor != nullptr;
        juce::MemoryBlock saved;
        processor->getStateInformation(saved);
        kept = saved == block;
        state.SetIterationTime(callMs / 1000.0);
        processor.reset();
    }
    juce::Logger::setCurrentLogger(nullptr);
    state.counters["call_ms"] = callMs;
    state.counters["all_tried_ms"] = allMs;
    state.counters["open"] = static_cast<double>(open);
    state.counters["plays"] = plays ? 1 : 0;
    state.counters["tick_kept"] = kept ? 1 : 0;
    std::printf("%s: call %.1f ms, every entry tried %.1f ms, %zu of 3 open, %s, saved state %s\n", label, callMs,
                allMs, open, plays ? "a good document plays" : "nothing plays",
                kept ? "as applied (the tick kept)" : "changed (the tick moved)");
}

}  // namespace

BENCHMARK_CAPTURE(FailingEntries, missing, "missing", Kind::kMissing, size_t(0))->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FailingEntries, empty, "empty", Kind::kRandom, size_t(0))->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FailingEntries, random_4KB, "random_4KB", Kind::kRandom, size_t(4) << 10)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FailingEntries, random_1MB, "random_1MB", Kind::kRandom, size_t(1) << 20)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FailingEntries, random_16MB, "random_16MB", Kind::kRandom, size_t(16) << 20)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FailingEntries, random_60MB, "random_60MB", Kind::kRandom, size_t(60) << 20)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FailingEntries, text_16MB, "text_16MB", Kind::kText, size_t(16) << 20)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FailingEntries, like_a_document_16MB, "like_a_document_16MB", Kind::kLikeADocument, size_t(16) << 20)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FailingEntries, document_then_zeros_1MB, "document_then_zeros_1MB", Kind::kDocumentThenZeros, size_t(1) << 20)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FailingEntries, document_then_zeros_32MB, "document_then_zeros_32MB", Kind::kDocumentThenZeros, size_t(32) << 20)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FailingEntries, document_then_zeros_63MB, "document_then_zeros_63MB", Kind::kDocumentThenZeros, size_t(63) << 20)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(GoodEntries, seed_share_text, "good_seed_share_text", 0)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(GoodEntries, small_json, "good_small_json", 1)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(GoodEntries, json_12MB, "good_json_12MB", 2)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(TickedDamagedState, ticked_32MB, "ticked_damaged_32MB", size_t(32) << 20)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(TickedDamagedState, ticked_63MB, "ticked_damaged_63MB", size_t(63) << 20)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
