/*
 * Holds what the audio writers share: copying the configuration, converting input blocks to the
 * output's channels and rate, and stopping at a size limit. CreateAudioEncoder picks a writer by
 * name and opens it; the writer's Open calls CopyConfig and then OpenBase, which sizes the buffers
 * that later writes reuse. A block goes through Convert to 8.24 samples, is narrowed to the file's
 * sample format, and has to pass TakeBytes before it may be written. The byte and frame counters
 * kept along the way serve the limit and the reported duration.
 */
#include "sound/codecs/VosEncode.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "base/KxMemory.h"
#include "sound/VosResult.h"
#include "sound/codecs/VosEncode_Au.h"
#include "sound/codecs/VosEncode_Raw.h"
#include "sound/codecs/VosEncode_Wav.h"
#include "sound/codecs/VosPcmFixed.h"
#include "sound/dsp/KxDspLibSrconv.h"

VosEncode::VosEncode() = default;

VosEncode::~VosEncode()
{
    KxFree(m_convert);
    KxFree(m_resampled);
    KxFree(m_samples);
    if (m_srconv)
        m_srconv->Release();
}

// A caller's record shorter than the full one is accepted: the fields it lacks stay zero, and the
// copy is then marked with the full size.
bool VosEncode::CopyConfig(const VosEncodeConfig* config)
{
    if (!config || config->size <= 0)
        return false;
    std::memset(&m_config, 0, sizeof m_config);
    std::memcpy(&m_config, config, std::min<size_t>(static_cast<size_t>(config->size), sizeof m_config));
    m_config.size = sizeof m_config;
    m_stream = m_config.stream;
    return true;
}

// Needs CopyConfig to have run and, for a duration limit, m_writtenBits to be set. Afterwards
// m_framesIn is the largest block a write accepts.
bool VosEncode::OpenBase(int32_t frames, bool fixedOutput, VosEncodeConfig* callerConfig)
{
    // The pointers are cleared as well as freed, because the checks below can return early and the
    // destructor frees them again.
    KxFree(m_convert);
    KxFree(m_resampled);
    KxFree(m_samples);
    m_convert = m_resampled = nullptr;
    m_samples = nullptr;
    m_notice = VosEncodeNotice{};
    KxBase::Init();

    const VosEncodeFormat& in = m_config.input;
    const VosEncodeFormat& out = m_config.output;
    if (in.channels < 1 || in.channels > 2 || out.channels < 1 || out.channels > 2 || in.sampleRate < 1 ||
        out.sampleRate < 1 || frames < 1 || frames > VOS_ENCODE_MAX_FRAMES)
        return false;
    if (in.bitsPerSample != 8 && in.bitsPerSample != 16 && in.bitsPerSample != 32)
        return false;

    if (m_config.maxDurationMs > 0) {
        // The divisor is 8 bits times 1000 ms. 10000 ms of 16-bit mono at 8000 Hz gives 160000
        // bytes. The result replaces a maxBytes set by the caller and is also stored in the
        // caller's record.
        int64_t bytes = static_cast<int64_t>(m_config.maxDurationMs) * out.sampleRate * m_writtenBits * out.channels / 8000;
        if (bytes > INT32_MAX)
            bytes = INT32_MAX;
        m_config.maxBytes = static_cast<int32_t>(bytes);
        if (callerConfig)
            callerConfig->maxBytes = m_config.maxBytes;
    }

    m_callback = m_config.callback;
    m_userData = m_config.userData;
    m_ownerId = m_config.ownerId != 0 ? m_config.ownerId : static_cast<int32_t>(getpid());

    KxSrconvFormat format;
    format.size = 24;
    // Convert changes the channel count before the rate, so the converter works on the output's
    // channels.
    format.channels = out.channels;
    format.inputRate = in.sampleRate;
    format.outputRate = out.sampleRate;
    // Only one side's frame count is set here; both are read back after Create. With equal rates
    // the wish counts as input frames even if fixed output was asked for.
    if (fixedOutput && in.sampleRate != out.sampleRate)
        format.outputFrames = frames;
    else
        format.inputFrames = frames;
    if (m_srconv)
        m_srconv->Release();
    m_srconv = KxDspLibSrconv::Create(&format);
    if (!m_srconv)
        return false;
    m_framesIn = format.inputFrames;
    m_framesOut = format.outputFrames;
    if (m_framesIn < 1 || m_framesOut < 1 || m_framesIn > VOS_ENCODE_MAX_FRAMES || m_framesOut > VOS_ENCODE_MAX_FRAMES)
        return false;

    m_inBytesPerFrame = in.channels * in.bitsPerSample / 8;
    m_inBytesPerBlock = m_framesIn * m_inBytesPerFrame;
    // Eight bytes hold the widest frame, two channels of 32 bits, so the buffer fits a block of
    // either side in each sample format: 1024 frames need 8192 bytes.
    m_sampleBufferBytes = std::max(m_framesIn, m_framesOut) * 8;
    m_convert = static_cast<int32_t*>(KxCalloc(static_cast<uint64_t>(m_framesIn) * out.channels, 4));
    m_resampled = static_cast<int32_t*>(KxCalloc(static_cast<uint64_t>(m_framesOut) * out.channels, 4));
    m_samples = static_cast<uint8_t*>(KxCalloc(static_cast<uint64_t>(m_sampleBufferBytes), 1));
    return true;
}

