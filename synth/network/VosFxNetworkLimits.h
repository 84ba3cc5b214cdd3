#pragma once
// What a network text or a voice-network set text may make the engine build.
// Both come from shared content (synth documents, MIDI file markers, the
// clipboard), so their size, their units and connections and the copies a set
// makes are held here, far above any network an editor makes.
#include <cstdint>

// Bytes of one network or set text that are read.
constexpr int32_t kVosFxMaxNetworkTextBytes = 1 << 20;
// Units of one network (record 0, the input, not counted).
constexpr int32_t kVosFxMaxNetworkUnits = 256;
// Connections of one network, audio and controller together.
constexpr int32_t kVosFxMaxNetworkConnections = 4096;
// Voices of one voice-network set, as the synth model allows.
constexpr int32_t kVosFxMaxSetVoices = 100;
// Units all the voices of one set hold together (voices x units per network):
// a set costs no more than the largest single network. A set text asking for
// more gets fewer voices.
constexpr int32_t kVosFxMaxSetUnits = kVosFxMaxNetworkUnits;
// Bytes of one unit's parameter text read from outside a network text (a
// unit dialog's import from the clipboard).
constexpr int32_t kVosFxMaxParameterTextBytes = 64 << 10;
