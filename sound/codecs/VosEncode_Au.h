#pragma once
// Sun AU writer: linear 8-, 16- and 32-bit PCM, or A-law / mu-law with the
// option "alaw" / "ulaw". The data size is patched when the writer is released.
#include "sound/codecs/VosEncode.h"

class VosEncode_Au : public VosEncode
{
public:
    ~VosEncode_Au() override;

    bool Open(int32_t* framesPerBlock, VosEncodeConfig* config) override;
    int32_t Write(const void* data, int32_t bytes) override;
    const char* GetName() const override { return "VosEncode_Au"; }

    int32_t GetEncoding() const { return m_encoding; }

private:
    // 0, or -996 for an unsupported option or output bit depth.
    int32_t WriteHeader();
    int32_t Emit(const void* bytes, int32_t count, int32_t frames);

    int32_t m_encoding = 0;
    uint8_t* m_encoded = nullptr;  // companded bytes of one block
};