int32_t VosEncode::InputFrames(int32_t bytes) const
{
    // The frame size is 0 until OpenBase has set it, so an unopened writer answers -1 instead of
    // dividing by zero.
    if (m_inBytesPerFrame < 1)
        return -1;
    // A trailing part of a frame is dropped: 4099 bytes of 16-bit stereo count as 1024 frames.
    const int32_t n = bytes / m_inBytesPerFrame;
    return n > m_framesIn ? -1 : n;
}

bool VosEncode::FormatsIdentical() const
{
    const VosEncodeFormat& a = m_config.input;
    const VosEncodeFormat& b = m_config.output;
    // The reserved word counts too, so a difference there alone sends the data through the
    // conversion.
    return a.bitsPerSample == b.bitsPerSample && a.sampleRate == b.sampleRate && a.channels == b.channels &&
           a.reserved == b.reserved;
}

// The result points into m_convert or m_resampled, belongs to the writer and is overwritten by the
// next call.
int32_t VosEncode::Convert(const void* data, int32_t bytes, int32_t** out, int32_t* outFrames)
{
    const int32_t n = InputFrames(bytes);
    if (n < 0 || !data || !m_convert)
        return -1;
    const int32_t inChannels = m_config.input.channels;
    const int32_t outChannels = m_config.output.channels;
    switch (m_config.input.bitsPerSample) {
    case 8:
        VosPcmConvertIn8(static_cast<const int8_t*>(data), m_convert, n, inChannels, outChannels);
        break;
    case 16:
        VosPcmConvertIn16(static_cast<const int16_t*>(data), m_convert, n, inChannels, outChannels);
        break;
    default:
        VosPcmConvertIn32(static_cast<const int32_t*>(data), m_convert, n, inChannels, outChannels);
        break;
    }
    if (m_config.input.sampleRate == m_config.output.sampleRate) {
        *out = m_convert;
        *outFrames = n;
        return 0;
    }
    // The tail still holds samples of an earlier block; without the zeros they would be resampled
    // into the end of a short one.
    if (n < m_framesIn)
        std::memset(m_convert + static_cast<size_t>(n) * outChannels, 0,
                    static_cast<size_t>(m_framesIn - n) * outChannels * 4);
    m_srconv->Convert(m_convert, m_resampled, 1);
    *out = m_resampled;
    if (n == m_framesIn) {
        *outFrames = m_framesOut;
    } else {
        // The share of the output that the real input covers, plus one frame for the fraction cut
        // off: 100 of 1024 input frames with 512 output frames give 50 + 1 = 51.
        const int32_t frames = static_cast<int32_t>(static_cast<int64_t>(n) * m_framesOut / m_framesIn) + 1;
        *outFrames = std::min(frames, m_framesOut);
    }
    return 0;
}

