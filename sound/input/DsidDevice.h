#pragma once
// DsidDevice: the input server's capture device. Every block the platform
// device captures (8.24, device rate and channels) is converted once per
// wanted rate in its SampleRateConversionGroup, then once per buffer into
// that buffer's channels and bits (optionally through an effect unit) and
// handed to the buffer's capture callback.
//
// Threads: Capture runs on the platform's wave-in callback thread and holds
// the sound lock for the whole delivery, every client callback included.
// Everything else runs in client calls under the sound lock; the platform
// input is stopped only outside that lock.
#include <atomic>
#include <cstdint>

#include "sound/KxDeviceAudio.h"
#include "sound/VosDeviceRunState.h"
#include "sound/output/SList.h"

class AimServer;
class VosContext;

// The device format; bits, rate, channels and the following reserved word
// are the format key that buffers are compared with.
struct DsidDeviceFormat
{
    int32_t reserved0 = 0;
    int32_t bitsPerSample = 32;
    int32_t sampleRate = 44100;
    int32_t channels = 2;
    int32_t reserved1 = 0;
    int32_t framesPerBlock = 1024;
    int32_t bytesPerFrame = 8;
    int32_t bytesPerBlock = 8192;
};

class DsidDevice
{
public:
    explicit DsidDevice(AimServer* server);
    virtual ~DsidDevice();
    DsidDevice(const DsidDevice&) = delete;
    DsidDevice& operator=(const DsidDevice&) = delete;

    // Installs the input callbacks and takes the platform's rate and channels.
    void Attach(KxDeviceAudio* platform);
    // Stops whatever input this device started, then removes the callbacks.
    // Not under the sound lock.
    void Detach();
    // False when the values are out of range.
    bool Configure(int32_t rate, int32_t channels, int32_t framesPerBlock);

    // Client calls (under the sound lock).
    void Start();
    void MarkStopped();
    bool TakeStopPending();
    // Stops the platform input once for a stop taken with TakeStopPending.
    void StopPlatformInput();
    // Ends a client call's hold of the sound lock, stopping the platform input
    // after it when the outermost hold leaves a stop pending.
    void UnlockAfterClientCall(VosContext* context) { m_run.UnlockAfterClientCall(context, m_platform); }

    // One captured block to every active buffer; the sound lock is held.
    void Deliver(const int32_t* block);

    static int32_t OnOpened(void* context, const KxDeviceAudioFormat* format);
    static int32_t Capture(void* context, int32_t* block, KxDeviceAudioStatus* status, int32_t position);

    bool IsAttached() const { return m_platform != nullptr; }
    bool IsRunning() const { return m_run.IsRunning(); }
    bool IsStopPending() const { return m_run.IsStopPending(); }
    // True while a delivery runs (only the capture thread can see it set).
    bool IsDelivering() const { return m_delivering; }
    const DsidDeviceFormat& GetFormat() const { return m_format; }
    int32_t GetSampleRate() const { return m_format.sampleRate; }
    int32_t GetChannels() const { return m_format.channels; }
    int32_t GetFramesPerBlock() const { return m_format.framesPerBlock; }
    int32_t GetReportedBlockBytes() const { return m_reportedBlockBytes; }
    SList& Groups() { return m_groups; }
    SList& AllBuffers() { return m_allBuffers; }
    bool AnyBufferActive() const;
    const char* GetName() const { return m_name; }

private:
    AimServer* m_server;
    char m_name[256] = "Default";
    KxDeviceAudio* m_platform = nullptr;
    int32_t m_reportedBlockBytes = 0;
    VosDeviceRunState m_run{VosDeviceRunState::Direction::Input};
    DsidDeviceFormat m_format;
    SList m_groups;
    SList m_allBuffers;
    bool m_delivering = false;
};
