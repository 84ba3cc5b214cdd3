#pragma once
// Shared body of the audio reader harnesses: open the bytes as an audio file,
// read every block, seek and read again. Nothing may crash, hang or read
// outside its buffers.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/KxStream.h"
#include "sound/codecs/VosDecode.h"

inline void FuzzAudioDecode(const uint8_t* data, size_t size)
{
    if (size > (1u << 22))
        return;
    KxStream* stream = KxCreateMemoryBlockStream(data, static_cast<int32_t>(size));
    if (!stream)
        return;
    // A few block sizes, chosen by the data, so partial frames and short reads show up.
    const int32_t frames = size > 0 ? 1 + data[size - 1] % 300 : 0;
    VosDecoderChoice choice{};
    VosDecodeFormat format{};
    const intptr_t result = VosChooseDecoderClass(&choice, stream, frames, &format, nullptr);
    if (result > 0) {
        VosDecode* reader = reinterpret_cast<VosDecode*>(result);
        if (choice.bytesPerBlock <= 0 || format.channels < 1 || format.channels > VOS_DECODE_MAX_CHANNELS)
            abort();
        // One guard byte past the block catches a reader writing beyond it.
        std::vector<uint8_t> block(static_cast<size_t>(choice.bytesPerBlock) + 1, 0);
        block.back() = 0xA5;
        for (int i = 0; i < 4096; ++i) {
            const int32_t got = reader->Read(block.data());
            if (block.back() != 0xA5)
                abort();
            if (got <= 0)
                break;
            if (got > reader->GetFramesPerBlock())
                abort();
        }
        reader->GetFrameCount();
        reader->GetFramePosition();
        reader->GetInfo(1);
        if (reader->Seek(frames * 3) >= 0) {
            for (int i = 0; i < 8 && reader->Read(block.data()) > 0; ++i) {
            }
        }
        if (block.back() != 0xA5)
            abort();
        reader->Release();
    } else if (!VosDecodeLastError()[0]) {
        abort();  // every refusal says why
    }
    stream->Release();
}

// The bytes with the given magic in front, unless they already start with it.
inline std::vector<uint8_t> WithMagic(const uint8_t* data, size_t size, const uint8_t* magic, size_t magicSize)
{
    std::vector<uint8_t> bytes;
    if (size < magicSize || std::memcmp(data, magic, magicSize) != 0)
        bytes.assign(magic, magic + magicSize);
    bytes.insert(bytes.end(), data, data + size);
    return bytes;
}
