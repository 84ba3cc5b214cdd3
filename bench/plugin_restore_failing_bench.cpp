// What one entry of a saved state that does not open costs its restore, by
// the file it names: a state of 64 distinct paths (hard links of one file
// written once, so the disk holds one copy; the restore keeps no note of
// files, only of paths, so each entry is looked at anew) is applied through
// the plug-in's document list with no deadline, and the time per entry
// printed. The file is in the page cache after its first look, as a project
// opened twice is; a cold disk adds a read of its first bytes per entry. The
// kinds: a missing path, 0 bytes, random bytes of 4 KB, 1 MB, 16 MB and 60 MB,
// 16 MB of text with no stored form (read to its end: a NUL byte or a
// document's first line could come anywhere), and 16 MB that starts like a
// document (a JSON string that never closes: read and parsed whole).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "plugin/GemvanePluginDocuments.h"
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
};

std::string Bytes(Kind kind, size_t size)
{
    std::string bytes;
    bytes.reserve(size);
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

void FailingEntries(benchmark::State& state, const char* label, Kind kind, size_t size)
{
    VosSynthSetUp();
    KxPluginAudioSetUp();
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
    size_t tried = 0;
    for (auto _ : state)
    {
        const Clock::time_point t0 = Clock::now();
        processor->ApplyState(block.getData(), static_cast<int>(block.getSize()));
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        // Entries past the time failing files may take are not tried: the cost is of those tried.
        tried = 0;
        for (size_t i = 0; i < documents->GetCount(); ++i)
            tried += documents->GetWhyMissing(i).rfind("not tried", 0) == 0 ? 0 : 1;
        perEntryMs = tried > 0 ? ms / static_cast<double>(tried) : 0.0;
        state.SetIterationTime(ms / 1000.0);
    }
    juce::Logger::setCurrentLogger(nullptr);
    state.counters["ms_per_entry"] = perEntryMs;
    state.counters["entries_tried"] = static_cast<double>(tried);
    std::printf("%s: %.4f ms per entry (%zu of %d tried)\n", label, perEntryMs, tried, kEntries);
    processor.reset();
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
