/*
 * Walks the chunks of a WAV stream up to the sample data, checks that the format can be delivered,
 * then hands out the samples in blocks of whole frames. Open must come first: it expects the
 * stream to stand at the first chunk header and stops its walk at the first sample, where Read
 * goes on. The format fields filled during the walk decide which conversion Read applies, and the
 * running count of delivered frames decides where it stops.
 */
#include "sound/codecs/VosDecode_Wav.h"

#include <cstdio>
#include <cstring>

#include "base/KxMemory.h"
#include "base/KxStream.h"

namespace {

// The first byte is the low one: 0x44 0xAC gives 0xAC44, which is 44100.
uint16_t Little16(const uint8_t* b)
{
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

uint32_t Little32(const uint8_t* b)
{
    // Each byte is widened to unsigned before the shift, because a top byte of 0x80 or more moved
    // up by 24 would overflow a signed int.
    return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) | (static_cast<uint32_t>(b[2]) << 16) |
           (static_cast<uint32_t>(b[3]) << 24);
}

// Records the text as the last error and answers false, so a failing check can report and return
// in one statement.
bool DecodeWavRefuse(const char* text)
{
    VosDecodeSetLastError(text);
    return false;
}

// Moves forward over count bytes; false when that leaves the stream.
bool Skip(KxStream* stream, uint64_t count)
{
    if (count == 0)
        return true;
    const int32_t here = stream->Tell();
    if (here < 0)
        return false;
    // The sum is formed in 64 bits: a chunk size can come close to 4 GB, while stream positions
    // are int32_t.
    const uint64_t target = static_cast<uint64_t>(here) + count;
    if (target > static_cast<uint64_t>(INT32_MAX))
        return false;
    return stream->Seek(static_cast<int32_t>(target), 0) == 0;
}

} // namespace

VosDecode_Wav::~VosDecode_Wav()
{
    KxFree(m_convert);
}

bool VosDecode_Wav::ReadFormatChunk(uint32_t size)
{
    // The six fields below take 16 bytes, so a smaller chunk cannot fill them; bytes beyond them
    // are passed over.
    if (size < 16)
        return DecodeWavRefuse("the WAV format chunk is too short");
    uint8_t b[16];
    if (m_stream->Read(b, 16) != 16)
        return DecodeWavRefuse("the WAV format chunk is cut short");
    m_formatTag = Little16(b);
    m_channels = Little16(b + 2);
    m_sampleRate = Little32(b + 4);
    m_byteRate = Little32(b + 8);
    m_blockAlign = Little16(b + 12);
    m_bitsPerSample = Little16(b + 14);
    m_haveFormat = true;
    if (size > 16) {
        // An extension size word follows; whatever it says, the chunk's own size bounds the skip.
        uint64_t rest = size - 16u;
        if (rest >= 2) {
            uint8_t e[2];
            if (m_stream->Read(e, 2) != 2)
                return DecodeWavRefuse("the WAV format extension is cut short");
            rest -= 2;
        }
        // Chunks are padded to an even length and the padding is not counted in size. With size 18
        // the two extension bytes are already read and nothing is left to skip; with size 17 one
        // byte and its padding byte are skipped.
        if (!Skip(m_stream, rest + (size & 1u)))
            return DecodeWavRefuse("the WAV format chunk runs past the end of the file");
    }
    return true;
}

