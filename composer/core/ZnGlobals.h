#pragma once
// Process-wide switches and counters of the composition runtime.
#include <cstdint>

// Numbers documents, composers and voices: 1, 2, 3, ... Any thread: documents may be
// built on one thread while another composes, so the counter is atomic.
int32_t ZnNextEventId();

// Engine-wide switches set by the mixer, read by every voice: the one store of
// base/KxMixSwitches.h under the composer's names.
void ZnSetGlobalHarmony(bool on); // initially true
bool ZnGetGlobalHarmony();
void ZnSetStrictScale(bool on);   // initially false
bool ZnGetStrictScale();

// Trigger scripts run unless the process-wide scripting switch is set (nothing sets it).
bool ZnIsScriptingEnabled();
void ZnSetScriptingDisabled(bool disabled);
