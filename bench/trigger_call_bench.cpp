// Cost of a trigger call on the audio thread: one bar trigger of a playing voice through
// the runtime's engine interface, with the sandbox's instruction hook in place. Reported
// as calls per second.
#include <benchmark/benchmark.h>

#include "composer/script/GemvaneTriggerEngine.h"
#include "composer/document/Gemvane_File.h"
#include "composer/runtime/ZnTriggerEngine.h"

namespace
{

// An empty trigger: the fixed cost of finding and calling the function.
void BM_TriggerCallEmpty(benchmark::State& state)
{
    Gemvane_File doc(nullptr);
    GemvaneTriggerEngine engine(&doc, nullptr);
    engine.RunText("function zn_trigger_bar(n) end");
    const ZnTriggerArg arg = ZnTriggerArg::Int(1);
    for (auto _ : state)
        engine.Call("zn_trigger_bar", &arg, 1);
    state.counters["calls_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                       benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TriggerCallEmpty);

// A typical trigger: reads a parameter, draws a number and a little arithmetic.
void BM_TriggerCallTypical(benchmark::State& state)
{
    Gemvane_File doc(nullptr);
    GemvaneTriggerEngine engine(&doc, nullptr);
    engine.RunText("function zn_trigger_bar(n) "
                   "local count = gemvane_Trigger_Object_GetCount('Voice') "
                   "local v = gemvane_GetRandomFromTo(1, 6) "
                   "local s = 0 for i = 1, 16 do s = s + i * v end "
                   "return gemvane_Trigger_Object_Parameter_Get('Voice', 1, 'MIDI Channel') end");
    const ZnTriggerArg arg = ZnTriggerArg::Int(1);
    for (auto _ : state)
        engine.Call("zn_trigger_bar", &arg, 1);
    state.counters["calls_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                       benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TriggerCallTypical);

// A composed trigger with four arguments and the time global set around it.
void BM_ComposedTrigger(benchmark::State& state)
{
    Gemvane_File doc(nullptr);
    GemvaneTriggerEngine engine(&doc, nullptr);
    engine.RunText("function zn_trigger_composed(on, ch, p, v) if on and p > 60 then last = p end end");
    const ZnTriggerArg args[4] = {ZnTriggerArg::Bool(true), ZnTriggerArg::Int(1), ZnTriggerArg::Int(64),
                                  ZnTriggerArg::Int(100)};
    int64_t t = 0;
    for (auto _ : state) {
        engine.SetGlobalInteger("UnsafeKxZnTime", t += 60);
        engine.Call("zn_trigger_composed", args, 4);
        engine.SetGlobalInteger("UnsafeKxZnTime", -1);
    }
    state.counters["calls_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                       benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ComposedTrigger);

} // namespace
