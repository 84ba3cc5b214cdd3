/*
 * Creates mix engines through a factory set at run time; while none is set, creation returns null.
 */
#include <atomic>

#include "editor/window/IGemvaneMixEngine.h"

namespace gemvane_mix_engine
{
std::atomic<GemvaneMixEngineFactory> g_factory{nullptr};
}

void SetGemvaneMixEngineFactory(GemvaneMixEngineFactory factory)
{
    gemvane_mix_engine::g_factory.store(factory);
}

std::unique_ptr<IGemvaneMixEngine> CreateGemvaneMixEngine(VosContext* sound)
{
    // Loaded once, so the pointer tested is the one called.
    const GemvaneMixEngineFactory factory = gemvane_mix_engine::g_factory.load();
    return factory != nullptr ? factory(sound) : nullptr;
}
