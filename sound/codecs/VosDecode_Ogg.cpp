/*
 * Decodes Ogg Vorbis to 16-bit PCM by letting Tremor pull data from a KxStream through four
 * callbacks. Open gives Tremor the sniffed bytes and the stream, then takes the block layout from
 * the stream's info; Read gathers Tremor's pieces into one block, and seeking and position are
 * left to Tremor. m_opened must be set before the other calls do any work, and m_layoutChanged
 * stops reading until a seek succeeds. The stream must stay usable for as long as the reader is
 * used.
 */
#include "sound/codecs/VosDecode_Ogg.h"

#include <tremor/ivorbiscodec.h>
#include <tremor/ivorbisfile.h>

#include <cerrno>
#include <climits>
#include <cstdio>

#include "base/KxMemory.h"
#include "base/KxStream.h"

namespace {

size_t ReadCallback(void* buffer, size_t size, size_t count, void* source)
{
    KxStream* stream = static_cast<KxStream*>(source);
    if (!stream) {
        errno = EIO;
        return 0;
    }
    // KxStream takes an int32_t count, so a product that wraps or exceeds that range is capped;
    // Tremor accepts a short read and asks again.
    uint64_t bytes = static_cast<uint64_t>(size) * count;
    if (size != 0 && bytes / size != count)
        bytes = INT32_MAX;
    if (bytes > INT32_MAX)
        bytes = INT32_MAX;
    const int32_t got = stream->Read(buffer, static_cast<int32_t>(bytes));
    if (got < 0) {
        errno = EIO;  // Tremor reads "0 with errno set" as a read error
        return 0;
    }
    // This is a byte count, which equals the item count fread would give because Tremor reads with
    // size 1.
    return static_cast<size_t>(got);
}

int SeekCallback(void* source, ogg_int64_t offset, int whence)
{
    KxStream* stream = static_cast<KxStream*>(source);
    if (!stream)
        return -1;
    // Each origin is turned into an absolute position: offset 0 from the end of a 5000-byte stream
    // becomes 5000.
    int64_t target = offset;
    if (whence == SEEK_CUR) {
        const int32_t here = stream->Tell();
        if (here < 0)
            return -1;
        target += here;
    } else if (whence == SEEK_END) {
        // Memory streams count a from-the-end offset backwards: go through the size instead.
        const int32_t size = stream->GetSize();
        if (size < 0)
            return -1;
        target += size;
    } else if (whence != SEEK_SET) {
        return -1;
    }
    if (target < 0 || target > INT32_MAX)
        return -1;
    return stream->Seek(static_cast<int32_t>(target), 0) == 0 ? 0 : -1;
}

int CloseCallback(void* source)
{
    return source ? 0 : -1;  // the stream stays the caller's
}

long TellCallback(void* source)
{
    KxStream* stream = static_cast<KxStream*>(source);
    return stream ? stream->Tell() : -1;
}

bool DecodeOggRefuse(const char* text)
{
    VosDecodeSetLastError(text);
    return false;
}

} // namespace

VosDecode_Ogg::~VosDecode_Ogg()
{
    if (m_file) {
        // m_opened tells whether Tremor holds state to clear; after a failed ov_open_callbacks
        // only the memory block itself is left to free.
        if (m_opened)
            ov_clear(m_file);
        KxFree(m_file);
    }
}

