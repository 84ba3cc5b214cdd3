#pragma once
// DsfxDevice: the output server's mixing device. For every block the platform
// device asks for, it pulls every active client buffer once, brings each to
// the device layout with its volume and pan, adds the buffers of one rate in
// their source group, converts each group to the device rate, adds the
// groups, soft-clips the sum and hands it to the platform device (which turns
// it into 16-bit samples).
//
// Threads: Render runs on the platform's output callback thread (and, while
// the output starts, on the thread that starts it) and holds the sound lock
// for the whole mix. Everything else runs in client calls under the sound
// lock. The platform output is stopped only outside that lock.
#include <atomic>
#include <cstdint>
#include <vector>

#include "sound/KxDeviceAudio.h"
#include "sound/VosDeviceRunState.h"
#include "sound/output/AomTypes.h"
#include "sound/output/SList.h"

class AomServer;
class VosContext;
class AomSrcg;

class DsfxDevice
{
public:
    explicit DsfxDevice(AomServer* server);
    virtual ~DsfxDevice();
    DsfxDevice(const DsfxDevice&) = delete;
    DsfxDevice& operator=(const DsfxDevice&) = delete;

    // Installs the callbacks and takes the platform's rate and channels.
    void Attach(KxDeviceAudio* platform);
    // Stops whatever output this device started, then removes the callbacks.
    // Not under the sound lock.
    void Detach();
    // Block geometry and the mix buffer. Allocates: set-up only. False when
    // the values are out of range or memory runs out.
    bool Configure(int32_t rate, int32_t channels, int32_t framesPerBlock);

    // Client calls (under the sound lock).
    void Start();
    void MarkStopped();
    // Clears a pending stop and says whether there was one (the caller then
    // stops the platform output after releasing the lock).
    bool TakeStopPending();
    // Stops the platform output once for a stop taken with TakeStopPending.
    void StopPlatformOutput();
    // Ends a client call's hold of the sound lock, stopping the platform output
    // after it when the outermost hold leaves a stop pending.
    void UnlockAfterClientCall(VosContext* context) { m_run.UnlockAfterClientCall(context, m_platform); }

    // One device block into the platform's block; the sound lock is held.
    // -998 without a mix buffer, else 0.
    int32_t Mix(int32_t* block);

    static int32_t OnOpened(void* context, const KxDeviceAudioFormat* format);
    static int32_t OnRender(void* context, int32_t* block, KxDeviceAudioStatus* status);

    bool IsAttached() const { return m_platform != nullptr; }
    bool IsRunning() const { return m_run.IsRunning(); }
    bool IsStopPending() const { return m_run.IsStopPending(); }
    // True while a mix runs; only the render thread can see it set (the mix
    // holds the sound lock), from a client call made inside a fill.
    bool IsMixing() const { return m_mixing; }
    const AomDeviceFormat& GetFormat() const { return m_format; }
    int32_t GetSampleRate() const { return m_format.sampleRate; }
    int32_t GetChannels() const { return m_format.channels; }
    int32_t GetFramesPerBlock() const { return m_format.framesPerBlock; }
    KxDeviceAudio* GetPlatform() const { return m_platform; }
    SList& Groups() { return m_groups; }
    SList& AllBuffers() { return m_allBuffers; }
    // Whether any buffer of the device is active.
    bool AnyBufferActive() const;
    const char* GetName() const { return m_name; }

private:
    bool MixGroup(AomSrcg* group);

    AomServer* m_server;
    char m_name[256] = "Default";
    KxDeviceAudio* m_platform = nullptr;
    int32_t m_reportedBlockBytes = 0;
    VosDeviceRunState m_run{VosDeviceRunState::Direction::Output};
    AomDeviceFormat m_format;
    float m_midiDelta = 0.0f;
    int64_t m_midiDeltaInteger = 0;
    SList m_groups;
    std::vector<int32_t> m_mix;
    SList m_allBuffers;
    bool m_mixing = false;
};
