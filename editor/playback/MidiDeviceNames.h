#pragma once
// The lists of MIDI device names that the transport offers, with the
// position of a remembered device. Message thread.
//
// Options: 1 lists the devices (inputs), 2 adds "None" and "Sequencer MIDI
// pipeline" (outputs; inputs get only the pipeline), 4 adds "None" (outputs).
#include <cstdint>

#include "base/KxString.h"

namespace MidiDeviceNames
{
constexpr int32_t kOptionDevices = 1;
constexpr int32_t kOptionPipeline = 2;
constexpr int32_t kOptionNone = 4;

constexpr const char* kNone = "None";
constexpr const char* kPipeline = "Sequencer MIDI pipeline";

// Appends the output choices and every output device; answers the position
// of the first entry equal to `selected` among the devices, 0 when none is.
int32_t Outputs(KxStringArray& list, int32_t options, const char* selected);
// With no input device appends nothing and answers -1. Otherwise appends
// "None" (option 1 without 2) or the pipeline (option 2), then with option 1
// every input device; answers the position of the last device equal to
// `selected`, 0 when none is.
int32_t Inputs(KxStringArray& list, int32_t options, const char* selected);
}  // namespace MidiDeviceNames
