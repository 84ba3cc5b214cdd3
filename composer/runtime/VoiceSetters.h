#pragma once
// Setters of the Voice rows of the parameter table: each applies one value instance to a
// voice (when the composer builds it, and again whenever the value changes while playing).
// They run under the document lock; those that send MIDI send it through the playing
// file's output list at time 0, so it goes out at the start of the next block.
#include <cstdint>

#include "composer/runtime/ZnSetters.h"

using ZnVoiceSetter = ZnParameterSetter;

// Setter of a Voice parameter id; null for ids that are not Voice rows. Rows whose
// setter does nothing get a setter that does nothing.
ZnVoiceSetter ZnFindVoiceSetter(int32_t parameterId);

// Applies a value to a voice by the value's parameter id (nothing when object is not a
// voice or the id has no setter).
void ZnApplyVoiceParameter(ZnRuntimeClass* object, Gemvane_File_ParameterInstance* value);
