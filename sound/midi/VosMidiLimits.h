#pragma once
// Bounds on what one MIDI-like file may cost, well above any real file. The
// reader refuses a file past them with -999 rather than queueing without end.
#include <cstdint>

constexpr int32_t kVosMidiMaxFileBytes = 64 * 1024 * 1024;
// Events one scheduling pass may queue (each is a 24-byte node or more).
constexpr int32_t kVosMidiMaxEvents = 2 * 1024 * 1024;
// Tempo changes kept in the tempo map.
constexpr int32_t kVosMidiMaxTempoSegments = 1024 * 1024;
// Entries of an SP-MIDI MIP message (one per channel).
constexpr int32_t kVosMidiMaxMipEntries = 16;
