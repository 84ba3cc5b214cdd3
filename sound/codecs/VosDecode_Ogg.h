#pragma once
// Ogg Vorbis reader over Tremor, the integer Vorbis decoder (libvorbisidec),
// delivering 16-bit interleaved samples. Tremor reads the caller's stream
// through callbacks; Debian's Tremor takes no allocation hooks, so its own
// allocator serves. Same thread rules as VosDecode.
#include "sound/codecs/VosDecode.h"

struct OggVorbis_File;

class VosDecode_Ogg : public VosDecode
{
public:
    ~VosDecode_Ogg() override;

    bool Open(KxStream* stream, const uint8_t* leading, int32_t leadingCount, int32_t framesPerBlock,
              VosDecodeFormat* format, int32_t* bytesPerBlock) override;
    int32_t Read(void* buffer) override;
    int32_t Seek(int32_t frame) override;
    int32_t GetFramePosition() override;
    int32_t GetFrameCount() override;
    int32_t GetKind() const override { return VOS_AUDIO_OGG; }
    const char* GetName() const override { return "VosDecode_Ogg"; }

private:
    OggVorbis_File* m_file = nullptr;  // zero-filled, owned; cleared with ov_clear
    bool m_opened = false;
    int32_t m_channels = 0;
    bool m_layoutChanged = false;  // a chained link with another channel count ends decoding
};
