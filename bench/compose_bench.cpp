// Composition speed and memory: a 16-voice document with harmony, chords and
// patterns composed through the playback hooks, as the audio device would
// drive it (blocks of 1024 frames at 44.1 kHz).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "base/KxContext.h"
#include "base/KxMidiEventList.h"
#include "base/KxRandom.h"
#include "composer/core/ZnTime.h"
#include "composer/runtime/Composer.h"
#include "composer/script/GemvaneTriggerEngine.h"
#include "composer/document/Gemvane_File.h"
#include "composer/runtime/KxTempoSync.h"
#include "composer/runtime/PlayingFile.h"
#include "composer/core/ZnRandom.h"
#include "bench/BenchCommon.h"

namespace
{
uint32_t g_selfSeed = 0;
uint32_t CountedSelfSeed(const void*)
{
    return 2654435761u * ++g_selfSeed;
}

using bench::BuildSixteenVoices;
using bench::ResidentKiB;

// One seeded sixteen-voice document playing from time 0.
struct Session
{
    explicit Session(uint32_t seed, int denseVoices = 0) : sync(&context), doc(&context)
    {
        GemvaneInstallTriggerEngines();
        KxRandomSetSelfSeedHook(CountedSelfSeed);
        ZnEngineRandom().SetSeed(seed);
        if (denseVoices > 0)
            bench::BuildDenseVoices(doc, denseVoices);
        else
            BuildSixteenVoices(doc);
        doc.StartPlaying(false);
    }
    ~Session() { doc.StopPlaying(&events); }

    // Composes `seconds` more music; returns the composed notes.
    long long Compose(double seconds)
    {
        const double blockMs = 1024.0 * 1000.0 / 44100.0;
        long long notes = 0;
        auto count = [](const uint8_t* bytes, void* arg, int64_t) {
            if ((bytes[0] & 0xF0) == 0x90 && bytes[2])
                ++*static_cast<long long*>(arg);
        };
        const double end = ms + seconds * 1000.0;
        while (ms < end) {
            Composer* composer = doc.GetPlayingFile()->GetComposer();
            if (!composer)
                break;
            ms += blockMs;
            const auto blockEnd = static_cast<int64_t>(ms * double(composer->GetTempoPerMinute()) / 60000.0);
            doc.RenderBlock(0, blockStart, blockEnd, count, &notes, &events, 0, nullptr, false, true, nullptr, false);
            // The player drops published notes that have ended, as the mixer does.
            // The board counts in ticks, shifted by the document's publish offset.
            sync.ExpireBefore(ZnToTicks(doc.GetPulsesPerBeat(), blockStart) + doc.GetPublishOffset());
            blockStart = blockEnd;
        }
        return notes;
    }

    KxContext context{"Gemvane", false};
    KxTempoSync sync;
    Gemvane_File doc;
    KxMidiEventList events;
    int64_t blockStart = 0;
    double ms = 0;
};

void BM_ComposeSixteenVoices(benchmark::State& state)
{
    long long notes = 0;
    double composed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto* session = new Session(1);
        state.ResumeTiming();
        notes += session->Compose(60);
        composed += session->ms / 1000.0;
        delete session;
    }
    state.counters["notes_per_iter"] = benchmark::Counter(double(notes) / double(state.iterations()));
    // Composed seconds per wall-clock second: the real-time factor.
    state.counters["x_realtime"] = benchmark::Counter(composed, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ComposeSixteenVoices)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// 256 dense voices (1-tick notes at tempo 400, all harmonising) composed for 1, 2, 4
// and 8 seconds: the time per note produced stays flat when composing is linear in
// the notes (the notes-per-second limit caps what sounds).
void BM_ComposeDenseVoices(benchmark::State& state)
{
    const double seconds = double(state.range(0));
    long long notes = 0;
    int64_t dropped = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto* session = new Session(3, 256);
        state.ResumeTiming();
        notes += session->Compose(seconds);
        if (Composer* composer = session->doc.GetPlayingFile()->GetComposer())
            dropped += composer->GetDroppedNotes();
        delete session;
    }
    const double iterations = double(state.iterations());
    state.counters["notes_per_iter"] = benchmark::Counter(double(notes) / iterations);
    state.counters["dropped_per_iter"] = benchmark::Counter(double(dropped) / iterations);
    // Wall time per note produced (sounded or dropped): flat across the arguments.
    state.counters["us_per_note"] = benchmark::Counter(double(notes + dropped) / 1e6,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ComposeDenseVoices)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(1);

// An hour of composed music in ten-minute slices: resident memory should stay
// flat after the first slice.
void BM_ComposeOneHourMemory(benchmark::State& state)
{
    for (auto _ : state) {
        Session session(2);
        session.Compose(600);
        const long after10 = ResidentKiB();
        for (int slice = 1; slice < 6; ++slice)
            session.Compose(600);
        const long after60 = ResidentKiB();
        state.counters["rss_kib_10min"] = double(after10);
        state.counters["rss_kib_60min"] = double(after60);
        state.counters["rss_growth_kib"] = double(after60 - after10);
        state.counters["composed_min"] = session.ms / 60000.0;
    }
}
BENCHMARK(BM_ComposeOneHourMemory)->Unit(benchmark::kMillisecond)->Iterations(1);
}  // namespace
