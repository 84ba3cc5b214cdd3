#pragma once
// Raw writer: headerless samples to a stream or to a write callback (the
// audio stream node uses it as a format converter). 8-bit output is signed,
// like the writers' input and the output server's 8-bit buffers.
#include "sound/codecs/VosEncode.h"

class VosEncode_Raw : public VosEncode
{
public:
    ~VosEncode_Raw() override;

    bool Open(int32_t* framesPerBlock, VosEncodeConfig* config) override;
    int32_t Write(const void* data, int32_t bytes) override;
    const char* GetName() const override { return "VosEncode_Raw"; }

private:
    int32_t Emit(const void* bytes, int32_t count, int32_t frames);

    VosEncodeWriteCallback m_writeCallback = nullptr;
};
