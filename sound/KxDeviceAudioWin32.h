#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "sound/KxDeviceAudio.h"
#include "sound/KxSoundServerWave.h"

// The desktop audio device: 8.24 blocks on the system side, 16-bit PCM on
// the platform wave streams, a 16-bit ring in each direction between them.
// Output is pulled: each finished wave buffer (two blocks) takes the next
// bytes from the ring and renders further blocks, on the wave-out callback
// thread. The first renders run on the thread that starts the output.
class KxDeviceAudioWin32 : public KxDeviceAudio
{
public:
    // Null only when memory runs out. Block counts below 2 are taken as 2.
    static KxDeviceAudioWin32* Create(KxContext* context, int32_t rate, int32_t channels, int32_t framesPerBlock,
                                      int32_t blockCount);
    ~KxDeviceAudioWin32() override;

    bool StartOutput() override;
    void StopOutput() override;
    bool StartInput() override;
    void StopInput() override;
    int32_t GetOutputRate() const override { return m_rate; }
    int32_t GetOutputChannels() const override { return m_channels; }
    // Whether the platform has an input to record from (probed on each call).
    bool HasInput() const override;

    int32_t GetFramesPerBlock() const { return m_frames; }
    int32_t GetBlockCount() const { return m_outBlockCount; }
    int32_t GetOutputRingBytes() const { return m_outRingBytes; }
    int32_t GetInputRingBytes() const { return m_inRingBytes; }
    int32_t GetOutputStartCount() const { return m_outStartCount; }
    // Bytes per wave-out buffer: two 16-bit blocks.
    uint32_t GetWaveBufferBytes() const { return static_cast<uint32_t>(m_frames * m_channels * 4); }
    // Which backend the running output uses (Default when none runs).
    kxwave::Backend GetOutputBackend() const;

    // 8.24 to 16 bits: shift right by 9, held at the 16-bit limits.
    static int16_t ToPcm16(int32_t sample)
    {
        int32_t v = sample >> 9;
        return static_cast<int16_t>(v > 32767 ? 32767 : (v < -32768 ? -32768 : v));
    }
    // 16 bits to 8.24: shift left by 9.
    static int32_t FromPcm16(int16_t sample) { return static_cast<int32_t>(sample) * 512; }

private:
    KxDeviceAudioWin32(KxContext* context, int32_t rate, int32_t channels, int32_t framesPerBlock, int32_t blockCount);

    KxDeviceAudioFormat MakeFormat() const;
    void RenderAhead();
    void RenderOneBlock();
    static void FillWaveBuffer(KxDeviceAudioWin32* self, char* buffer, uint32_t bytes);
    static void AfterWaveBuffer(KxDeviceAudioWin32* self);
    static void TakeCaptured(KxDeviceAudioWin32* self, const char* buffer, uint32_t bytes);
    static void DeliverCaptured(KxDeviceAudioWin32* self);

    int32_t m_outStartCount = 0;
    int32_t m_inStartCount = 0;
    KxContext* m_context;
    int32_t m_rate;
    int32_t m_channels;
    int32_t m_frames;
    int32_t m_samplesPerBlock;
    int32_t m_bytesPer16Block;

    std::unique_ptr<KxSoundServerWaveOut> m_outServer;
    bool m_outStartResult = false;
    int32_t m_outBlockCount;
    int32_t m_outLevel = 0;
    int32_t m_outReadPos = 0;
    int32_t m_outWritePos = 0;
    int64_t m_outTotalRead = 0;
    int64_t m_outTotalWritten = 0;
    int32_t m_outRingBytes;
    std::vector<int16_t> m_outRing;
    std::vector<int32_t> m_renderBlock;

    std::unique_ptr<KxSoundServerWaveIn> m_inServer;
    bool m_inStartResult = false;
    int32_t m_inBlockCount;
    std::vector<int32_t> m_captureBlock;
    int32_t m_inLevel = 0;
    int32_t m_inWritePos = 0;
    int32_t m_inReadPos = 0;
    int32_t m_inRingBytes;
    std::vector<int16_t> m_inRing;
};