bool VosDecode_Ogg::Open(KxStream* stream, const uint8_t* leading, int32_t leadingCount, int32_t framesPerBlock,
                         VosDecodeFormat* format, int32_t* bytesPerBlock)
{
    if (!stream || !format || !bytesPerBlock || !TakeFramesPerBlock(framesPerBlock))
        return false;
    m_stream = stream;
    m_format = format;
    m_file = static_cast<OggVorbis_File*>(KxCalloc(1, sizeof(OggVorbis_File)));
    const ov_callbacks callbacks = {ReadCallback, SeekCallback, CloseCallback, TellCallback};
    // The sniffed bytes are gone from the stream, so Tremor gets them as its initial data; without
    // them it would miss the start of the first page.
    const int result = ov_open_callbacks(stream, m_file, reinterpret_cast<const char*>(leading),
                                         leading ? leadingCount : 0, callbacks);
    if (result < 0)  // Tremor has cleared its state itself
        return DecodeOggRefuse("the Ogg Vorbis stream is damaged or not Vorbis");
    // Set before the checks below, so that after a refusal there the destructor still clears
    // Tremor's state.
    m_opened = true;
    vorbis_info* info = ov_info(m_file, -1);
    if (!info || info->channels < 1 || info->channels > VOS_DECODE_MAX_CHANNELS)
        return DecodeOggRefuse("the Ogg Vorbis stream gives no channels or too many");
    if (info->rate < 1 || info->rate > INT32_MAX)
        return DecodeOggRefuse("the Ogg Vorbis stream gives no sample rate");
    // With a chained stream Tremor's open leaves the position in the last link:
    // start again at the first, whose format is the one reported.
    if (ov_streams(m_file) > 1 && ov_pcm_seek(m_file, 0) != 0)
        return DecodeOggRefuse("the chained Ogg Vorbis stream cannot be read from its start");
    m_channels = info->channels;
    // Tremor delivers 16-bit samples, so stereo takes 4 bytes a frame and 1024 frames make a
    // 4096-byte block.
    m_bytesPerFrame = m_channels * 2;
    m_sourceBitsPerFrame = m_bytesPerFrame * 8;
    m_bytesPerBlock = m_bytesPerFrame * m_framesPerBlock;
    format->bitsPerSample = 16;
    format->sampleRate = static_cast<int32_t>(info->rate);
    format->channels = m_channels;
    *bytesPerBlock = m_bytesPerBlock;
    return KxBase::Init();
}

int32_t VosDecode_Ogg::Read(void* buffer)
{
    if (!buffer || !m_opened || m_layoutChanged)
        return 0;
    char* out = static_cast<char*>(buffer);
    int32_t filled = 0;
    while (filled < m_bytesPerBlock) {
        int link = 0;
        // One ov_read may return less than asked for, so the loop goes on behind the bytes already
        // filled until the block is full or nothing more comes.
        const long got = ov_read(m_file, out + filled, m_bytesPerBlock - filled, &link);
        if (got <= 0)
            break;
        // A chained stream may change its channel count; what follows would not fit the block layout.
        const vorbis_info* info = ov_info(m_file, link);
        if (!info || info->channels != m_channels) {
            // filled is not advanced, so the piece just decoded is dropped, and the flag makes
            // later calls return 0.
            m_layoutChanged = true;
            break;
        }
        filled += static_cast<int32_t>(got);
    }
    const int32_t frames = filled / m_bytesPerFrame;
    m_framesDelivered += frames;
    return filled == m_bytesPerBlock ? m_framesPerBlock : frames;
}

int32_t VosDecode_Ogg::Seek(int32_t frame)
{
    if (!m_opened)
        return -999;
    // Compressed frames have no fixed byte size, so the base class's arithmetic cannot serve and
    // Tremor finds the position. Its negative codes go back unchanged.
    const int result = ov_pcm_seek(m_file, frame);
    if (result < 0)
        return result;
    m_layoutChanged = false;
    m_framesDelivered = frame;
    return frame;
}

int32_t VosDecode_Ogg::GetFramePosition()
{
    if (!m_opened)
        return 0;
    const ogg_int64_t position = ov_pcm_tell(m_file);
    return position > INT32_MAX ? INT32_MAX : static_cast<int32_t>(position);
}

int32_t VosDecode_Ogg::GetFrameCount()
{
    if (!m_opened)
        return 0;
    const ogg_int64_t total = ov_pcm_total(m_file, 0);
    // Capped before the cast so that a huge total does not wrap; a negative code, which Tremor
    // gives for a stream it cannot seek, passes through.
    if (total > INT32_MAX)
        return INT32_MAX;
    return static_cast<int32_t>(total);
}
