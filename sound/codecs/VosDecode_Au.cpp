/*
 * Reads Sun AU files: Open parses the big-endian header, settles the format and finds where the
 * samples start and how many frames there are; each Read then delivers up to one block. Linear
 * samples are read straight into the caller's buffer and byte-swapped there if the host needs it,
 * while mu-law and A-law pass through m_source and are expanded to 16 bits. Seeking is the base
 * class's, and m_framesDelivered ties it to Read's end test.
 */
#include "sound/codecs/VosDecode_Au.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

#include "base/KxMemory.h"
#include "base/KxStream.h"
#include "sound/codecs/VosG711.h"

namespace {

enum : int32_t
{
    kDecodeAuHeaderBytes = 24  // magic and five 32-bit words
};

uint32_t BigEndian32(const uint8_t* b)
{
    return (static_cast<uint32_t>(b[0]) << 24) | (static_cast<uint32_t>(b[1]) << 16) |
           (static_cast<uint32_t>(b[2]) << 8) | b[3];
}

bool Refuse(const char* text)
{
    VosDecodeSetLastError(text);
    return false;
}

} // namespace

VosDecode_Au::~VosDecode_Au()
{
    KxFree(m_source);
}

bool VosDecode_Au::Open(KxStream* stream, const uint8_t* leading, int32_t leadingCount, int32_t framesPerBlock,
                        VosDecodeFormat* format, int32_t* bytesPerBlock)
{
    (void)leading;
    (void)leadingCount;
    if (!stream || !format || !bytesPerBlock || !TakeFramesPerBlock(framesPerBlock))
        return false;
    m_stream = stream;
    m_format = format;

    uint8_t header[20];
    // Sniffing has consumed the 4 magic bytes, so these 20 complete the 24-byte header; a stream
    // standing anywhere else would be misread.
    if (stream->Read(header, 20) != 20)
        return Refuse("the AU header is cut short");
    m_dataOffset = BigEndian32(header);
    m_dataSize = BigEndian32(header + 4);
    m_encoding = BigEndian32(header + 8);
    m_sampleRate = BigEndian32(header + 12);
    m_channels = BigEndian32(header + 16);

    if (m_channels < 1 || m_channels > VOS_DECODE_MAX_CHANNELS)
        return Refuse("the AU header gives no channels or too many");
    if (m_sampleRate < 1 || m_sampleRate > INT32_MAX)
        return Refuse("the AU header gives no sample rate");
    const int32_t channels = static_cast<int32_t>(m_channels);
    int32_t bits = 0;
    int32_t sourceBits = 0;
    switch (m_encoding) {
    case ENCODING_ULAW:
    case ENCODING_ALAW:
        bits = 16;
        sourceBits = 8;
        break;
    case ENCODING_LINEAR_8:
        bits = sourceBits = 8;
        break;
    case ENCODING_LINEAR_16:
        bits = sourceBits = 16;
        break;
    case ENCODING_LINEAR_32:
        bits = sourceBits = 32;
        break;
    default: {
        char text[96];
        std::snprintf(text, sizeof text, "AU encoding %u is not read (only 1, 2, 3, 5 and 27)",
                      static_cast<unsigned>(m_encoding));
        return Refuse(text);
    }
    }
    // Delivered and stored sizes differ for companded data: stereo mu-law gives the caller 2 * 16
    // / 8 = 4 bytes a frame but has 16 source bits, so the base Seek moves 2 bytes a frame.
    m_bytesPerFrame = channels * bits / 8;
    m_sourceBitsPerFrame = channels * sourceBits;
    m_bytesPerBlock = m_bytesPerFrame * m_framesPerBlock;
    format->bitsPerSample = bits;
    format->sampleRate = static_cast<int32_t>(m_sampleRate);
    format->channels = channels;

    if (m_dataOffset > static_cast<uint32_t>(INT32_MAX))
        return Refuse("the AU data offset lies past any stream");
    // An offset above 24 skips what lies between header and samples; at 24 or less the stream
    // already stands behind the header and stays there.
    if (m_dataOffset > static_cast<uint32_t>(kDecodeAuHeaderBytes) &&
        stream->Seek(static_cast<int32_t>(m_dataOffset), 0) != 0)
        return Refuse("the AU data offset lies past the end of the file");
    m_dataStart = stream->Tell();
    if (m_dataStart < 0)
        return Refuse("the AU stream has no position");
    // Streaming writers leave the size 0xFFFFFFFF (unknown) or 0: the data runs to the end.
    const bool sizeUnknown = m_dataSize == 0xFFFFFFFFu || m_dataSize == 0;
    // FramesPresent works from m_dataStart and m_sourceBitsPerFrame, so both must be set before
    // this call.
    m_totalFrames = FramesPresent(sizeUnknown ? -1 : static_cast<int64_t>(m_dataSize));

    if (IsCompanded()) {
        // One byte per sample. The zeroed memory matters because a whole block is expanded even
        // when the stream filled only part of it.
        m_source = static_cast<uint8_t*>(KxCalloc(static_cast<uint64_t>(m_framesPerBlock) * m_channels, 1));
    }
    *bytesPerBlock = m_bytesPerBlock;
    return KxBase::Init();
}

int32_t VosDecode_Au::Read(void* buffer)
{
    if (!buffer || !m_stream)
        return 0;
    const int32_t channels = static_cast<int32_t>(m_channels);
    // Bytes after the data (a trailer) are not sound.
    const int32_t remaining = m_totalFrames - m_framesDelivered;
    if (remaining <= 0)
        return 0;
    int32_t frames;
    if (IsCompanded()) {
        const int32_t got = m_stream->Read(m_source, m_framesPerBlock * channels);
        if (got < 0)
            return got;
        frames = got / channels;
        if (frames == 0)
            return 0;
        ExpandCompanded(m_source, static_cast<int16_t*>(buffer),
                        m_encoding == ENCODING_ULAW ? VOS_G711_ULAW : VOS_G711_ALAW);
    } else {
        const int32_t got = m_stream->Read(buffer, m_bytesPerBlock);
        if (got < 0)
            return got;
        // Whole frames only: 10 bytes at 4 a frame count as 2.
        frames = got / m_bytesPerFrame;
        if (frames == 0)
            return 0;
        // AU samples are big-endian, so a little-endian host reverses each one in place, 12 34
        // becoming 34 12; 8-bit samples need nothing.
        if (m_littleEndianHost) {
            uint8_t* b = static_cast<uint8_t*>(buffer);
            const int32_t n = frames * m_bytesPerFrame;
            if (m_encoding == ENCODING_LINEAR_16) {
                for (int32_t i = 0; i + 1 < n; i += 2)
                    std::swap(b[i], b[i + 1]);
            } else if (m_encoding == ENCODING_LINEAR_32) {
                for (int32_t i = 0; i + 3 < n; i += 4) {
                    std::swap(b[i], b[i + 3]);
                    std::swap(b[i + 1], b[i + 2]);
                }
            }
        }
    }
    // The read asks for a full block even near the end, so trailer bytes may follow the sound in
    // the buffer and the caller must go by the returned count: with 300 frames remaining and 1024
    // read, 300 is returned.
    if (frames > remaining)
        frames = remaining;
    m_framesDelivered += frames;
    return frames;
}