bool VosDecode_Wav::Open(KxStream* stream, const uint8_t* leading, int32_t leadingCount, int32_t framesPerBlock,
                         VosDecodeFormat* format, int32_t* bytesPerBlock)
{
    (void)leading;
    (void)leadingCount;
    if (!stream || !format || !bytesPerBlock || !TakeFramesPerBlock(framesPerBlock))
        return false;
    m_stream = stream;
    m_format = format;

    // Unknown chunks are skipped, and a second format chunk would replace the first. The data
    // chunk ends the loop without a skip, so nothing behind it is looked at.
    for (;;) {
        uint8_t header[8];
        if (stream->Read(header, 8) != 8)
            return DecodeWavRefuse("the WAV file ends before its data chunk");
        const uint32_t size = Little32(header + 4);
        if (std::memcmp(header, "fmt ", 4) == 0) {
            if (!ReadFormatChunk(size))
                return false;
        } else if (std::memcmp(header, "fact", 4) == 0) {
            uint8_t count[4];
            // The count in this chunk is read but not kept: the frame total is worked out from the
            // size of the data chunk.
            if (size < 4 || stream->Read(count, 4) != 4 || !Skip(stream, size - 4u + (size & 1u)))
                return DecodeWavRefuse("the WAV fact chunk is damaged");
        } else if (std::memcmp(header, "data", 4) == 0) {
            m_dataSize = size;
            break;
        } else if (!Skip(stream, static_cast<uint64_t>(size) + (size & 1u))) {
            return DecodeWavRefuse("a WAV chunk runs past the end of the file");
        }
    }

    if (!m_haveFormat)
        return DecodeWavRefuse("the WAV data chunk comes before any format chunk");
    if (m_formatTag != 1) {
        char text[120];
        std::snprintf(text, sizeof text, "WAV format tag 0x%04X is not read (only PCM, tag 1)%s",
                      static_cast<unsigned>(m_formatTag),
                      m_formatTag == 0xFFFE ? ": the file uses the extensible header" : "");
        return DecodeWavRefuse(text);
    }
    if (m_bitsPerSample != 8 && m_bitsPerSample != 16 && m_bitsPerSample != 24) {
        char text[96];
        std::snprintf(text, sizeof text, "WAV PCM with %u bits per sample is not read (only 8, 16 and 24)",
                      static_cast<unsigned>(m_bitsPerSample));
        return DecodeWavRefuse(text);
    }
    if (m_channels < 1 || m_channels > VOS_DECODE_MAX_CHANNELS)
        return DecodeWavRefuse("the WAV format gives no channels or too many");
    if (m_sampleRate < 1 || m_sampleRate > INT32_MAX)
        return DecodeWavRefuse("the WAV format gives no sample rate");

    m_is24 = m_bitsPerSample == 24;
    // From here on there are two frame sizes. For 24-bit stereo a delivered frame has 4 bytes and
    // a source frame 6 (48 bits), so a block of 1024 frames fills 4096 bytes from 6144 in the
    // stream.
    const int32_t bits = m_is24 ? 16 : m_bitsPerSample;
    m_bytesPerFrame = bits / 8 * m_channels;
    const int32_t sourceFrameBytes = m_is24 ? 3 * m_channels : m_bytesPerFrame;
    m_sourceBitsPerFrame = sourceFrameBytes * 8;
    m_bytesPerBlock = m_bytesPerFrame * m_framesPerBlock;
    m_dataStart = stream->Tell();
    if (m_dataStart < 0)
        return DecodeWavRefuse("the WAV stream has no position");
    m_totalFrames = FramesPresent(static_cast<int64_t>(m_dataSize));
    format->bitsPerSample = bits;
    format->sampleRate = static_cast<int32_t>(m_sampleRate);
    format->channels = m_channels;
    *bytesPerBlock = m_bytesPerBlock;
    return KxBase::Init();
}

int32_t VosDecode_Wav::Read(void* buffer)
{
    // The format tag stays 0 until a format chunk has been read, so a call before Open delivers
    // nothing.
    if (!buffer || !m_stream || m_formatTag != 1)
        return 0;
    const int32_t remaining = m_totalFrames - m_framesDelivered;
    if (remaining <= 0)
        return 0;
    int32_t outputBytes;
    if (m_is24) {
        const int32_t sourceBytes = m_framesPerBlock * 3 * m_channels;
        // The buffer is kept between calls and replaced only when the block's source size changes.
        if (m_convertSize != sourceBytes) {
            KxFree(m_convert);
            m_convert = static_cast<uint8_t*>(KxMalloc(static_cast<uint64_t>(sourceBytes)));
            m_convertSize = sourceBytes;
        }
        const int32_t got = m_stream->Read(m_convert, sourceBytes);
        if (got < 0)
            return got;
        const int32_t samples = got / 3;
        int16_t* out = static_cast<int16_t*>(buffer);
        // The lowest byte of each sample is dropped without rounding: 0x56 0x34 0x12 becomes
        // 0x1234.
        for (int32_t i = 0; i < samples; ++i)
            out[i] = static_cast<int16_t>(m_convert[3 * i + 1] | (m_convert[3 * i + 2] << 8));
        outputBytes = samples * 2;
    } else {
        const int32_t got = m_stream->Read(buffer, m_bytesPerBlock);
        if (got < 0)
            return got;
        outputBytes = got;
    }
    // Only whole frames count; the bytes of an incomplete last frame are not reported.
    int32_t frames = outputBytes / m_bytesPerFrame;
    if (frames == 0)
        return 0;
    // 8-bit WAV samples are unsigned with silence at 128, so 128 becomes 0, 0 becomes -128 and 255
    // becomes 127.
    if (m_bitsPerSample == 8) {
        uint8_t* b = static_cast<uint8_t*>(buffer);
        for (int32_t i = 0; i < frames * m_bytesPerFrame; ++i)
            b[i] = static_cast<uint8_t>(b[i] - 128);
    }
    // A full block is requested even near the end, so the last one can take in bytes of chunks
    // that follow the data. With 100 frames remaining and 1024 read, 100 are reported.
    if (frames > remaining)
        frames = remaining;
    m_framesDelivered += frames;
    return frames;
}
