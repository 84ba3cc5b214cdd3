// A document through the whole sound graph, as a player hears it: the output
// server's mix pulls the generic stream client, whose MIDI stream runs the
// MIDI file player, the composer node and the soft synthesizer with reverb and
// chorus (blocks of 1024 frames at 44.1 kHz, one thread, no device).
//
//   BM_GraphSixteenVoices   the 16-voice document of compose_bench: real-time factor
//   BM_GraphExample/...     each example document
//   BM_GraphHoursMemory     a few simulated hours of the 16-voice document with the
//                           resident memory sampled every 15 minutes and printed
//                           (GEMVANE_BENCH_HOURS sets the hours, 3 by default)
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "base/KxContext.h"
#include "base/KxFileSystem.h"
#include "base/KxMemory.h"
#include "base/KxNodePool.h"
#include "base/KxRandom.h"
#include "bench/BenchCommon.h"
#include "composer/core/ZnRandom.h"
#include "composer/document/Gemvane_File.h"
#include "resources/GemvaneBuiltInArchives.h"
#include "sound/VosContext.h"
#include "sound/output/AomCBuffer.h"
#include "sound/output/AomServer.h"
#include "sound/output/AomSession.h"
#include "sound/output/DsfxDevice.h"
#include "sound/streams/VosAppLibGenericStreamAom.h"
#include "synth/VosSynthSetUp.h"
#include "synth/engine/HvSynthEngine.h"
#include "tests/common/DocumentPlayGraph.h"

namespace {

uint32_t g_selfSeed = 0;
uint32_t CountedSelfSeed(const void*)
{
    return 2654435761u * ++g_selfSeed;
}

uint32_t StillClock()
{
    return 0;
}

void SetUpOnce()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    VosSynthSetUp();
    KxRandomSetSelfSeedHook(CountedSelfSeed);
    // Blocks are mixed by hand as fast as they go: no deadline for the overload guard.
    VosAppLibGenericStreamAom::SetClock(&StillClock);
}

using bench::ResidentKiB;

// The 16-voice document of compose_bench, in its share text.
std::vector<uint8_t> SixteenVoiceDocument()
{
    SetUpOnce();
    KxContext context{"Gemvane", false};
    Gemvane_File doc(&context);
    bench::BuildSixteenVoices(doc);
    std::vector<uint8_t> bytes;
    int32_t length = 0;
    char* text = doc.GetShareText(&length);
    if (text)
        bytes.assign(text, text + length);
    KxFree(text);
    return bytes;
}

// One document playing through the shared play graph, seeded alike on every run.
struct Graph : DocumentPlayGraph
{
    Graph(const char* name, const std::vector<uint8_t>& bytes)
    {
        SetUpOnce();
        g_selfSeed = 0;
        ZnEngineRandom().SetSeed(1);
        ZnValueChoiceSeed(1);
        Open(name, bytes.empty() ? nullptr : bytes.data(), static_cast<int32_t>(bytes.size()));
    }

    // Plays `seconds` more; answers the seconds played.
    double Play(double seconds)
    {
        const double blockSeconds = static_cast<double>(device->GetFramesPerBlock()) / device->GetSampleRate();
        double played = 0;
        while (played < seconds)
        {
            Mix();
            played += blockSeconds;
        }
        return played;
    }
};

void RunGraph(benchmark::State& state, const char* name, const std::vector<uint8_t>& bytes)
{
    double played = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        auto* graph = new Graph(name, bytes);
        if (!graph->client)
        {
            delete graph;
            state.SkipWithError("the document does not open");
            return;
        }
        state.ResumeTiming();
        played += graph->Play(60);
        state.PauseTiming();
        delete graph;
        state.ResumeTiming();
    }
    // Played seconds per second of this thread's processor time: the real-time factor on one core.
    state.counters["x_realtime"] = benchmark::Counter(played, benchmark::Counter::kIsRate);
}

void BM_GraphSixteenVoices(benchmark::State& state)
{
    static const std::vector<uint8_t> bytes = SixteenVoiceDocument();
    RunGraph(state, "sixteen.gemvane", bytes);
}
BENCHMARK(BM_GraphSixteenVoices)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_GraphExample(benchmark::State& state, const char* path)
{
    RunGraph(state, path, {});
}
BENCHMARK_CAPTURE(BM_GraphExample, ambient, "quenvar/brevlin/paks/KX_Gemvane_Seed/ambient.gemvane")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GraphExample, fixedpattern, "quenvar/brevlin/paks/KX_Gemvane_Seed/fixedpattern.gemvane")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GraphExample, follows, "quenvar/brevlin/paks/KX_Gemvane_Seed/follows.gemvane")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GraphExample, repeatbar, "quenvar/brevlin/paks/KX_Gemvane_Seed/repeatbar.gemvane")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GraphExample, rhythmic, "quenvar/brevlin/paks/KX_Gemvane_Seed/rhythmic.gemvane")
    ->Unit(benchmark::kMillisecond);

// Hours of playing: the resident memory after the first 15 minutes and at
// every 15 minutes after that should stay where it is.
void BM_GraphHoursMemory(benchmark::State& state)
{
    const char* env = std::getenv("GEMVANE_BENCH_HOURS");
    const double hours = env && std::atof(env) > 0 ? std::atof(env) : 3.0;
    static const std::vector<uint8_t> bytes = SixteenVoiceDocument();
    for (auto _ : state)
    {
        Graph graph("sixteen.gemvane", bytes);
        if (!graph.client)
        {
            state.SkipWithError("the document does not open");
            return;
        }
        std::printf("%8s %10s %12s %12s\n", "minutes", "rss_kib", "pool_kib", "pool_blocks");
        long first = 0, last = 0, highest = 0;
        const int slices = static_cast<int>(hours * 4);
        for (int slice = 1; slice <= slices; ++slice)
        {
            graph.Play(15 * 60);
            last = ResidentKiB();
            if (slice == 1)
                first = last;
            highest = last > highest ? last : highest;
            std::printf("%8d %10ld %12lld %12lld\n", slice * 15, last,
                        static_cast<long long>(KxNodePoolBytesHeld() / 1024),
                        static_cast<long long>(KxNodePoolBlocksInUse()));
            std::fflush(stdout);
        }
        state.counters["hours"] = hours;
        state.counters["rss_kib_15min"] = double(first);
        state.counters["rss_kib_end"] = double(last);
        state.counters["rss_kib_highest"] = double(highest);
        state.counters["rss_growth_kib"] = double(last - first);
        state.counters["still_playing"] = graph.client->GetState() == 3 ? 1 : 0;
    }
}
BENCHMARK(BM_GraphHoursMemory)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
