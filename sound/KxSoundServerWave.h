#pragma once
// Buffer servers between the audio device's 16-bit rings and the platform
// wave-out / wave-in streams. A server exists while its direction runs.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/KxWave.h"

class KxDeviceAudioWin32;

class KxSoundServerWaveOut
{
public:
    // Copies the next bytes from the ring into a wave buffer (callback thread).
    using FillFn = void (*)(KxDeviceAudioWin32* device, char* buffer, uint32_t bytes);
    // Runs after each submitted buffer: renders ahead into the ring.
    using AfterFn = void (*)(KxDeviceAudioWin32* device);

    KxSoundServerWaveOut(KxDeviceAudioWin32* device, FillFn fill, AfterFn after);
    virtual ~KxSoundServerWaveOut();  // closes; no callback runs afterwards

    // Opens the stream paused, submits every buffer, restarts. False when the
    // stream does not open or restart.
    bool Open(const kxwave::Format& format, int32_t bufferCount, uint32_t bytesPerBuffer);
    void Close();
    bool IsActive() const { return m_active; }
    kxwave::Backend GetBackend() const;

private:
    static void OnWave(void* instance, kxwave::Message msg, kxwave::Header* header);
    void Submit();

    uint32_t m_totalBytes = 0;
    int32_t m_bufferCount = 0;
    KxDeviceAudioWin32* m_device;
    std::atomic<bool> m_active{false};
    FillFn m_fill;
    AfterFn m_after;
    std::unique_ptr<kxwave::WaveOut> m_wave;
    std::vector<kxwave::Header> m_headers;
    std::vector<std::vector<char>> m_buffers;
    uint32_t m_bytesPerBuffer = 0;
    int32_t m_next = 0;
};

class KxSoundServerWaveIn
{
public:
    // Copies a filled wave buffer into the input ring (callback thread).
    using FillFn = void (*)(KxDeviceAudioWin32* device, const char* buffer, uint32_t bytes);
    // Runs after each buffer is added back: delivers the ring's blocks.
    using AfterFn = void (*)(KxDeviceAudioWin32* device);

    KxSoundServerWaveIn(KxDeviceAudioWin32* device, FillFn fill, AfterFn after);
    virtual ~KxSoundServerWaveIn();

    bool Open(const kxwave::Format& format, int32_t bufferCount, uint32_t bytesPerBuffer);
    void Close();
    bool IsActive() const { return m_active; }

private:
    static void OnWave(void* instance, kxwave::Message msg, kxwave::Header* header);
    bool AddBuffer(int32_t index);

    uint32_t m_totalBytes = 0;
    int32_t m_bufferCount = 0;
    KxDeviceAudioWin32* m_device;
    std::atomic<bool> m_active{false};
    FillFn m_fill;
    AfterFn m_after;
    std::unique_ptr<kxwave::WaveIn> m_wave;
    std::vector<kxwave::Header> m_headers;
    std::vector<std::vector<char>> m_buffers;
    uint32_t m_bytesPerBuffer = 0;
    int32_t m_next = 0;
};
