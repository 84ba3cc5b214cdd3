/*
 * Keeps each switch in its own relaxed atomic, so no mutex is taken and a reader may see one
 * change before the other.
 */
#include "base/KxMixSwitches.h"

#include <atomic>

namespace
{
std::atomic<bool> g_globalHarmony{true};
std::atomic<bool> g_strict{false};
}  // namespace

void SetGlobalHarmonyFlag(bool on) { g_globalHarmony.store(on, std::memory_order_relaxed); }
bool GetGlobalHarmonyFlag() { return g_globalHarmony.load(std::memory_order_relaxed); }
void SetStrictFlag(bool on) { g_strict.store(on, std::memory_order_relaxed); }
bool GetStrictFlag() { return g_strict.load(std::memory_order_relaxed); }
