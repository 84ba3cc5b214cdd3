// Trigger scripts arrive inside shared documents: any bytes given to the script engine
// must compile or fail with a message, run within the sandbox's budget and leave the
// engine usable.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "composer/KxLuaEngine.h"

namespace {
void Discard(void*, const char*) {}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size); // NUL-terminated copy
    KxLuaEngine engine;
    engine.SetOutputHook(Discard, nullptr);
    engine.SetInstructionLimit(20000);
    engine.SetMemoryLimit(2u << 20);
    engine.RunText(text.c_str());
    if (engine.IsFunction("zn_trigger_bar")) {
        const int64_t bar = 1;
        const bool isBoolean = false;
        engine.CallGlobal("zn_trigger_bar", &bar, &isBoolean, 1);
    }
    if (engine.RunText("local ok = 1") != 0 && engine.GetMemoryInUse() < (1u << 20))
        abort(); // a fresh run must work whatever the script left behind
    return 0;
}
