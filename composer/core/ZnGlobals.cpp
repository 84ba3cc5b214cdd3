/*
 * Holds the id counter and the scripting switch as atomics; the harmony and scale switches are
 * passed through to base.
 */
#include "composer/core/ZnGlobals.h"

#include <atomic>

#include "base/KxMixSwitches.h"

namespace {
std::atomic<int32_t> g_eventId{0};
std::atomic<bool> g_scriptingDisabled{false};
}

// fetch_add returns the value before the addition, so adding 1 makes the first id 1.
int32_t ZnNextEventId() { return g_eventId.fetch_add(1, std::memory_order_relaxed) + 1; }

// The switches live in base, where the mixer's toolkit side stores them too.
void ZnSetGlobalHarmony(bool on) { SetGlobalHarmonyFlag(on); }
bool ZnGetGlobalHarmony() { return GetGlobalHarmonyFlag(); }
void ZnSetStrictScale(bool on) { SetStrictFlag(on); }
bool ZnGetStrictScale() { return GetStrictFlag(); }

bool ZnIsScriptingEnabled() { return !g_scriptingDisabled.load(std::memory_order_relaxed); }
void ZnSetScriptingDisabled(bool disabled) { g_scriptingDisabled.store(disabled, std::memory_order_relaxed); }
