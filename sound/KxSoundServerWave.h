#pragma once
// Buffer servers between the audio device's 16-bit rings and the platform
// wave-out / wave-in streams. A server exists while its direction runs.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/KxWave.h"

class KxDeviceAudioWin32;

// What both directions keep, and how they open and close their stream.
// Wave is kxwave::WaveOut or kxwave::WaveIn; Byte is what the fill callback
// gets (char to fill a buffer, const char to read one).
template <typename Wave, typename Byte>
class KxSoundServerWaveBase
{
public:
    using FillFn = void (*)(KxDeviceAudioWin32* device, Byte* buffer, uint32_t bytes);
    using AfterFn = void (*)(KxDeviceAudioWin32* device);

    bool IsActive() const { return m_active; }

protected:
    KxSoundServerWaveBase(KxDeviceAudioWin32* device, FillFn fill, AfterFn after);
    ~KxSoundServerWaveBase() = default;

    // Opens the stream with `onWave` called for `server` (the derived object,
    // whose address differs from this base's) and sizes the buffers; false,
    // and inactive, when the stream does not open.
    bool OpenWave(const kxwave::Format& format, int32_t bufferCount, uint32_t bytesPerBuffer,
                  kxwave::Callback onWave, void* server);
    // Takes every buffer back and closes; no callback runs afterwards.
    void CloseWave();

    uint32_t m_totalBytes = 0;
    int32_t m_bufferCount = 0;
    KxDeviceAudioWin32* m_device;
    std::atomic<bool> m_active{false};
    FillFn m_fill;
    AfterFn m_after;
    std::unique_ptr<Wave> m_wave;
    std::vector<kxwave::Header> m_headers;
    std::vector<std::vector<char>> m_buffers;
    uint32_t m_bytesPerBuffer = 0;
    int32_t m_next = 0;
};

// FillFn copies the next bytes from the ring into a wave buffer (callback
// thread); AfterFn runs after each submitted buffer and renders ahead into the ring.
class KxSoundServerWaveOut : public KxSoundServerWaveBase<kxwave::WaveOut, char>
{
public:
    KxSoundServerWaveOut(KxDeviceAudioWin32* device, FillFn fill, AfterFn after);
    virtual ~KxSoundServerWaveOut();  // closes; no callback runs afterwards

    // Opens the stream paused, submits every buffer, restarts. False when the
    // stream does not open or restart.
    bool Open(const kxwave::Format& format, int32_t bufferCount, uint32_t bytesPerBuffer);
    void Close();
    kxwave::Backend GetBackend() const;

private:
    static void OnWave(void* instance, kxwave::Message msg, kxwave::Header* header);
    void Submit();
};

// FillFn copies a filled wave buffer into the input ring (callback thread);
// AfterFn runs after each buffer is added back and delivers the ring's blocks.
class KxSoundServerWaveIn : public KxSoundServerWaveBase<kxwave::WaveIn, const char>
{
public:
    KxSoundServerWaveIn(KxDeviceAudioWin32* device, FillFn fill, AfterFn after);
    virtual ~KxSoundServerWaveIn();

    bool Open(const kxwave::Format& format, int32_t bufferCount, uint32_t bytesPerBuffer);
    void Close();

private:
    static void OnWave(void* instance, kxwave::Message msg, kxwave::Header* header);
    bool AddBuffer(int32_t index);
};
