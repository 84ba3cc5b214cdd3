/*
 * Writes AU files: a big-endian header, then linear, A-law or mu-law samples. Open writes the
 * header with a data size of 0, and the destructor fills in the real size, so the stream must be
 * able to seek and must outlive the writer. Each Write converts one block into a member buffer,
 * puts it in the file's byte order where needed and passes it to Emit, which applies the limit and
 * counts the frames.
 */
#include "sound/codecs/VosEncode_Au.h"

#include <cstring>

#include "base/KxMemory.h"
#include "base/KxStream.h"
#include "sound/VosResult.h"
#include "sound/codecs/VosG711.h"
#include "sound/codecs/VosPcmFixed.h"

namespace {

enum : int32_t
{
    kEncodeAuHeaderBytes = 24,
    kDataSizeOffset = 8
};

// The highest byte goes first: 24 is stored as 00 00 00 18.
void PutBigEndian32(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

// Turns little-endian 16-bit samples in memory into the file's order, 34 12 into 12 34; an odd
// last byte stays as it is.
void SwapPairs(uint8_t* b, int32_t n)
{
    for (int32_t i = 0; i + 1 < n; i += 2) {
        const uint8_t t = b[i];
        b[i] = b[i + 1];
        b[i + 1] = t;
    }
}

// The same for 32-bit samples: the outer and then the inner bytes change places, so 78 56 34 12
// becomes 12 34 56 78.
void SwapFours(uint8_t* b, int32_t n)
{
    for (int32_t i = 0; i + 3 < n; i += 4) {
        uint8_t t = b[i];
        b[i] = b[i + 3];
        b[i + 3] = t;
        t = b[i + 1];
        b[i + 1] = b[i + 2];
        b[i + 2] = t;
    }
}

} // namespace

VosEncode_Au::~VosEncode_Au()
{
    // A writer whose Open failed leaves the stream alone here.
    if (m_opened && m_stream) {
        uint8_t size[4];
        PutBigEndian32(size, static_cast<uint32_t>(m_bytesWritten));
        if (m_stream->Seek(kDataSizeOffset, 0) == 0)
            m_stream->Write(size, 4);
        m_stream->Flush();
        // The size was written near the start, so the position is moved back to the end of the
        // stream.
        m_stream->Seek(0, 2);
    }
    KxFree(m_encoded);
}

// Chooses the encoding as well as writing the header. It has to run before OpenBase, which needs
// m_writtenBits to turn a duration into bytes.
int32_t VosEncode_Au::WriteHeader()
{
    const char* option = m_config.option;
    // An option overrides the output's bits per sample: both of these encodings store 8 bits per
    // sample. An unknown option is refused, not ignored.
    if (option) {
        if (VosStrICmp(option, "alaw") == 0)
            m_encoding = 27;
        else if (VosStrICmp(option, "ulaw") == 0)
            m_encoding = 1;
        else
            return -996;
        m_writtenBits = 8;
    } else {
        switch (m_config.output.bitsPerSample) {
        case 8: m_encoding = 2; break;
        case 16: m_encoding = 3; break;
        case 32: m_encoding = 5; break;
        default: return -996;
        }
        m_writtenBits = m_config.output.bitsPerSample;
    }
    uint8_t header[kEncodeAuHeaderBytes];
    std::memcpy(header, ".snd", 4);
    PutBigEndian32(header + 4, kEncodeAuHeaderBytes);
    PutBigEndian32(header + 8, 0);
    PutBigEndian32(header + 12, static_cast<uint32_t>(m_encoding));
    PutBigEndian32(header + 16, static_cast<uint32_t>(m_config.output.sampleRate));
    PutBigEndian32(header + 20, static_cast<uint32_t>(m_config.output.channels));
    if (m_stream->Seek(0, 0) != 0 || m_stream->Write(header, kEncodeAuHeaderBytes) != kEncodeAuHeaderBytes)
        return -999;
    return 0;
}

bool VosEncode_Au::Open(int32_t* framesPerBlock, VosEncodeConfig* config)
{
    if (!framesPerBlock || !CopyConfig(config) || !m_stream)
        return false;
    const int32_t frames = *framesPerBlock != 0 ? *framesPerBlock : VOS_ENCODE_DEFAULT_FRAMES;
    if (WriteHeader() != 0)
        return false;
    if (!OpenBase(frames, false, config))
        return false;
    *framesPerBlock = m_framesIn;
    // Allocated after OpenBase, which works out the size. One byte per encoded sample is needed,
    // so 8 bytes per frame are ample.
    m_encoded = static_cast<uint8_t*>(KxCalloc(static_cast<uint64_t>(m_sampleBufferBytes), 1));
    m_opened = true;
    return true;
}

// A block dropped because of the limit also gives 0, so the result alone does not tell that it was
// written.
int32_t VosEncode_Au::Emit(const void* bytes, int32_t count, int32_t frames)
{
    if (count <= 0 || !TakeBytes(count))
        return 0;
    if (m_stream->Write(bytes, count) != count)
        return -999;
    // Reached only after a complete write, so frames of a failed one do not add to the duration.
    m_framesWritten += frames;
    return 0;
}

int32_t VosEncode_Au::Write(const void* data, int32_t bytes)
{
    if (bytes < 1 || !data)
        return -999;
    if (!m_opened)
        return -996;
    // Checked before any conversion, so blocks after the limit cost no work.
    if (m_limitReached)
        return 0;
    const int32_t outChannels = m_config.output.channels;

    // Both encoders start from 16-bit samples, whatever the input format is.
    if (m_encoding == 1 || m_encoding == 27) {
        const int16_t* samples = nullptr;
        int32_t frames = 0;
        if (ConvertTo16(data, bytes, &samples, &frames) != 0)
            return -1;
        const int32_t count = frames * outChannels;
        if (m_encoding == 27)
            VosG711EncodeALaw(samples, count, m_encoded);
        else
            VosG711EncodeULaw(samples, count, m_encoded);
        return Emit(m_encoded, count, frames);
    }

    if (FormatsIdentical()) {
        // Swap a copy: the caller's samples are only read.
        const int32_t frames = InputFrames(bytes);
        if (frames < 0)
            return -1;
        const int32_t count = frames * m_inBytesPerFrame;
        // The copy fits: InputFrames allows at most m_framesIn frames, and a frame has at most 8
        // bytes. 8-bit samples need no swap and go out as copied.
        std::memcpy(m_samples, data, static_cast<size_t>(count));
        if (m_encoding == 3)
            SwapPairs(m_samples, count);
        else if (m_encoding == 5)
            SwapFours(m_samples, count);
        return Emit(m_samples, count, frames);
    }

    int32_t* fixed = nullptr;
    int32_t frames = 0;
    if (Convert(data, bytes, &fixed, &frames) != 0)
        return -1;
    // Counts samples across all channels, so 1024 stereo frames are 2048 samples and, at 16 bits,
    // 4096 bytes.
    const int32_t samples = frames * outChannels;
    switch (m_encoding) {
    case 2:
        VosFixedToPcm8(fixed, samples, reinterpret_cast<int8_t*>(m_samples));
        return Emit(m_samples, samples, frames);
    case 3:
        VosFixedToPcm16(fixed, samples, reinterpret_cast<int16_t*>(m_samples));
        SwapPairs(m_samples, samples * 2);
        return Emit(m_samples, samples * 2, frames);
    default:
        // The 8.24 values are stored as the 32-bit samples without scaling; only their byte order
        // changes.
        std::memcpy(m_samples, fixed, static_cast<size_t>(samples) * 4);
        SwapFours(m_samples, samples * 4);
        return Emit(m_samples, samples * 4, frames);
    }
}
