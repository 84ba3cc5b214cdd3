#pragma once
// Process-wide services of the application context that audio devices use:
// the list of audio devices (the plug-in build enables it per context, so
// that starting one device stops the others of the process), the current
// application context, and resetting a context's MIDI clock.
//
// Threads: the list and the current context from any thread (the list holds
// its own lock, a KxScopedLock over a KxCriticalSection); never call the list
// while holding the sound lock, since it stops devices. The MIDI calls under
// the same rule as the context's MIDI clock.
#include <cstdint>

class KxContext;

// An audio device as the device list sees it.
class IKxListedAudioDevice
{
public:
    virtual ~IKxListedAudioDevice() = default;
    virtual void StopOutput() = 0;
    virtual void StopInput() = 0;
};

// Whether the context takes part in the list (off until enabled; the
// plug-in build enables it). A context being destroyed should disable it.
void KxEnableAudioDeviceList(const KxContext* context, bool enabled);
bool KxIsAudioDeviceListEnabled(const KxContext* context);
// With the list enabled for the context: Register stops every listed device,
// then lists this one; StopOthers stops every listed device but this one.
// Otherwise both do nothing. Unregister always takes the device off the list.
void KxRegisterAudioDevice(const KxContext* context, IKxListedAudioDevice* device);
void KxStopOtherAudioDevices(const KxContext* context, IKxListedAudioDevice* device);
void KxUnregisterAudioDevice(const KxContext* context, IKxListedAudioDevice* device);
int32_t KxListedAudioDeviceCount();

// The process-wide current application context: set by the application and
// by each plug-in instance when it makes its engine.
void KxSetCurrentContext(KxContext* context);
KxContext* KxGetCurrentContext();
// Clears it only when it is `context`: one plug-in instance going away never
// takes the current context from another.
void KxClearCurrentContext(KxContext* context);

// Empties the context's MIDI queue, frees the events its last advance took and
// sets both clock times to 0.
void KxClearMidiQueue(KxContext* context);
