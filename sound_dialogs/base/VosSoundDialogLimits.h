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
