#pragma once
// RIFF WAVE reader: PCM (format tag 1) with 8, 16 or 24 bits per sample; 8-bit
// samples are delivered signed, 24-bit samples as their upper 16 bits. Only
// the data chunk's frames are delivered. Same thread rules as VosDecode.
#include "sound/codecs/VosDecode.h"

class VosDecode_Wav : public VosDecode
{
public:
    ~VosDecode_Wav() override;

    bool Open(KxStream* stream, const uint8_t* leading, int32_t leadingCount, int32_t framesPerBlock,
              VosDecodeFormat* format, int32_t* bytesPerBlock) override;
    int32_t Read(void* buffer) override;
    int32_t GetFrameCount() override { return m_totalFrames; }
    int32_t GetKind() const override { return VOS_AUDIO_WAV; }
    const char* GetName() const override { return "VosDecode_Wav"; }

private:
    bool ReadFormatChunk(uint32_t size);

    uint16_t m_formatTag = 0;
    uint16_t m_channels = 0;
    uint32_t m_sampleRate = 0;
    uint32_t m_byteRate = 0;
    uint16_t m_blockAlign = 0;
    uint16_t m_bitsPerSample = 0;
    uint32_t m_dataSize = 0;
    int32_t m_totalFrames = 0;
    bool m_is24 = false;           // 24-bit samples delivered as 16-bit
    bool m_haveFormat = false;
    uint8_t* m_convert = nullptr;  // 24-bit source bytes of one block (KxMalloc)
    int32_t m_convertSize = 0;
};
