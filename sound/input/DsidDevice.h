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
#include <cstdint>

#include "sound/audioserver/VosAudioDeviceT.h"
#include "sound/input/AimSession.h"

class AimServer;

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

class DsidDevice : public VosAudioDeviceT<AimFamily>
{
public:
    explicit DsidDevice(AimServer* server);
    ~DsidDevice() override;

    // Installs the input callbacks and takes the platform's rate and channels.
    void Attach(KxDeviceAudio* platform);
    // False when the values are out of range.
    bool Configure(int32_t rate, int32_t channels, int32_t framesPerBlock);

    // One captured block to every active buffer; the sound lock is held.
    void Deliver(const int32_t* block);

    static int32_t Capture(void* context, int32_t* block, KxDeviceAudioStatus* status, int32_t position);

    // True while a delivery runs (only the capture thread can see it set).
    bool IsDelivering() const { return m_delivering; }
    const DsidDeviceFormat& GetFormat() const { return m_format; }
    int32_t GetSampleRate() const { return m_format.sampleRate; }
    int32_t GetChannels() const { return m_format.channels; }
    int32_t GetFramesPerBlock() const { return m_format.framesPerBlock; }

private:
    DsidDeviceFormat m_format;
    bool m_delivering = false;
};

extern template class VosAudioDeviceT<AimFamily>;
