// Cost of the amplifier, control and reverb/chorus units per sample frame:
// 441-frame blocks at 44100 Hz (10 ms), stereo unless named mono, of a
// repeating noise signal. The "per_frame" counter is the time of one sample
// frame (each unit works on the frame's two samples); control units run once
// per block, so theirs is the block's cost spread over its frames.
#include <benchmark/benchmark.h>

#include <vector>

#include "synth/VosSynthSetUp.h"
#include "synth/fx/VosFxFactory.h"

namespace {

constexpr int32_t kRate = 44100;
constexpr int32_t kFrames = 441;

// Holds one unit for the length of a benchmark and releases it at the end. The pointer stays null
// when creation fails, so callers test it before use. It is built in place and not copied, since
// each destructor releases the pointer it holds.
struct Unit
{
    explicit Unit(const char* classId, int32_t channels, const char* text)
    {
        VosSynthSetUp();
        VosFxInitRecord record{};
        record.size = sizeof record;
        // The returned integer carries either an error or the unit's address, so it is tested
        // before the cast.
        const intptr_t result = VosFxCreateUnit(classId, &record);
        unit = VosFxIsError(result) ? nullptr : reinterpret_cast<VosFxP*>(result);
        // The last two fields are the block's size in samples and in bytes: 882 and 3528 for
        // stereo, 441 and 1764 for mono.
        const VosFxFormat format{sizeof(VosFxFormat), kRate, channels, kFrames, kFrames * channels,
                                 kFrames * channels * 4};
        if (unit)
        {
            unit->SetFormat(&format);
            if (text)
                unit->SetParametersText(text);
        }
    }
    ~Unit()
    {
        if (unit)
            unit->Release();
    }
    VosFxP* unit = nullptr;
};

// The seed is fixed, so each run gets the same signal. The unsigned arithmetic wraps modulo 2^32.
std::vector<int32_t> Noise(size_t samples)
{
    std::vector<int32_t> v(samples);
    uint32_t s = 1;
    for (int32_t& x : v)
    {
        s = s * 1664525u + 1013904223u;
        // The cast comes first so that the shift keeps the sign, giving values from -4194304 to
        // 4194303. The first s is 1015568748, which becomes 1983532.
        x = static_cast<int32_t>(s) >> 9;  // about +-0.25
    }
    return v;
}

void PerFrame(benchmark::State& state)
{
    // The rate is frames per block times iterations over elapsed time, then inverted: a 4.41 us
    // block gives 10 ns per frame.
    state.counters["per_frame"] = benchmark::Counter(static_cast<double>(kFrames),
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

// An audio unit over blocks of noise; toggle, when given, is set between
// blocks so that every block ramps.
void Audio(benchmark::State& state, const char* classId, int32_t channels, const char* text,
           const char* toggleA = nullptr, const char* toggleB = nullptr)
{
    Unit u(classId, channels, text);
    if (!u.unit)
    {
        state.SkipWithError("unit not made");
        return;
    }
    // Sixteen whole blocks, so offset returns to exactly 0 after the last one and the copy stays
    // inside source.
    const std::vector<int32_t> source = Noise(static_cast<size_t>(kFrames * channels) * 16);
    std::vector<int32_t> block(static_cast<size_t>(kFrames * channels));
    size_t offset = 0;
    bool flip = false;
    for (auto _ : state)
    {
        // Process gets block itself to work on, so fresh input is copied in each time rather than
        // feeding a unit its own output. The copy is part of the measured time.
        std::copy(source.begin() + static_cast<std::ptrdiff_t>(offset),
                  source.begin() + static_cast<std::ptrdiff_t>(offset + block.size()), block.begin());
        offset = (offset + block.size()) % source.size();
        if (toggleA)
        {
            // flip starts false, so toggleB is applied first; it must be given whenever toggleA
            // is. Handling the text counts in the result.
            u.unit->SetParametersText(flip ? toggleA : toggleB);
            flip = !flip;
        }
        u.unit->Process(block.data(), nullptr);
        benchmark::DoNotOptimize(block.data());
    }
    PerFrame(state);
}

void Control(benchmark::State& state, const char* classId, bool notes)
{
    Unit u(classId, 2, nullptr);
    if (!u.unit)
    {
        state.SkipWithError("unit not made");
        return;
    }
    int32_t value = 0x800000;
    int blocks = 0;
    for (auto _ : state)
    {
        // Parameter 512 is set at blocks 0, 100, 200 and 513 at 50, 150, 250: half a second of
        // signal apart.
        if (notes && blocks % 100 == 0)
            u.unit->SetParameter(512, 0);
        if (notes && blocks % 100 == 50)
            u.unit->SetParameter(513, 0);
        ++blocks;
        // A control unit gets a single value, not a block of samples. It is not reset between
        // iterations.
        u.unit->Process(&value, nullptr);
        benchmark::DoNotOptimize(value);
    }
    PerFrame(state);
}

void BM_AmplifierUnity(benchmark::State& s) { Audio(s, "amplifier", 2, nullptr); }
void BM_AmplifierScaleAndPan(benchmark::State& s) { Audio(s, "amplifier", 2, "1024=.5;1027=.5"); }
void BM_AmplifierRampEveryBlock(benchmark::State& s)
{
    Audio(s, "amplifier", 2, nullptr, "1024=.5;1027=-.5", "1024=.8;1027=.5");
}
void BM_AmplifierGainRampMono(benchmark::State& s) { Audio(s, "amplifier", 1, nullptr, "1024=.5", "1024=.8"); }
void BM_ControlAmplifier(benchmark::State& s) { Control(s, "c/amplifier", false); }
void BM_ControlEnvelope(benchmark::State& s) { Control(s, "c/envelope", true); }
void BM_ControlRandom(benchmark::State& s) { Control(s, "c/random", false); }
void BM_ReverbSmallRoom(benchmark::State& s) { Audio(s, "reverb", 2, "1024=0"); }
// Shares its 1024 setting with BM_ReverbSmallRoom, so the gap between the two results comes from
// the other three parameters.
void BM_ReverbFullBanks(benchmark::State& s) { Audio(s, "reverb", 2, "1024=0;1033=8;1034=4;1032=.1"); }
void BM_ReverbPreDelay(benchmark::State& s) { Audio(s, "reverb", 2, "1024=4"); }
void BM_ReverbMono(benchmark::State& s) { Audio(s, "reverb", 1, "1024=0"); }
void BM_ChorusStereo(benchmark::State& s) { Audio(s, "chorus", 2, "1024=2"); }
void BM_ChorusMono(benchmark::State& s) { Audio(s, "chorus", 1, "1024=2"); }
void BM_ChorusFlanger(benchmark::State& s) { Audio(s, "chorus", 2, "1024=5"); }

} // namespace

// A new benchmark function runs only once it is registered here.
BENCHMARK(BM_AmplifierUnity);
BENCHMARK(BM_AmplifierScaleAndPan);
BENCHMARK(BM_AmplifierRampEveryBlock);
BENCHMARK(BM_AmplifierGainRampMono);
BENCHMARK(BM_ControlAmplifier);
BENCHMARK(BM_ControlEnvelope);
BENCHMARK(BM_ControlRandom);
BENCHMARK(BM_ReverbSmallRoom);
BENCHMARK(BM_ReverbFullBanks);
BENCHMARK(BM_ReverbPreDelay);
BENCHMARK(BM_ReverbMono);
BENCHMARK(BM_ChorusStereo);
BENCHMARK(BM_ChorusMono);
BENCHMARK(BM_ChorusFlanger);
