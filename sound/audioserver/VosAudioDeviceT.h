#pragma once
// What the output server's mixing device (DsfxDevice) and the input server's
// capture device (DsidDevice) share: the platform device they attach to, the
// start and stop bookkeeping of their direction, the block size the platform
// reported, and the lists of rate groups and of all server buffers. Each side
// keeps its format and its own per-block work (the mix, the delivery); the
// family names the platform callbacks (Family::SetDeviceCallbacks). Bodies in
// VosAudioDeviceTImpl.h.
//
// Threads: Start, MarkStopped and TakeStopPending in client calls under the
// sound lock; Detach and StopPlatform never under it; OnOpened on the
// platform's thread while it opens the direction.
#include <cstdint>

#include "sound/KxDeviceAudio.h"
#include "sound/VosDeviceRunState.h"
#include "sound/output/SList.h"

class VosContext;

template <class Family>
class VosAudioDeviceT
{
public:
    using Server = typename Family::Server;
    using Device = typename Family::Device;
    using CBuffer = typename Family::CBuffer;

    VosAudioDeviceT(Server* server, VosDeviceRunState::Direction direction) : m_server(server), m_run(direction) {}
    virtual ~VosAudioDeviceT() { Detach(); }
    VosAudioDeviceT(const VosAudioDeviceT&) = delete;
    VosAudioDeviceT& operator=(const VosAudioDeviceT&) = delete;

    // Stops whatever this device started of its direction, then removes the
    // callbacks. Not under the sound lock.
    void Detach();

    // Client calls (under the sound lock).
    void Start() { m_run.Start(m_platform); }
    void MarkStopped() { m_run.MarkStopped(); }
    // Clears a pending stop and says whether there was one (the caller then
    // stops the platform direction after releasing the lock).
    bool TakeStopPending() { return m_run.TakeStopPending(); }
    // Stops the platform direction once for a stop taken with TakeStopPending.
    void StopPlatform() { m_run.StopPlatform(m_platform); }
    // Ends a client call's hold of the sound lock, stopping the platform
    // direction after it when the outermost hold leaves a stop pending.
    void UnlockAfterClientCall(VosContext* context) { m_run.UnlockAfterClientCall(context, m_platform); }

    static int32_t OnOpened(void* context, const KxDeviceAudioFormat* format);

    bool IsAttached() const { return m_platform != nullptr; }
    bool IsRunning() const { return m_run.IsRunning(); }
    bool IsStopPending() const { return m_run.IsStopPending(); }
    KxDeviceAudio* GetPlatform() const { return m_platform; }
    int32_t GetReportedBlockBytes() const { return m_reportedBlockBytes; }
    SList& Groups() { return m_groups; }
    SList& AllBuffers() { return m_allBuffers; }
    // Whether any buffer of the device is active.
    bool AnyBufferActive() const;
    const char* GetName() const { return m_name; }

protected:
    // Installs the callbacks; the caller takes the platform's rate and channels.
    void AttachPlatform(KxDeviceAudio* platform);
    // Rate, channels and frames a device can be configured with.
    static bool GeometryIsUsable(int32_t rate, int32_t channels, int32_t framesPerBlock, int32_t maxChannels);

    Server* m_server;
    KxDeviceAudio* m_platform = nullptr;
    int32_t m_reportedBlockBytes = 0;
    VosDeviceRunState m_run;
    SList m_groups;
    SList m_allBuffers;

private:
    char m_name[256] = "Default";
};
