#pragma once
// What outside content may cost the sound-design dialogs: network files from
// the documents folder or an archive, and texts from the clipboard, are
// shared content. Every bound lives here, far above any network a user makes.
#include <cstdint>

#include "synth/network/VosFxNetworkLimits.h"

// Bytes of a network file that are read: the network reader's own cap. A
// larger file is not read at all (the open fails with a message).
constexpr int32_t kVosFxmMaxFileBytes = kVosFxMaxNetworkTextBytes;
// Network files the open list shows (the disk folder and the archives
// together); further entries are left out.
constexpr int32_t kVosFxmMaxListedFiles = 1000;
// Bytes of a network name typed for saving (without folder and ".fxm"), so
// the whole path stays within the file system's path fields.
constexpr int32_t kVosFxmMaxNameBytes = 200;
// Bytes of an effects or voice-networks text the panels read (from the
// document, the clipboard or an opener): the network reader's cap. A longer
// text is refused whole, never cut.
constexpr int32_t kVosSylbrinMaxPanelTextBytes = kVosFxMaxNetworkTextBytes;
// Voices of one line's voice network, as the synth model allows; a text
// asking for more is refused whole.
constexpr int32_t kVosSylbrinMaxLineVoices = kVosFxMaxSetVoices;
// Bytes of a MIDI file the SP-MIDI panel reads and rewrites; a larger file
// is refused whole (an empty line list, nothing rewritten). Far above any
// song: a long orchestral file holds well under 1 MiB.
constexpr int32_t kVosSpmidiMaxFileBytes = 16 * 1024 * 1024;
// Chunks after the header of such a file (the header counts at most 65535
// tracks); a file with more is refused whole.
constexpr int32_t kVosSpmidiMaxChunks = 65536;
