#pragma once
// How a deliverable chooses its audio device, registered once at start-up
// (the plug-in does; the desktop registers nothing): the answer of
// KxGetDefaultAudioSettings, the factory with which a sound-system context
// makes its device when its slot is empty, and installing a given device in
// a context's empty slot. Controlling thread.
#include <cstdint>

class KxContext;
class KxDeviceAudio;
class VosContext;

using KxDefaultAudioSettingsFunction = void (*)(int32_t* outputRate, int32_t* outputChannels, int32_t* inputRate,
                                                int32_t* inputChannels, int32_t* framesPerBlock,
                                                int32_t* blockCount);
// Null restores the desktop answer (44100 Hz stereo both ways, 1024 frames, 4 blocks).
void KxSetDefaultAudioSettingsFunction(KxDefaultAudioSettingsFunction function);

using VosAudioDeviceFactory = KxDeviceAudio* (*)(KxContext* context, int32_t rate, int32_t channels,
                                                 int32_t framesPerBlock, int32_t blockCount);
// Null restores the desktop device.
void VosSetAudioDeviceFactory(VosAudioDeviceFactory factory);

// Puts the device in the context's empty slot; the context owns it from then
// on and deletes it with itself. False (the caller keeps it) when the context
// already has a device.
bool VosInstallAudioDevice(VosContext* context, KxDeviceAudio* device);
