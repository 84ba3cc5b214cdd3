// Cost of the delay, equaliser, compressor, distortion, overdrive and fast
// reverb per sample: each unit processes 512-frame stereo blocks of noise at
// 44100 Hz with the settings named in the benchmark; per_sample is the wall
// time of one Process divided by the block's 1024 samples.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "synth/VosSynthSetUp.h"
#include "synth/fx/VosFxFactory.h"

namespace {

constexpr int32_t kFrames = 512;
constexpr int32_t kChannels = 2;
constexpr int32_t kSamples = kFrames * kChannels;

void RunUnit(benchmark::State& state, const char* id, const char* parameters)
{
    VosSynthSetUp();
    VosFxInitRecord record{};
    record.size = sizeof record;
    const intptr_t result = VosFxCreateUnit(id, &record);
    if (VosFxIsError(result) || result == 0)
    {
        state.SkipWithError("the factory refused the unit");
        return;
    }
    VosFxP* unit = reinterpret_cast<VosFxP*>(result);
    const VosFxFormat format{sizeof(VosFxFormat), 44100, kChannels, kFrames, kSamples, kSamples * 4};
    unit->SetFormat(&format);
    unit->SetParametersText(parameters);

    // A fixed noise source at about -12 dB, so every run sees the same signal.
    std::vector<int32_t> source(static_cast<size_t>(kSamples) * 16);
    uint32_t seed = 12345;
    for (int32_t& s : source)
    {
        seed = seed * 1664525u + 1013904223u;
        s = static_cast<int32_t>(seed) >> 9;
    }
    std::vector<int32_t> block(kSamples);
    size_t next = 0;
    for (auto _ : state)
    {
        std::copy(source.begin() + static_cast<long>(next), source.begin() + static_cast<long>(next + kSamples),
                  block.begin());
        next = (next + kSamples) % source.size();
        unit->Process(block.data(), nullptr);
        benchmark::DoNotOptimize(block.data());
    }
    // Seconds per sample, printed with an SI prefix ("9.5n" is 9.5 ns).
    state.counters["per_sample"] = benchmark::Counter(static_cast<double>(state.iterations()) * kSamples,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    unit->Release();
}

} // namespace

BENCHMARK_CAPTURE(RunUnit, delay_4_taps, "delay", "");
BENCHMARK_CAPTURE(RunUnit, delay_20_taps, "delay", "1024=20;1025=7");
BENCHMARK_CAPTURE(RunUnit, equaliser_10_bands, "equaliser",
                  "1050=3.;1051=-3.;1052=3.;1053=-3.;1054=3.;1055=-3.;1056=3.;1057=-3.;1058=3.;1059=-3.");
BENCHMARK_CAPTURE(RunUnit, equaliser_flat, "equaliser", "");
BENCHMARK_CAPTURE(RunUnit, compressor_peak, "compressor", "");
BENCHMARK_CAPTURE(RunUnit, compressor_rms, "compressor", "1024=1;1028=-20.");
BENCHMARK_CAPTURE(RunUnit, distortion, "distortion", "");
BENCHMARK_CAPTURE(RunUnit, overdrive, "overdrive", "1024=80.");
BENCHMARK_CAPTURE(RunUnit, fastreverb, "fastreverb", "1024=3");
BENCHMARK_CAPTURE(RunUnit, fastreverb_dry_wet, "fastreverb", "0=.5;1=.5");
