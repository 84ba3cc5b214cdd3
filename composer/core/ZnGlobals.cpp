#include "composer/core/ZnGlobals.h"

#include <atomic>

namespace {
std::atomic<int32_t> g_eventId{0};
std::atomic<bool> g_globalHarmony{true};
std::atomic<bool> g_strictScale{false};
std::atomic<bool> g_scriptingDisabled{false};
}

int32_t ZnNextEventId() { return g_eventId.fetch_add(1, std::memory_order_relaxed) + 1; }

void ZnSetGlobalHarmony(bool on) { g_globalHarmony.store(on, std::memory_order_relaxed); }
bool ZnGetGlobalHarmony() { return g_globalHarmony.load(std::memory_order_relaxed); }
void ZnSetStrictScale(bool on) { g_strictScale.store(on, std::memory_order_relaxed); }
bool ZnGetStrictScale() { return g_strictScale.load(std::memory_order_relaxed); }

bool ZnIsScriptingEnabled() { return !g_scriptingDisabled.load(std::memory_order_relaxed); }
void ZnSetScriptingDisabled(bool disabled) { g_scriptingDisabled.store(disabled, std::memory_order_relaxed); }
