// The offline mixdown of the recording dialog on the default mix: 32 bars at
// 44.1 kHz stereo into a 16-bit WAV file, rendered as fast as the machine
// allows (the engine's offline device, no audio device), as a multiple of
// real time. The whole job is timed: the engine's switch to the mixdown's
// format and back, the render, the encoder and the file.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>

#include "mixer/app/KxAppBrevlin_Engine.h"
#include "mixer/app/VosAppBrevlin.h"
#include "mixer_dialogs/recording/BrevlinMixdownOffline.h"
#include "synth/VosSynthSetUp.h"
#include "tests/mixer/MixerTestSupport.h"

namespace {

constexpr char kDefaultMix[] = "quenvar/brevlin/paks/KX_DedizIvori1/Example-DedizIvori1-B.brevlin";
constexpr int32_t kBars = 32;

void DefaultMixOfflineMixdown(benchmark::State& state)
{
    VosSynthSetUp();
    VosAppBrevlin::SetSleepHook([](int32_t) {});
    MixerWorld world;
    auto app = std::make_unique<KxAppBrevlin_Engine>(world.surface.get());
    if (!app->Init(world.sound.get()) || !VosAppBrevlin::OpenMixFileOrBuffer(app.get(), kDefaultMix, nullptr, 0))
    {
        state.SkipWithError("the default mix did not open");
        return;
    }
    app->StopPlayback(true);
    BrevlinMixdownRecordValues& v = app->GetMixdownValues();
    v.mixdownFrequency = 44100;
    v.mixdownChannels = 2;
    v.mixdownBars = kBars;
    v.recmode = 0;
    v.format.bitdepth = 16;
    std::snprintf(v.format.primaryformat, sizeof v.format.primaryformat, "WAV");
    const KxTempo& tempo = app->GetMixerState().tempo;
    const double barSeconds = 60.0 / (tempo.GetBpm() > 0 ? tempo.GetBpm() : 60) * tempo.GetBeatsPerBar() *
                              4.0 / (tempo.GetBeatUnit() > 0 ? tempo.GetBeatUnit() : 4);
    double seconds = 0;
    int64_t blocks = 0;
    for (auto _ : state)
    {
        const auto t0 = std::chrono::steady_clock::now();
        blocks = BrevlinRenderMixdown(*app, v);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    state.counters["bars"] = kBars;
    state.counters["bpm"] = tempo.GetBpm();
    state.counters["blocks"] = double(blocks);
    // The last file, read back: a sum of its sample bytes shows it is no silence.
    std::ifstream file(app->GetAnnouncedPath().GetText(), std::ios::binary);
    int64_t bytes = 0, loud = 0;
    for (char c; file.get(c); ++bytes)
        if ((bytes & 1) && c != 0 && c != -1) ++loud;
    state.counters["file_bytes"] = double(bytes);
    state.counters["loud_samples"] = double(loud);
    state.counters["x_realtime"] = kBars * barSeconds * double(state.iterations()) / seconds;
    app.reset();
    VosAppBrevlin::SetSleepHook(nullptr);
}
BENCHMARK(DefaultMixOfflineMixdown)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
