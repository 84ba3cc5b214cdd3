#pragma once
// Sun AU reader: linear 8-, 16- and 32-bit PCM, mu-law and A-law (delivered
// as 16-bit). Same thread rules as VosDecode.
#include "sound/codecs/VosDecode.h"

class VosDecode_Au : public VosDecode
{
public:
    ~VosDecode_Au() override;

    bool Open(KxStream* stream, const uint8_t* leading, int32_t leadingCount, int32_t framesPerBlock,
              VosDecodeFormat* format, int32_t* bytesPerBlock) override;
    int32_t Read(void* buffer) override;
    int32_t GetFrameCount() override { return m_totalFrames; }
    int32_t GetKind() const override { return VOS_AUDIO_AU; }
    const char* GetName() const override { return "VosDecode_Au"; }

    enum Encoding : uint32_t
    {
        ENCODING_ULAW = 1,
        ENCODING_LINEAR_8 = 2,
        ENCODING_LINEAR_16 = 3,
        ENCODING_LINEAR_32 = 5,
        ENCODING_ALAW = 27
    };

private:
    bool IsCompanded() const { return m_encoding == ENCODING_ULAW || m_encoding == ENCODING_ALAW; }

    // The header after the magic, in host order.
    uint32_t m_dataOffset = 0;
    uint32_t m_dataSize = 0;
    uint32_t m_encoding = 0;
    uint32_t m_sampleRate = 0;
    uint32_t m_channels = 0;
    int32_t m_totalFrames = 0;
    uint8_t* m_source = nullptr;  // companded bytes of one block (KxMalloc)
};
