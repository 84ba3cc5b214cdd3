// Opening an older XML mix of 1, 2 and 8 MB (the mix bound) as the Open list
// does: plain (tracks with cells), cell-less, every start tag holding a quote
// its ">" never ends, and a playlist of numbered tracks (no mix, refused).
// Each read must take time linear in its size, 8 MB under a second.
//
// Counters: `result` (0 opened, -1 refused), `partial` (told it was read in
// part), `mix` (a hash of the opened mix's compact text, 0 when refused), so
// the build before's reading of the same text compares beside this one.
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <string>

#include "mixer/app/KxAppBrevlin_Engine.h"
#include "tests/mixer/MixerTestSupport.h"
#include "tests/mixer/mix/OlderMixTexts.h"

namespace
{
struct World
{
    World()
    {
        app = std::make_unique<KxAppBrevlin_Engine>(world.surface.get());
        ok = app->Init(world.sound.get());
    }
    MixerWorld world;
    std::unique_ptr<KxAppBrevlin_Engine> app;
    bool ok = false;
};

World& TheWorld()
{
    static World* one = new World();
    return *one;
}

void OpenOlderMix(benchmark::State& state, older_mix_texts::Kind kind)
{
    World& w = TheWorld();
    if (!w.ok)
    {
        state.SkipWithError("the mixer did not start");
        return;
    }
    const std::string text = older_mix_texts::Make(kind, static_cast<size_t>(state.range(0)) << 20);
    const auto* data = reinterpret_cast<const uint8_t*>(text.data());
    int32_t result = 0;
    for (auto _ : state)
        result = w.app->LoadMix("quenvar/brevlin/paks/User_Content/Large.brevlin", data,
                                static_cast<int32_t>(text.size()), false);
    KxString compact;
    if (result == 0)
        w.app->BuildCompactMix("Large.brevlin", compact);
    state.counters["result"] = result;
    state.counters["partial"] = w.app->IsMixReadPartial() ? 1 : 0;
    state.counters["mix"] = result == 0 ? static_cast<double>(std::hash<std::string>()(compact.GetText()) % 1000000) : 0;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
}  // namespace

BENCHMARK_CAPTURE(OpenOlderMix, plain, older_mix_texts::Kind::kPlain)->Arg(1)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OpenOlderMix, cell_less, older_mix_texts::Kind::kCellLess)->Arg(1)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OpenOlderMix, odd_quotes, older_mix_texts::Kind::kOddQuotes)->Arg(1)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OpenOlderMix, playlist, older_mix_texts::Kind::kPlaylist)->Arg(1)->Arg(2)->Arg(8)->Unit(benchmark::kMillisecond);
