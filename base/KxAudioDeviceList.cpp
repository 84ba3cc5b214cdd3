/*
 * Keeps process-wide state behind free functions: the listed audio devices, the contexts that take
 * part, and the current context. Both vectors share one lock, which the functions take themselves,
 * while the current context is a lone atomic. Registering a device or stopping the others first
 * asks whether the context takes part, then stops devices with the lock held.
 */
#include "base/KxAudioDeviceList.h"

#include <algorithm>
#include <atomic>
#include <vector>

#include "base/KxContext.h"
#include "base/KxScopedLock.h"

namespace {

// Made on first use, so it is ready even for a call from another file's static set-up.
KxCriticalSection& ListLock()
{
    static KxCriticalSection section;
    return section;
}

std::vector<IKxListedAudioDevice*>& Devices()
{
    static std::vector<IKxListedAudioDevice*> devices;
    return devices;
}

std::vector<const KxContext*>& EnabledContexts()
{
    static std::vector<const KxContext*> contexts;
    return contexts;
}

std::atomic<KxContext*> g_current{nullptr};

// The caller holds ListLock. A null keep matches no listed device, as null is never listed, so all
// of them are stopped.
void StopAllBut(IKxListedAudioDevice* keep)
{
    // A copy: the walk must not care whether a stop changes the list.
    const std::vector<IKxListedAudioDevice*> listed = Devices();
    for (IKxListedAudioDevice* device : listed)
        if (device != keep)
        {
            device->StopOutput();
            device->StopInput();
        }
}

}  // namespace

void KxEnableAudioDeviceList(const KxContext* context, bool enabled)
{
    KxScopedLock hold(ListLock());
    auto& contexts = EnabledContexts();
    // Erased before being added, a context is listed at most once, so a single disable takes it
    // out however often it was enabled.
    contexts.erase(std::remove(contexts.begin(), contexts.end(), context), contexts.end());
    if (enabled && context)
        contexts.push_back(context);
}

bool KxIsAudioDeviceListEnabled(const KxContext* context)
{
    KxScopedLock hold(ListLock());
    const auto& contexts = EnabledContexts();
    return context && std::find(contexts.begin(), contexts.end(), context) != contexts.end();
}

void KxRegisterAudioDevice(const KxContext* context, IKxListedAudioDevice* device)
{
    if (!device || !KxIsAudioDeviceListEnabled(context))
        return;
    KxScopedLock hold(ListLock());
    StopAllBut(nullptr);
    auto& devices = Devices();
    if (std::find(devices.begin(), devices.end(), device) == devices.end())
        devices.push_back(device);
}

void KxStopOtherAudioDevices(const KxContext* context, IKxListedAudioDevice* device)
{
    if (!KxIsAudioDeviceListEnabled(context))
        return;
    KxScopedLock hold(ListLock());
    StopAllBut(device);
}

void KxUnregisterAudioDevice(const KxContext*, IKxListedAudioDevice* device)
{
    // Always: a device must never stay listed past its life.
    KxScopedLock hold(ListLock());
    auto& devices = Devices();
    devices.erase(std::remove(devices.begin(), devices.end(), device), devices.end());
}

int32_t KxListedAudioDeviceCount()
{
    KxScopedLock hold(ListLock());
    return static_cast<int32_t>(Devices().size());
}

void KxSetCurrentContext(KxContext* context)
{
    g_current.store(context);
}

KxContext* KxGetCurrentContext()
{
    return g_current.load();
}

void KxClearCurrentContext(KxContext* context)
{
    // A copy, since a failed exchange writes the current value into it. Compare and clear are one
    // step, so a context set in between by another thread is kept.
    KxContext* expected = context;
    g_current.compare_exchange_strong(expected, nullptr);
}

void KxClearMidiQueue(KxContext* context)
{
    if (!context)
        return;
    context->GetMidiQueue().Clear();
    // Moving the clock back to 0 frees the events the last advance took and
    // takes none (the queue is empty); the second advance zeroes the previous time.
    context->AdvanceMidiTime(-context->GetMidiTime());
    // With the clock at 480, the first advance leaves previous 480 and time 0, the second previous
    // 0 and time 0.
    context->AdvanceMidiTime(0);
}
