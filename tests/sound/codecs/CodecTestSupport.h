/*
 * Builds AU and WAV images in memory, field by field and without checks, so a test can state a
 * wrong size, offset or channel count as easily as a right one. Small appenders write big-endian
 * fields for AU and little-endian ones for RIFF, and the chunk builders return separate byte runs
 * that Riff joins and measures. DecodeAll takes such an image, lets VosChooseDecoderClass pick a
 * reader and gathers what its reads deliver in a Decoded. Check the result there before using the
 * samples, since a refused file leaves them empty.
 */
#pragma once
// Builders of audio file bytes and a decode-everything helper for the codec tests.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/KxStream.h"
#include "sound/codecs/VosDecode.h"

namespace codec_test {

using Bytes = std::vector<uint8_t>;

inline void Be32(Bytes& b, uint32_t v)
{
    for (int s = 24; s >= 0; s -= 8)
        b.push_back(static_cast<uint8_t>(v >> s));
}

inline void Le16(Bytes& b, uint32_t v)
{
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

inline void Le32(Bytes& b, uint32_t v)
{
    Le16(b, v & 0xFFFF);
    Le16(b, v >> 16);
}

inline void Tag(Bytes& b, const char* tag)
{
    b.insert(b.end(), tag, tag + 4);
}

inline uint32_t ReadBe32(const Bytes& b, size_t at)
{
    return (uint32_t(b[at]) << 24) | (uint32_t(b[at + 1]) << 16) | (uint32_t(b[at + 2]) << 8) | b[at + 3];
}

inline uint32_t ReadLe32(const Bytes& b, size_t at)
{
    return uint32_t(b[at]) | (uint32_t(b[at + 1]) << 8) | (uint32_t(b[at + 2]) << 16) | (uint32_t(b[at + 3]) << 24);
}

inline uint16_t ReadLe16(const Bytes& b, size_t at)
{
    return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

// An AU file: the 24-byte header and the data as given.
inline Bytes AuFile(uint32_t encoding, uint32_t rate, uint32_t channels, const Bytes& data, uint32_t offset = 24,
                    uint32_t sizeField = 0xFFFFFFFE)
{
    Bytes b;
    Tag(b, ".snd");
    Be32(b, offset);
    // The default 0xFFFFFFFE stands for the real data size, so that one value cannot be written as
    // a field. 0 and 0xFFFFFFFF go into the header as given.
    Be32(b, sizeField == 0xFFFFFFFE ? static_cast<uint32_t>(data.size()) : sizeField);
    Be32(b, encoding);
    Be32(b, rate);
    Be32(b, channels);
    // Offset 40 adds 16 zero bytes after the header. From 4096 up nothing is added, so an offset
    // of 0x10000 really points past the end of a small file.
    while (b.size() < offset && offset < 4096)
        b.push_back(0);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

inline Bytes FmtChunk(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits)
{
    Bytes b;
    Tag(b, "fmt ");
    Le32(b, 16);
    Le16(b, tag);
    Le16(b, channels);
    Le32(b, rate);
    Le32(b, rate * channels * bits / 8);
    // The cast keeps the low 16 bits: 65535 channels of 24 bits would need 196605 bytes per frame
    // and store 65533.
    Le16(b, static_cast<uint16_t>(channels * bits / 8));
    Le16(b, bits);
    return b;
}

inline Bytes Chunk(const char* tag, const Bytes& body, uint32_t sizeField = 0xFFFFFFFE)
{
    Bytes b;
    Tag(b, tag);
    Le32(b, sizeField == 0xFFFFFFFE ? static_cast<uint32_t>(body.size()) : sizeField);
    b.insert(b.end(), body.begin(), body.end());
    // RIFF chunks start at even offsets. The pad byte follows the real body length and is not
    // counted in the size field.
    if (body.size() & 1)
        b.push_back(0);
    return b;
}

// "RIFF", size, "WAVE" and the chunks in order.
inline Bytes Riff(const std::vector<Bytes>& chunks)
{
    Bytes body;
    for (const Bytes& c : chunks)
        body.insert(body.end(), c.begin(), c.end());
    Bytes b;
    Tag(b, "RIFF");
    // The size covers the four bytes of "WAVE" and the chunks, but not the eight bytes of "RIFF"
    // and the size itself.
    Le32(b, static_cast<uint32_t>(body.size() + 4));
    Tag(b, "WAVE");
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

inline Bytes WavFile(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, const Bytes& data)
{
    return Riff({FmtChunk(tag, channels, rate, bits), Chunk("data", data)});
}

// What a whole decode gave.
struct Decoded
{
    intptr_t result = 0;  // the reader, or the error of VosChooseDecoderClass
    VosDecodeFormat format{};
    int32_t frameCount = 0;
    int32_t frames = 0;  // sum of the reads
    Bytes bytes;         // everything the reads delivered
    std::string error;

    // Errors lie between -1024 and -1. A reader at an address with the top bit set is also
    // negative as an intptr_t, but far below that range.
    bool Ok() const { return result > 0 || result < -1024; }
    std::vector<int16_t> Samples16() const
    {
        std::vector<int16_t> s(bytes.size() / 2);
        if (!s.empty())
            std::memcpy(s.data(), bytes.data(), s.size() * 2);
        return s;
    }
};

// Chooses, opens and reads to the end (at most maxBlocks reads).
inline Decoded DecodeAll(const Bytes& file, int32_t framesPerBlock = 0, int maxBlocks = 1 << 20)
{
    Decoded d;
    KxStream* stream = KxCreateMemoryBlockStream(file.data(), static_cast<int32_t>(file.size()));
    VosDecoderChoice choice{};
    d.result = VosChooseDecoderClass(&choice, stream, framesPerBlock, &d.format, nullptr);
    d.error = VosDecodeLastError();
    if (d.result < 0 && d.result >= -1024) {
        stream->Release();
        return d;
    }
    VosDecode* reader = reinterpret_cast<VosDecode*>(d.result);
    d.frameCount = reader->GetFrameCount();
    std::vector<uint8_t> block(static_cast<size_t>(choice.bytesPerBlock));
    const int32_t frameBytes = d.format.channels * d.format.bitsPerSample / 8;
    for (int i = 0; i < maxBlocks; ++i) {
        const int32_t got = reader->Read(block.data());
        if (got <= 0)
            break;
        d.frames += got;
        // Read answers in frames, so the count is scaled to bytes: 3 frames of 16-bit stereo add
        // 12 bytes.
        d.bytes.insert(d.bytes.end(), block.begin(), block.begin() + got * frameBytes);
    }
    // The reader goes before the stream it reads from. From here d.result just tells success and
    // must not be used as a pointer.
    reader->Release();
    stream->Release();
    return d;
}

} // namespace codec_test
