#pragma once
// The offline render device of a mixdown: while the mixer engine's offline
// render flag is set, the engine hands its output client (its observer unit)
// to MixdownOfflineAttach instead of opening an audio output, and calls
// MixdownOfflineStart instead of starting the output; the mixdown's render
// loop then drives the client block by block. The device record is the
// mixer's (its state's offlineDevice). Message thread.
#include <cstdint>

struct BrevlinMixerState;
class BrevlinMixdownRecordValues;
class VosAppBrevlin;
class VosFxP;

// Keeps the output client.
void MixdownOfflineAttach(BrevlinMixerState& state, VosFxP* client);
// Sets up the client's format (the engine's rate and channels, the platform's
// default block length) and marks the device prepared: 0, or -999 without a client.
int32_t MixdownOfflineStart(BrevlinMixerState& state);
// Installs both hooks on the state's device (prepared cleared).
void MixdownOfflineInstall(BrevlinMixerState& state);

// The offline mixdown (the mix not playing): the engine switched to the
// mixdown's rate and channels with the offline device, the recording started
// for the mixdown's bars and kind, blocks rendered and written until no
// sample is left to record (or the file is full), then the file finished and
// the engine's rate and channels, numberbars2 and the format's rate and
// channels restored. A recording that cannot start renders nothing; one
// whose content does not load after the switch (a file gone, damaged or
// unreadable since it was read) does not start and names that content. The
// number of blocks rendered.
int64_t BrevlinRenderMixdown(VosAppBrevlin& app, BrevlinMixdownRecordValues& values);
