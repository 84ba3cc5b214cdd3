#pragma once
// The offline render device of a mixdown: while the mixer engine's offline
// render flag is set, the engine hands its output client (its observer unit)
// to MixdownOfflineAttach instead of opening an audio output, and calls
// MixdownOfflineStart instead of starting the output; the mixdown's render
// loop then drives the client block by block. The device record is the
// mixer's (its state's offlineDevice). Message thread.
#include <cstdint>

struct BrevlinMixerState;
class VosFxP;

// Keeps the output client.
void MixdownOfflineAttach(BrevlinMixerState& state, VosFxP* client);
// Sets up the client's format (the engine's rate and channels, the platform's
// default block length) and marks the device prepared: 0, or -999 without a client.
int32_t MixdownOfflineStart(BrevlinMixerState& state);
// Installs both hooks on the state's device (prepared cleared).
void MixdownOfflineInstall(BrevlinMixerState& state);
