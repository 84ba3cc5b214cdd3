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
#include <vector>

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

}  // namespace

BENCHMARK(PluginPlaysDocumentAt48k)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
