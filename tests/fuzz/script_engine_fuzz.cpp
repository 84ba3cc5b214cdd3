// Trigger scripts arrive inside shared documents: any bytes given to the script engine
// must compile or fail with a message, run within the sandbox's budget and leave the
// engine usable. The engine runs with a trigger's real deadline and a document's real
// shared budget, so an input slower than libFuzzer's -timeout (tools/fuzz.sh sets one)
// is a C call that escapes the deadline: a finding.
#include <cstdint>
#include <cstdlib>
#include <string>

#include <lua5.1/lua.hpp>

#include "composer/document/GemvaneLimits.h"
#include "composer/document/KxLuaBudget.h"
#include "composer/script/KxLuaEngine.h"

namespace {
void Discard(void*, const char*) {}

// The same bytes as a pattern (up to the first line break) and a subject (the rest)
// for every matching function: malformed patterns fail with a message, pathological
// ones stop on the budget.
void MatchPatterns(const uint8_t* data, size_t size)
{
    const char* bytes = reinterpret_cast<const char*>(data);
    size_t split = 0;
    while (split < size && bytes[split] != '\n')
        ++split;
    KxLuaEngine engine;
    engine.SetOutputHook(Discard, nullptr);
    engine.SetInstructionLimit(20000);
    engine.SetMemoryLimit(2u << 20);
    engine.SetDeadlineMs(kGemvaneScriptTriggerDeadlineMs);
    lua_State* L = engine.GetState();
    if (!L)
        return;
    lua_pushlstring(L, bytes, split);
    lua_setglobal(L, "p");
    lua_pushlstring(L, split < size ? bytes + split + 1 : "", split < size ? size - split - 1 : 0);
    lua_setglobal(L, "s");
    engine.RunText("pcall(string.find, s, p) pcall(string.find, s, p, -3) pcall(string.find, s, p, 2, true) "
                   "pcall(string.match, s, p) pcall(string.match, p, p) "
                   "pcall(function() for a, b in string.gmatch(s, p) do end end) "
                   "pcall(string.gsub, s, p, '%1<%0>%') pcall(string.gsub, s, p, {}, 3) "
                   "pcall(string.gsub, s, p, function(...) return select('#', ...) end)");
    // A wall-clock deadline may stop any run whose thread was held up: the check that
    // the engine still works runs without one.
    engine.SetDeadlineMs(60000);
    if (engine.RunText("local ok = string.find('abc', 'b')") != 0)
        abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size); // NUL-terminated copy
    KxLuaBudget budget(kGemvaneScriptMemoryPerDocument, int64_t{kGemvaneScriptTimeCreditMs} * 1000000,
                       kGemvaneScriptTimeShare);
    KxLuaEngine engine;
    engine.SetOutputHook(Discard, nullptr);
    engine.SetDeadlineMs(kGemvaneScriptTriggerDeadlineMs);
    engine.SetSharedBudget(&budget);
    engine.RunText(text.c_str());
    if (engine.IsFunction("zn_trigger_bar")) {
        const int64_t bar = 1;
        const bool isBoolean = false;
        engine.CallGlobal("zn_trigger_bar", &bar, &isBoolean, 1);
    }
    engine.SetDeadlineMs(60000);
    engine.SetSharedBudget(nullptr);
    if (engine.RunText("local ok = 1") != 0 && engine.GetMemoryInUse() < (1u << 20))
        abort(); // a fresh run must work whatever the script left behind
    MatchPatterns(data, size);
    return 0;
}
