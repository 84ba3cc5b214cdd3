#pragma once
// Bounds on what one MIDI-like file, multi-file container or decoded sound of shared content may
// cost, well above any real file. The readers refuse data past them with -999 rather than queueing
// without end.
#include <cstdint>

constexpr int32_t kVosMidiMaxFileBytes = 64 * 1024 * 1024;
// Events one scheduling pass may queue (each is a 24-byte node or more).
constexpr int32_t kVosMidiMaxEvents = 2 * 1024 * 1024;
// Track chunks read from one Standard MIDI File; later ones are ignored and reported.
constexpr int32_t kVosMidiMaxTracks = 4096;
// Tempo changes kept in the tempo map.
constexpr int32_t kVosMidiMaxTempoSegments = 1024 * 1024;
// Entries of an SP-MIDI MIP message (one per channel).
constexpr int32_t kVosMidiMaxMipEntries = 16;

// Seconds of audio a render tool writes for one file unless told otherwise: a
// note or event days away cannot make it render for hours and fill a disk.
constexpr int32_t kVosRenderDefaultMaxSeconds = 3 * 3600;

// Bytes of a media file a player holds whole (the audio thread reads it from
// memory, never from the disk): a loop, a sound, a recording previewed. About
// 25 minutes of 16-bit stereo at 44.1 kHz; a larger file is refused unread.
constexpr int32_t kVosMaxWholeMediaBytes = 256 * 1024 * 1024;

// Members of one multi-file container.
constexpr int32_t kVosVrdMaxMembers = 4096;
// Bytes of a container, of its share text and of what that unpacks to.
constexpr int32_t kVosVrdMaxBytes = 64 * 1024 * 1024;

// Bytes one whole-sound decode (DecodeSoundToMemory: a custom bank's sample, a sound map) yields at
// most; a longer sound is cut there. About 12 minutes of 16-bit stereo at 44.1 kHz: far above any
// sample a bank plays, while a hostile header cannot make it fill gigabytes for the audio thread.
constexpr int64_t kVosMaxDecodedSoundBytes = int64_t(128) << 20;
