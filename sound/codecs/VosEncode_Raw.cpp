/*
 * Writes bare samples, either passed on unchanged when input and output formats match or narrowed
 * from 8.24 fixed point to the output depth. Open has to succeed before Write accepts anything.
 * Write picks one of the two paths and both end in Emit, which hands the bytes to the write
 * callback if there is one and otherwise to the stream. Emit also keeps the count of frames
 * written.
 */
#include "sound/codecs/VosEncode_Raw.h"

#include <cstring>

#include "base/KxStream.h"
#include "sound/codecs/VosPcmFixed.h"

VosEncode_Raw::~VosEncode_Raw()
{
    // With a callback the stream pointer is merely its last argument, so it is neither flushed nor
    // moved here.
    if (m_opened && m_stream && !m_writeCallback) {
        m_stream->Flush();
        m_stream->Seek(0, 2);
    }
}

bool VosEncode_Raw::Open(int32_t* framesPerBlock, VosEncodeConfig* config)
{
    if (!framesPerBlock || !CopyConfig(config) || !m_stream)
        return false;
    m_writeCallback = m_config.writeCallback;
    if (!m_writeCallback && m_stream->Seek(0, 0) != 0)
        return false;
    const int32_t bits = m_config.output.bitsPerSample;
    if (bits != 8 && bits != 16 && bits != 32)
        return false;
    m_writtenBits = bits;
    if (!OpenBase(VOS_ENCODE_DEFAULT_FRAMES, false, config))
        return false;
    *framesPerBlock = m_framesIn;
    m_opened = true;
    return true;
}

int32_t VosEncode_Raw::Emit(const void* bytes, int32_t count, int32_t frames)
{
    // A refusal by TakeBytes is answered with 0, not an error, and the frames are left uncounted.
    if (count <= 0 || !TakeBytes(count))
        return 0;
    int64_t written;
    if (m_writeCallback)
        written = static_cast<int64_t>(m_writeCallback(bytes, 1, static_cast<size_t>(count), m_stream));
    else
        written = m_stream->Write(bytes, count);
    if (written != count)
        return -999;
    m_framesWritten += frames;
    return 0;
}

int32_t VosEncode_Raw::Write(const void* data, int32_t bytes)
{
    if (bytes < 1 || !data)
        return -999;
    if (!m_opened)
        return -996;
    if (m_limitReached)
        return 0;
    const int32_t bits = m_config.output.bitsPerSample;
    if (FormatsIdentical()) {
        const int32_t frames = InputFrames(bytes);
        if (frames < 0)
            return -1;
        return Emit(data, frames * m_inBytesPerFrame, frames);  // passed on as it came
    }
    int32_t* fixed = nullptr;
    int32_t frames = 0;
    if (Convert(data, bytes, &fixed, &frames) != 0)
        return -1;
    const int32_t samples = frames * m_config.output.channels;
    switch (bits) {
    case 8:
        VosFixedToPcm8(fixed, samples, reinterpret_cast<int8_t*>(m_samples));
        return Emit(m_samples, samples, frames);
    case 16:
        VosFixedToPcm16(fixed, samples, reinterpret_cast<int16_t*>(m_samples));
        return Emit(m_samples, samples * 2, frames);
    default:
        // 32-bit output is the 8.24 values themselves, so they go out without a pass through
        // m_samples.
        return Emit(fixed, samples * 4, frames);
    }
}
