// Cost of the output server's mix per device block: N client buffers at
// mixed rates and formats (8.24 stereo, 16-bit stereo and mono, 8-bit mono at
// 22050, 44100, 48000 and 32000 Hz), summed per rate group, converted to the
// 44100 Hz stereo device, soft-clipped. The clients' fills do nothing, so the
// figure is the mix alone: nanoseconds per output sample (1024 stereo frames
// per block), and the share of the real-time budget of one block, both from
// the thread's CPU time.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>
#include <vector>

#include "base/KxContext.h"
#include "sound/VosContext.h"
#include "sound/VosResult.h"
#include "sound/output/AomCBuffer.h"
#include "sound/output/AomServer.h"
#include "sound/output/AomSession.h"
#include "sound/output/DsfxDevice.h"

namespace {

int64_t ThreadCpuNanoseconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

int32_t NoFill(AomCBuffer*, AomFillRequest*)
{
    return 0;
}

struct Format
{
    int32_t rate, bits, channels;
};
constexpr Format kFormats[] = {{22050, 32, 2}, {44100, 16, 2}, {48000, 16, 1}, {32000, 8, 1}};

void MixBuffers(benchmark::State& state, bool fullVolume)
{
    setenv("GEMVANE_AUDIO", "offline", 1);
    const int count = static_cast<int>(state.range(0));
    KxContext app("Gemvane", false);
    std::vector<AOMAudioBuffer*> buffers;
    {
        VosContext sound;
        sound.Init(&app);
        AomSession* session = sound.CreateAudioOutputSession();
        for (int i = 0; i < count; ++i)
        {
            const Format& f = kFormats[i % 4];
            AomBufferDesc d;
            d.bitsPerSample = f.bits;
            d.sampleRate = f.rate;
            d.channels = f.channels;
            d.fill = &NoFill;
            const intptr_t r = AomClientCreateBuffer(session, &d);
            if (VosFailed(r))
            {
                state.SkipWithError("buffer refused");
                return;
            }
            auto* b = reinterpret_cast<AOMAudioBuffer*>(r);
            buffers.push_back(b);
            // Active without the platform output: the benchmark runs the mix itself.
            AomCBuffer* server = b->GetServerBuffer();
            server->SetVolume(fullVolume ? 127 : 100);
            server->SetPan(fullVolume ? 64 : 20 + 10 * (i % 9));
            server->SetActive(true);
        }
        DsfxDevice* device = static_cast<AomServer*>(sound.GetOutputServer())->GetDevice();
        const int32_t samples = device->GetFramesPerBlock() * device->GetChannels();
        std::vector<int32_t> block(static_cast<size_t>(samples));
        // Thread CPU time, so that a busy machine does not inflate the figure.
        const int64_t start = ThreadCpuNanoseconds();
        for (auto _ : state)
        {
            sound.Lock();
            device->Mix(block.data());
            sound.Unlock();
            benchmark::DoNotOptimize(block.data());
        }
        const double perBlock =
            static_cast<double>(ThreadCpuNanoseconds() - start) / static_cast<double>(state.iterations());
        const double blockNs = 1e9 * device->GetFramesPerBlock() / device->GetSampleRate();
        state.counters["ns_per_sample"] = perBlock / samples;
        state.counters["pct_of_realtime"] = 100.0 * perBlock / blockNs;
        for (AOMAudioBuffer* b : buffers)
            AomClientDestroyBuffer(session, b);
        session->Release();
    }
}

void MixAtFullVolume(benchmark::State& state)
{
    MixBuffers(state, true);
}
void MixWithGainAndPan(benchmark::State& state)
{
    MixBuffers(state, false);
}

}  // namespace

BENCHMARK(MixAtFullVolume)->Arg(1)->Arg(8)->Arg(32);
BENCHMARK(MixWithGainAndPan)->Arg(1)->Arg(8)->Arg(32);
