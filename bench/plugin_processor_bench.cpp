// The plug-in processor playing a seed document as a host drives it: 48 kHz
// host blocks of 512 frames on an engine made at 44.1 kHz, so the device's
// rate conversion runs in both directions. Prints the speed against real
// time, the worst block against its real-time budget (512 / 48000 s =
// 10.7 ms) and how far the engine falls behind the host, since 1116 host
// frames per 1024-frame engine block are slightly more than the rates' ratio.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>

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

    double worstMs = 0.0, totalSeconds = 0.0, convFrames = 0.0;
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
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            if (ms > worstMs)
                worstMs = ms;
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
    state.counters["x_realtime"] = totalSeconds > 0 ? audioSeconds / totalSeconds : 0.0;
    state.counters["worst_block_ms"] = worstMs;
    state.counters["block_budget_ms"] = budgetMs;
    state.counters["engine_behind_percent"] = offsetPercent;
    std::printf("plug-in at 48 kHz host, 44.1 kHz engine: %.1f x real time, worst block %.2f ms of %.1f ms, "
                "engine %.3f %% behind the host\n",
                state.counters["x_realtime"].value, worstMs, budgetMs, offsetPercent);
}

}  // namespace

BENCHMARK(PluginPlaysDocumentAt48k)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
