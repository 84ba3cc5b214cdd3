// The plug-in processor playing a seed document as a host drives it: 48 kHz
// host blocks of 512 frames on an engine made at 44.1 kHz, so the device's
// rate conversion runs in both directions. Prints the speed against real
// time, the block times over the 60 s render (median, 99.9th percentile and
// the largest, against the block's real-time budget of 512 / 48000 s =
// 10.7 ms: bursts show as a p99.9 or largest far above the median) and how
// far the engine falls behind the host, since 1116 host frames per 1024-frame
// engine block are slightly more than the rates' ratio.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <time.h>

#include "base/KxMemory.h"
#include "composer/document/Gemvane_File.h"

#include "plugin/Gemvane_JuceFilter.h"
#include "plugin/KxDeviceAudio_Juce.h"
#include "plugin/KxDeviceAudio_Juce_Plugin.h"
#include "synth/VosSynthSetUp.h"
#include "tests/common/PluginTestEditor.h"

namespace {

struct Head : juce::AudioPlayHead
{
    juce::AudioPlayHead::PositionInfo info;
    juce::Optional<PositionInfo> getPosition() const override { return info; }
};

void PluginPlaysDocumentAt48k(benchmark::State& state)
{
    VosSynthSetUp();
    KxPluginAudioSetUp();
    constexpr double kHostRate = 48000.0;
    constexpr int kFrames = 512;
    constexpr double kSeconds = 60.0;
    const int blocks = static_cast<int>(kSeconds * kHostRate / kFrames);

    double totalSeconds = 0.0, convFrames = 0.0;
    std::vector<double> blockMs;
    blockMs.reserve(static_cast<size_t>(blocks) * 2);
    for (auto _ : state)
    {
        TestPluginEditorFactory factory;
        GemvaneSetPluginEditorFactory(&factory);
        std::unique_ptr<Gemvane_JuceFilter> processor(Gemvane_JuceFilter::Create());
        processor->CreateEngine();  // before any rate: the engine runs at 44100
        GemvaneSetPluginEditorFactory(nullptr);
        processor->prepareToPlay(kHostRate, kFrames);
        Head head;
        processor->setPlayHead(&head);
        factory.lastWindow->Open(ReadPluginTestFile(std::string(GEMVANE_BENCH_SOURCE_DIR) +
                                                    "/resources/archives/gemvane_seed/quenvar/brevlin/paks/"
                                                    "KX_Gemvane_Seed/rhythmic.gemvane"));
        processor->RunMessageThreadWork();
        convFrames = processor->GetDevice()->GetOutputConvFrames();

        juce::AudioBuffer<float> audio(2, kFrames);
        juce::MidiBuffer midi;
        midi.ensureSize(64 * 1024);
        double ppq = 0.0;
        const auto start = std::chrono::steady_clock::now();
        for (int b = 0; b < blocks; ++b)
        {
            head.info.setBpm(120.0);
            head.info.setPpqPosition(ppq);
            head.info.setIsPlaying(true);
            audio.clear();
            midi.clear();
            const auto t0 = std::chrono::steady_clock::now();
            processor->processBlock(audio, midi);

            blockMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
            ppq += kFrames / kHostRate * 2.0;
            if (b % 5 == 0)
                processor->RunMessageThreadWork();
        }
        totalSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double audioSeconds = kSeconds * static_cast<double>(state.iterations());
    const double budgetMs = kFrames / kHostRate * 1000.0;
    // Host frames per engine frame against the ratio of the rates.
    const double offsetPercent = (convFrames / 1024.0 - kHostRate / 44100.0) / (kHostRate / 44100.0) * 100.0;
    std::sort(blockMs.begin(), blockMs.end());
    auto at = [&blockMs](double fraction) {
        return blockMs.empty() ? 0.0 : blockMs[std::min(blockMs.size() - 1, static_cast<size_t>(fraction * blockMs.size()))];
    };
    const double medianMs = at(0.5), p999Ms = at(0.999), worstMs = blockMs.empty() ? 0.0 : blockMs.back();
    state.counters["x_realtime"] = totalSeconds > 0 ? audioSeconds / totalSeconds : 0.0;
    state.counters["median_block_ms"] = medianMs;
    state.counters["p999_block_ms"] = p999Ms;
    state.counters["worst_block_ms"] = worstMs;
    state.counters["block_budget_ms"] = budgetMs;
    state.counters["engine_behind_percent"] = offsetPercent;
    std::printf("plug-in at 48 kHz host, 44.1 kHz engine: %.1f x real time; blocks of %.1f ms: median %.3f ms, "
                "p99.9 %.3f ms, largest %.3f ms; engine %.3f %% behind the host\n",
                state.counters["x_realtime"].value, budgetMs, medianMs, p999Ms, worstMs, offsetPercent);
}

// A host that jumps: loops of 0.5, 1 and 2 beats (the loop-back block
// composes the way to the host's phase), and a locate every block. The
// longest block (the render thread's own time) against a quarter of the
// period (2.7 ms at 48 kHz / 512), the steady blocks' longest beside it.
constexpr const char* kSeedDocuments[] = {"ambient.gemvane", "fixedpattern.gemvane", "follows.gemvane",
                                          "repeatbar.gemvane", "rhythmic.gemvane"};

std::vector<uint8_t> SeedDocument(const char* name)
{
    return ReadPluginTestFile(std::string(GEMVANE_BENCH_SOURCE_DIR) +
                              "/resources/archives/gemvane_seed/quenvar/brevlin/paks/KX_Gemvane_Seed/" + name);
}

// 48 fixed-pattern voices of sixteen sixteenths a 4/4 bar, in share text.
std::vector<uint8_t> SixteenthVoices(KxContext* app, int voices)
{
    Gemvane_File doc(app);
    Gemvane_File_ObjectInstance* piece = doc.GetObjectOfType(6)->GetInstance(1);
    const struct { int id; const char* text; } values[] = {{10, "120"}, {11, "0"}, {14, "4:4"}, {15, "600"}};
    for (const auto& v : values)
        piece->GetParameterInstanceById(v.id)->SetValue(v.text);
    std::string pattern = "<100 B";
    for (int i = 0; i < 16; ++i)
        pattern += " 15 1";
    pattern += ">";
    Gemvane_File_Object* object = doc.GetObjectOfType(7);
    for (int i = 0; i < voices; ++i)
    {
        Gemvane_File_ObjectInstance* voice = i == 0 ? object->GetInstance(1) : object->AddInstance("Voice", true, true);
        if (!voice)
            break;
        voice->GetParameterInstanceByName("Voice Type")->SetValue("Fixed Pattern");
        voice->GetParameterInstanceByName("Patterns")->SetValue(pattern.c_str());
    }
    int32_t size = 0;
    char* text = doc.GetShareText(&size);
    std::vector<uint8_t> out(text, text + (text ? size : 0));
    KxFree(text);
    return out;
}

struct JumpRun
{
    double longestMs = 0, p999Ms = 0, medianMs = 0;
    int jumps = 0;
    int noteOns = 0;
};

// The render thread's own time: a busy machine's waits for a core are not the block's cost.
double ThreadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

// `loopBeats` > 0: a loop of that length from beat 4; 0: a locate of 1.25 beats back or forth every block.
JumpRun PlayWithJumps(int document, double loopBeats, double seconds)
{
    constexpr double kHostRate = 48000.0;
    constexpr int kFrames = 512;
    TestPluginEditorFactory factory;
    GemvaneSetPluginEditorFactory(&factory);
    std::unique_ptr<Gemvane_JuceFilter> processor(Gemvane_JuceFilter::Create());
    processor->CreateEngine();
    GemvaneSetPluginEditorFactory(nullptr);
    processor->prepareToPlay(kHostRate, kFrames);
    Head head;
    processor->setPlayHead(&head);
    factory.lastWindow->Open(document < 0 ? SixteenthVoices(processor->GetAppContext(), 48)
                                          : SeedDocument(kSeedDocuments[document]));
    processor->RunMessageThreadWork();
    juce::AudioBuffer<float> audio(2, kFrames);
    juce::MidiBuffer midi;
    midi.ensureSize(256 * 1024);
    std::vector<double> blockMs;
    const int blocks = static_cast<int>(seconds * kHostRate / kFrames);
    blockMs.reserve(static_cast<size_t>(blocks));
    JumpRun run;
    double ppq = 0.0;
    for (int b = 0; b < blocks; ++b)
    {
        double reported = ppq;
        if (loopBeats > 0)
        {
            if (ppq >= 4.0 + loopBeats)
            {
                ppq -= loopBeats;
                ++run.jumps;
            }
            reported = ppq;
        }
        else if (b > 0)
        {
            reported = ppq + (b % 2 ? 1.25 : 0.0);
            ++run.jumps;
        }
        head.info.setBpm(120.0);
        head.info.setPpqPosition(reported);
        head.info.setIsPlaying(true);
        audio.clear();
        midi.clear();
        const double t0 = ThreadCpuMs();
        processor->processBlock(audio, midi);
        blockMs.push_back(ThreadCpuMs() - t0);
        for (const auto m : midi)
            run.noteOns += m.numBytes == 3 && (m.data[0] & 0xF0) == 0x90 && m.data[2] > 0;
        ppq += kFrames / kHostRate * 2.0;
        if (b % 5 == 0)
            processor->RunMessageThreadWork();
    }
    // The first blocks open the document's playing state.
    blockMs.erase(blockMs.begin(), blockMs.begin() + std::min<size_t>(blockMs.size(), 8));
    std::sort(blockMs.begin(), blockMs.end());
    if (!blockMs.empty())
    {
        run.longestMs = blockMs.back();
        run.medianMs = blockMs[blockMs.size() / 2];
        run.p999Ms = blockMs[std::min(blockMs.size() - 1, static_cast<size_t>(0.999 * blockMs.size()))];
    }
    return run;
}

void PluginJumpsAt48k(benchmark::State& state)
{
    VosSynthSetUp();
    KxPluginAudioSetUp();
    const int document = static_cast<int>(state.range(0));
    const double loopBeats = static_cast<double>(state.range(1)) / 2.0;
    JumpRun run;
    for (auto _ : state)
        run = PlayWithJumps(document, loopBeats, 20.0);
    const JumpRun steady = PlayWithJumps(document, 1000.0, 20.0);
    state.counters["longest_block_ms"] = run.longestMs;
    state.counters["p999_block_ms"] = run.p999Ms;
    state.counters["median_block_ms"] = run.medianMs;
    state.counters["steady_longest_block_ms"] = steady.longestMs;
    state.counters["jumps"] = run.jumps;
    char what[64];
    if (loopBeats > 0)
        std::snprintf(what, sizeof what, "a loop of %.1f beats", loopBeats);
    else
        std::snprintf(what, sizeof what, "a locate every block");
    std::printf("%s, %s: %d jumps, %d note-ons; blocks of 10.7 ms, thread time: longest %.3f ms (target 2.7), "
                "p99.9 %.3f, median %.3f; steady longest %.3f ms\n",
                document < 0 ? "48 voices of sixteenths" : kSeedDocuments[document], what, run.jumps, run.noteOns,
                run.longestMs, run.p999Ms, run.medianMs, steady.longestMs);
}

}  // namespace

BENCHMARK(PluginPlaysDocumentAt48k)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
// Seed documents by index (the heaviest found by the rows below), -1: 48 voices
// of sixteenths; loops in half beats (1, 2, 4), 0: a locate every block.
BENCHMARK(PluginJumpsAt48k)
    ->ArgsProduct({{-1, 0, 1, 2, 3, 4}, {1, 2, 4, 0}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
