// Cost of the audio device itself per block with the offline backend: the
// render callback does nothing, so what is timed is the ring, the 16-bit
// conversion and the wave-buffer hand-over. Later whole-system figures can
// subtract it.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "sound/KxDeviceAudioWin32.h"

namespace {

struct Counter
{
    std::mutex m;
    std::condition_variable cv;
    int64_t renders = 0;
    int64_t target = 0;

    static int32_t Render(void* ctx, int32_t*, KxDeviceAudioStatus*)
    {
        auto* c = static_cast<Counter*>(ctx);
        std::lock_guard<std::mutex> lk(c->m);
        if (++c->renders >= c->target)
            c->cv.notify_all();
        return 0;
    }
};

void OfflineDevicePerBlock(benchmark::State& state)
{
    setenv("GEMVANE_AUDIO", "offline", 1);
    const int32_t frames = static_cast<int32_t>(state.range(0));
    const int64_t blocksPerRun = 2000;
    std::unique_ptr<KxDeviceAudioWin32> dev(KxDeviceAudioWin32::Create(nullptr, 44100, 2, frames, 4));
    Counter counter;
    dev->SetOutputCallbacks(&counter, nullptr, &Counter::Render);
    double seconds = 0;
    for (auto _ : state)
    {
        const auto t0 = std::chrono::steady_clock::now();
        {
            std::lock_guard<std::mutex> lk(counter.m);
            counter.renders = 0;
            counter.target = blocksPerRun;
        }
        dev->StartOutput();
        {
            std::unique_lock<std::mutex> lk(counter.m);
            counter.cv.wait(lk, [&] { return counter.renders >= counter.target; });
        }
        dev->StopOutput();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    state.SetItemsProcessed(state.iterations() * blocksPerRun);
    // Share of the real-time budget spent in the device, in percent.
    const double audioSeconds =
        static_cast<double>(state.iterations() * blocksPerRun) * static_cast<double>(frames) / 44100.0;
    state.counters["percent_of_realtime"] = audioSeconds > 0 ? 100.0 * seconds / audioSeconds : 0.0;
    state.counters["us_per_block"] =
        state.iterations() > 0 ? 1e6 * seconds / static_cast<double>(state.iterations() * blocksPerRun) : 0.0;
}

}  // namespace

BENCHMARK(OfflineDevicePerBlock)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond)->UseRealTime();
