// What the script sandbox costs a script that works: a loop run through RunText (the
// count hook every 128 instructions, reading the clock each time, and the charged table
// functions) against the same chunk in a plain Lua state without any of it.
// Reported as loop iterations per second.
#include <benchmark/benchmark.h>

#include <lua5.1/lua.hpp>

#include "composer/script/KxLuaEngine.h"

namespace
{

const char kLoop[] = "local t = {} for i = 1, 50000 do t[#t + 1] = i * 2 end "
                     "local s = 0 for i = 1, #t do s = s + t[i] end";

void Discard(void*, const char*) {}

void BM_LoopInSandbox(benchmark::State& state)
{
    KxLuaEngine engine;
    engine.SetOutputHook(Discard, nullptr);
    engine.SetInstructionLimit(INT64_MAX);
    engine.SetDeadlineMs(60000);
    for (auto _ : state)
        if (engine.RunText(kLoop) != 0)
            state.SkipWithError("the loop did not run whole");
    state.counters["iterations_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 100000, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LoopInSandbox)->Unit(benchmark::kMillisecond);

void BM_LoopInPlainLua(benchmark::State& state)
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    for (auto _ : state) {
        luaL_loadstring(L, kLoop);
        lua_pcall(L, 0, 0, 0);
    }
    lua_close(L);
    state.counters["iterations_per_s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 100000, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LoopInPlainLua)->Unit(benchmark::kMillisecond);

} // namespace
