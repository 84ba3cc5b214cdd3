#pragma once
// RIFF WAVE writer: PCM 8- or 16-bit, or IMA ADPCM (format 17) with the option
// "ima_adpcm". The RIFF, data and fact sizes are patched when the writer is released.
#include "sound/codecs/VosEncode.h"
#include "sound/codecs/VosImaAdpcm.h"

class VosEncode_Wav : public VosEncode
{
public:
    ~VosEncode_Wav() override;

    bool Open(int32_t* framesPerBlock, VosEncodeConfig* config) override;
    int32_t Write(const void* data, int32_t bytes) override;
    const char* GetName() const override { return "VosEncode_Wav"; }

    int32_t GetFormatTag() const { return m_formatTag; }
    int32_t GetHeaderBytes() const { return m_headerBytes; }

private:
    int32_t WriteHeader();
    int32_t WriteIma(const void* data, int32_t bytes);
    int32_t Emit(const void* bytes, int32_t count, int32_t frames);

    int32_t m_formatTag = 0;
    int32_t m_headerBytes = 0;  // counted into the RIFF size: 36 for PCM, 52 for IMA
    int32_t m_blockBytes = 0;   // IMA block size, 256 x channels
    uint8_t* m_block = nullptr;
    int16_t* m_imaFrames = nullptr;  // one whole block of 16-bit frames for the encoder
    int32_t m_stepIndex[2] = {0, 0};
};