int32_t VosEncode::ConvertTo16(const void* data, int32_t bytes, const int16_t** samples, int32_t* frames)
{
    // Nothing needs converting, so the caller's own data is passed on, and the result is valid
    // only as long as that data is.
    if (FormatsIdentical() && m_config.output.bitsPerSample == 16) {
        const int32_t n = InputFrames(bytes);
        if (n < 0)
            return -1;
        *samples = static_cast<const int16_t*>(data);  // only read
        *frames = n;
        return 0;
    }
    int32_t* fixed = nullptr;
    int32_t n = 0;
    if (Convert(data, bytes, &fixed, &n) != 0)
        return -1;
    int16_t* out = reinterpret_cast<int16_t*>(m_samples);
    VosFixedToPcm16(fixed, n * m_config.output.channels, out);
    *samples = out;
    *frames = n;
    return 0;
}

int32_t VosEncode::NotifyLimit(int32_t value)
{
    if (!m_callback || m_notice.state == 2)
        return 0;
    m_notice.size = 24;
    m_notice.value = value;
    // Set before the call, so a callback that comes back here is answered 0 and not called a
    // second time.
    m_notice.state = 2;
    m_notice.userData = m_userData;
    m_callback(0, &m_notice);
    return 1;
}

bool VosEncode::TakeBytes(int32_t count)
{
    if (m_limitReached)
        return false;
    // The total has to stay below the limit. With maxBytes 1000 and 600 written, 399 more bytes
    // pass but 400 are refused; a refused block is dropped whole, and so are all later ones,
    // however small.
    if (m_config.maxBytes <= 0 || m_bytesWritten + count < m_config.maxBytes) {
        m_bytesWritten += count;
        return true;
    }
    m_limitReached = true;
    NotifyLimit(0);
    return false;
}

int32_t VosEncode::SetValue(int32_t key, int32_t value)
{
    if (key == 1) {
        // Takes effect with the next block, and 0 or less lifts the limit. A limit already reached
        // stays reached.
        m_config.maxBytes = value;
        return 0;
    }
    return key;
}

int32_t VosEncode::GetWrittenMs(int32_t flag)
{
    if (flag != 0 || m_config.output.sampleRate < 1)
        return 0;
    // Frames are counted at the output rate: 12000 frames at 8000 Hz are 1500 ms.
    const int64_t ms = m_framesWritten * 1000 / m_config.output.sampleRate;
    return ms > INT32_MAX ? INT32_MAX : static_cast<int32_t>(ms);
}

namespace {

VosEncode* CreateWriter(const char* name)
{
    if (VosStrICmp(name, "au") == 0)
        return new (std::nothrow) VosEncode_Au;
    if (VosStrICmp(name, "wav") == 0)
        return new (std::nothrow) VosEncode_Wav;
    // An unknown name and a failed allocation both end as null, which the caller reports as -998.
    if (VosStrICmp(name, "raw") == 0)
        return new (std::nothrow) VosEncode_Raw;
    return nullptr;
}

} // namespace

intptr_t CreateAudioEncoder(int32_t* framesPerBlock, VosEncodeConfig* config)
{
    if (!config || config->size == 0 || !config->stream || !config->formatName)
        return -999;
    VosEncode* writer = CreateWriter(config->formatName);
    if (!writer)
        return -998;
    int32_t frames = framesPerBlock ? *framesPerBlock : 0;
    bool opened = false;
    try {
        opened = writer->Open(&frames, config);
    } catch (const std::bad_alloc&) {
        // An allocation failure during Open is treated like any other failed open; the delete
        // below then frees what was already allocated.
        opened = false;
    }
    if (!opened) {
        delete writer;
        return -998;
    }
    // Updated only on success, so a failed open leaves the caller's value as it was.
    if (framesPerBlock)
        *framesPerBlock = frames;
    return reinterpret_cast<intptr_t>(writer);
}

int32_t VosEncodeWrite(VosEncode* writer, const void* data, int32_t bytes)
{
    return writer ? writer->Write(data, bytes) : -999;
}
