/*
 * Plays one decoded audio file as a node of the sound graph. Open picks a reader for the source
 * and builds a converter whose write callback leads back into the node. Process then pulls: the
 * reader fills m_decodeBuffer, the converter takes m_framesPerRead frames at a time, and
 * WriteConverted puts the result into the caller's block, with the excess in m_overflow for the
 * next call. Play, Stop and Seek reset the counters of that chain, and m_outputLeft limits what a
 * play delivers to the file's length at the output rate.
 */
#include "sound/streams/VosAppLibAudiostream.h"

#include <cstring>

#include "base/KxMemory.h"
#include "sound/VosResult.h"
#include "sound/codecs/VosEncode.h"
#include "sound/modules/VosMomTypes.h"
#include "sound/streams/VosStreamCreate.h"

namespace {

// Start size of the overflow buffer; WriteConverted grows it when one conversion leaves more than
// that behind.
constexpr int32_t kOverflowStartBytes = 1000;
constexpr int32_t kDecoderFramesPerBlock = 1000;

}  // namespace

// The overflow buffer goes after Close, because the converter's callback writes into it and Close
// is what releases the converter.
VosAppLibAudiostream::~VosAppLibAudiostream()
{
    Close();
    KxFree(m_overflow);
    m_overflow = nullptr;
}

// Drops the reader, the converter and the decode buffer but keeps m_overflow, which a later Open
// uses again. Every pointer is cleared, so a second call does nothing harmful and Process sees a
// closed node as silent.
void VosAppLibAudiostream::Close()
{
    if (m_decoder)
        m_decoder->Release();
    m_decoder = nullptr;
    if (m_converter)
        m_converter->Release();
    m_converter = nullptr;
    KxFree(m_decodeBuffer);
    m_decodeBuffer = nullptr;
    m_decodeBufferBytes = 0;
}

VosAppLibAudiostream* VosAppLibAudiostream::CreateAndOpen(const VosAudiostreamOpen* record)
{
    return VosCreateAndOpenStream<VosAppLibAudiostream>(record);
}

bool VosAppLibAudiostream::Open(const VosAudiostreamOpen* record)
{
    // The size is compared before any other field is read, so a record shorter than this layout is
    // turned away without touching its later fields. The base class is initialised last, once the
    // pointers are known to be there.
    if (!record || record->size < static_cast<int32_t>(sizeof(VosAudiostreamOpen)) || !record->format ||
        !record->stream || !VosFxP::Init(record->init))
        return false;
    if (!m_overflow)
        m_overflow = static_cast<uint8_t*>(KxMalloc(kOverflowStartBytes));
    m_overflowCapacity = kOverflowStartBytes;
    m_state = kStopped;
    // Lets go of what an earlier Open made, so the same node can be opened again.
    Close();
    m_pendingFrames = 0;
    m_overflowPending = m_overflowRead = 0;
    m_totalFrames = 0;
    return OpenDecoder(record) == 0;
}

// Builds the reader, then the converter, then the decode buffer. The reader stays in a local until
// everything has succeeded, so each failure after its creation has to release it by hand;
// m_decoder and m_converter stay null on failure.
int32_t VosAppLibAudiostream::OpenDecoder(const VosAudiostreamOpen* record)
{
    std::memcpy(&m_format, record->format, sizeof m_format);
    // Samples are 32-bit, hence the factor 4: 256 stereo frames must give 2048 bytes. Process
    // relies on this to turn bytes into frames. The output channel count has to equal the graph's,
    // since Process copies converted bytes into the block as they come.
    if (m_format.channels < 1 || m_format.channels > 2 || m_format.framesPerBlock <= 0 ||
        m_format.bytesPerBlock != m_format.framesPerBlock * m_format.channels * 4 || record->outputRate <= 0 ||
        (record->outputChannels != 1 && record->outputChannels != 2) || record->outputChannels != m_format.channels)
        return VOSMOM_BAD_INPUT;
    VosDecoderChoice choice{};
    m_decoded = VosDecodeFormat{};
    const VosFxInitRecord init{static_cast<int32_t>(sizeof(VosFxInitRecord)), nullptr, 0, 0, nullptr, {}};
    const intptr_t made = VosChooseDecoderClass(&choice, record->stream, kDecoderFramesPerBlock, &m_decoded, &init);
    // Both values are integers that carry either a pointer or an error code, so zero and failure
    // codes are sorted out before the cast.
    if (made == 0 || VosFailed(made) || choice.reader == 0 || VosFailed(choice.reader))
        return VOSMOM_BAD_INPUT;
    auto* decoder = reinterpret_cast<VosDecode*>(choice.reader);
    // 16-bit stereo gives 16 / 8 * 2 = 4 bytes a frame. A depth below 8 bits gives 0 and is
    // refused below, before the division.
    m_bytesPerFrame = m_decoded.bitsPerSample / 8 * m_decoded.channels;
    if (m_bytesPerFrame <= 0 || decoder->GetBytesPerBlock() <= 0)
    {
        decoder->Release();
        return VOSMOM_BAD_INPUT;
    }
    m_framesPerRead = decoder->GetBytesPerBlock() / m_bytesPerFrame;

    VosEncodeConfig config{};
    config.size = sizeof config;
    config.stream = reinterpret_cast<KxStream*>(this);  // the write callback's target
    config.formatName = "raw";
    config.input = VosEncodeFormat{m_decoded.bitsPerSample, m_decoded.sampleRate, m_decoded.channels, 0};
    config.output = VosEncodeFormat{32, record->outputRate, record->outputChannels, 0};
    m_outputRate = record->outputRate;
    config.context = record->context;
    config.writeCallback = &VosAppLibAudiostream::WriteConvertedCallback;
    int32_t frames = m_framesPerRead;
    const intptr_t converter = CreateAudioEncoder(&frames, &config);
    if (converter == 0 || VosFailed(converter))
    {
        decoder->Release();
        return VOSMOM_BAD_INPUT;
    }
    // The encoder gets the count by pointer; the value it leaves there is the one Process feeds it
    // with.
    m_framesPerRead = frames;
    const int64_t readBytes = static_cast<int64_t>(m_framesPerRead) * m_bytesPerFrame;
    const int64_t largest = readBytes > decoder->GetBytesPerBlock() ? readBytes : decoder->GetBytesPerBlock();
    // Room for two of the larger unit. Process reads only while fewer than m_framesPerRead frames
    // are pending, so the offset stays below one unit and a whole reader block still fits: with
    // 1000 frames of 4 bytes, at most 3996 + 4000 of the 8000 bytes.
    m_decodeBuffer = static_cast<uint8_t*>(KxMalloc(static_cast<uint64_t>(2 * largest)));
    m_decodeBufferBytes = static_cast<int32_t>(2 * largest);
    m_decoder = decoder;
    m_converter = reinterpret_cast<VosEncode*>(converter);
    m_state = kStopped;
    m_remaining = 0;
    m_pendingFrames = 0;
    m_totalFrames = m_decoder->GetFrameCount();
    m_remaining = m_totalFrames;
    return 0;
}

// The format is fixed by Open; a later one is accepted and ignored.
int32_t VosAppLibAudiostream::SetFormat(const VosFxFormat*)
{
    return 0;
}

int64_t VosAppLibAudiostream::OutputFrames(int64_t decodedFrames) const
{
    if (decodedFrames <= 0 || m_decoded.sampleRate <= 0)
        return 0;
    if (m_outputRate == m_decoded.sampleRate)
        return decodedFrames;
    // Adding half the divisor rounds to the nearest frame: 1000 frames from 22050 to 48000 Hz are
    // 48011025 / 22050 = 2177. The product is formed in 64 bits, as long files would overflow 32.
    return (decodedFrames * m_outputRate + m_decoded.sampleRate / 2) / m_decoded.sampleRate;
}

// Starts from wherever the reader stands, so m_outputLeft is taken from its position and not from
// the start of the file. Converted bytes left from an earlier play are dropped.
int32_t VosAppLibAudiostream::Play(int32_t)
{
    m_state = kPlaying;
    m_outputLeft = m_decoder ? OutputFrames(int64_t(m_totalFrames) - m_decoder->GetFramePosition()) : 0;
    m_remaining = m_totalFrames;
    m_pendingFrames = 0;
    m_overflowPending = m_overflowRead = 0;
    return 0;
}

int32_t VosAppLibAudiostream::Stop()
{
    m_state = kStopped;
    m_remaining = 0;
    m_pendingFrames = 0;
    m_overflowPending = m_overflowRead = 0;
    return 0;
}

int32_t VosAppLibAudiostream::Seek(int32_t ms)
{
    if (!m_decoder || m_decoded.sampleRate <= 0)
        return VOSMOM_BAD_INPUT;
    if (ms < 0)
        ms = 0;
    // Milliseconds become frames at the file's own rate, in 64 bits: 90000 ms at 44100 Hz passes
    // through 3969000000, too large for 32 bits, before it becomes 3969000.
    const int64_t frame = static_cast<int64_t>(ms) * m_decoded.sampleRate / 1000;
    const int32_t target = frame > INT32_MAX ? INT32_MAX : static_cast<int32_t>(frame);
    m_decoder->Seek(target < m_totalFrames ? target : m_totalFrames);
    // Uses the position the reader reports after the seek, which need not be the frame asked for.
    m_outputLeft = OutputFrames(int64_t(m_totalFrames) - m_decoder->GetFramePosition());
    const int64_t remaining = static_cast<int64_t>(m_totalFrames) - frame;
    // Negative for a target past the end.
    m_remaining = remaining < INT32_MIN ? INT32_MIN : static_cast<int32_t>(remaining);
    m_pendingFrames = 0;
    m_overflowPending = m_overflowRead = 0;
    return 0;
}

// The reader's position, which runs ahead of what was delivered by the frames still pending and
// the bytes in the overflow.
int32_t VosAppLibAudiostream::GetPosition()
{
    if (!m_decoder || m_decoded.sampleRate <= 0)
        return 0;
    return static_cast<int32_t>(static_cast<int64_t>(m_decoder->GetFramePosition()) * 1000 / m_decoded.sampleRate);
}

int32_t VosAppLibAudiostream::GetLength()
{
    if (m_decoded.sampleRate <= 0)
        return 0;
    return static_cast<int32_t>(static_cast<int64_t>(m_totalFrames) * 1000 / m_decoded.sampleRate);
}

const char* VosAppLibAudiostream::GetFileExtension()
{
    if (!m_decoder)
        return nullptr;
    switch (m_decoder->GetKind())
    {
    case VOS_AUDIO_AU: return ".au";
    case VOS_AUDIO_WAV: return ".wav";
    case VOS_AUDIO_OGG: return ".ogg";
    default: return ".?";
    }
}

// The target is the node pointer OpenDecoder stored in the config's stream field, so it must be
// cast back to exactly this class.
size_t VosAppLibAudiostream::WriteConvertedCallback(const void* data, size_t size, size_t count, void* target)
{
    return static_cast<VosAppLibAudiostream*>(target)->WriteConverted(data, size, count);
}

// Receives converted bytes during the converter's Write. They go into the current block first and
// the rest is appended to the overflow. With a 2048-byte block, 8000 bytes split into 2048 and
// 5952; the next two blocks take 2048 each, and the one after takes 1856 and converts again for
// its last 192.
size_t VosAppLibAudiostream::WriteConverted(const void* data, size_t size, size_t count)
{
    const size_t n = size * count;
    const auto* bytes = static_cast<const uint8_t*>(data);
    size_t direct = n < static_cast<size_t>(m_free) ? n : static_cast<size_t>(m_free);
    if (direct > 0 && m_current)
    {
        std::memcpy(m_current + m_written, bytes, direct);
        m_written += static_cast<int32_t>(direct);
        m_free -= static_cast<int32_t>(direct);
    }
    const size_t rest = n - direct;
    if (rest == 0)
        return n;
    const int64_t needed = static_cast<int64_t>(m_overflowPending) + static_cast<int64_t>(rest);
    if (needed > m_overflowCapacity)
    {
        // Upward rate conversion only; the buffer then keeps its size.
        void* grown = needed <= INT32_MAX ? KxRealloc(m_overflow, static_cast<uint64_t>(m_overflowPending),
                                                      static_cast<uint64_t>(needed))
                                          : nullptr;
        if (!grown)
            return 0;
        m_overflow = static_cast<uint8_t*>(grown);
        m_overflowCapacity = static_cast<int32_t>(needed);
    }
    std::memcpy(m_overflow + m_overflowPending, bytes + direct, rest);
    m_overflowPending += static_cast<int32_t>(rest);
    return n;
}

int32_t VosAppLibAudiostream::Process(int32_t* block, void*)
{
    if (!block)
        return VOSMOM_BAD_INPUT;
    const int32_t blockBytes = m_format.bytesPerBlock;
    // These three tell WriteConverted where the block is and how much of it is free, so they are
    // set before any conversion.
    m_written = 0;
    m_free = blockBytes;
    m_current = reinterpret_cast<uint8_t*>(block);
    if (m_state == kPlaying && m_decoder && m_converter)
    {
        // What the last block's conversion left over comes first.
        const int32_t carried = m_overflowPending - m_overflowRead;
        if (carried > 0)
        {
            const int32_t n = carried < m_free ? carried : m_free;
            std::memcpy(m_current, m_overflow + m_overflowRead, static_cast<size_t>(n));
            m_written += n;
            m_free -= n;
            m_overflowRead += n;
        }
        if (m_overflowRead >= m_overflowPending)
            m_overflowPending = m_overflowRead = 0;
        // Each turn collects enough decoded frames for one conversion, converts them and moves the
        // remainder to the front. One turn may fill only part of the block, or more than all of
        // it.
        while (m_free > 0)
        {
            // The carried bytes are all in the block by now.
            m_overflowPending = m_overflowRead = 0;
            while (m_pendingFrames < m_framesPerRead && m_state == kPlaying)
            {
                const int64_t offset = static_cast<int64_t>(m_pendingFrames) * m_bytesPerFrame;
                if (offset + m_decoder->GetBytesPerBlock() > m_decodeBufferBytes)
                    break;
                const int32_t got = m_remaining > 0 ? m_decoder->Read(m_decodeBuffer + offset) : 0;
                // End of data or a failed read. The state changes at once, but frames already
                // pending are still converted below.
                if (got < 1)
                {
                    m_state = kStopped;
                    m_remaining = 0;
                    break;
                }
                m_pendingFrames += got;
                m_remaining -= got;
            }
            if (m_pendingFrames <= 0)
                break;
            const int32_t n = m_pendingFrames < m_framesPerRead ? m_pendingFrames : m_framesPerRead;
            m_converter->Write(m_decodeBuffer, n * m_bytesPerFrame);
            // Source and target can overlap, hence memmove.
            std::memmove(m_decodeBuffer, m_decodeBuffer + static_cast<int64_t>(n) * m_bytesPerFrame,
                         static_cast<size_t>(m_pendingFrames - n) * m_bytesPerFrame);
            m_pendingFrames -= n;
            if (m_state != kPlaying)
            {
                // The end: convert what is still pending before stopping.
                if (m_pendingFrames > 0)
                    continue;
                break;
            }
        }
        if (m_remaining <= 0 && m_pendingFrames <= 0)
        {
            m_remaining = 0;
            if (m_overflowPending - m_overflowRead <= 0)
                m_state = kStopped;
        }
    }
    const int32_t frameBytes = m_format.channels * 4;
    int32_t delivered = frameBytes > 0 ? m_written / frameBytes : 0;
    // With 100 frames left and 256 written in stereo, 100 are delivered: m_written becomes 800 and
    // the other 1248 bytes are cleared below.
    if (delivered > m_outputLeft)
    {
        // The converter's rounding past the file's length is not played.
        delivered = static_cast<int32_t>(m_outputLeft > 0 ? m_outputLeft : 0);
        m_written = delivered * frameBytes;
        m_free = blockBytes - m_written;
        m_remaining = 0;
        m_pendingFrames = 0;
        m_overflowPending = m_overflowRead = 0;
    }
    m_outputLeft -= delivered;
    m_lastBlockFrames = delivered;
    if (m_outputLeft <= 0)
    {
        // Everything the file holds has played: the stream ends with this block.
        m_state = kStopped;
        m_remaining = 0;
    }
    // A block that could not be filled is completed with zeros, so the caller gets a whole block
    // in every state.
    if (m_free > 0)
    {
        std::memset(m_current + m_written, 0, static_cast<size_t>(m_free));
        m_state = kStopped;
        m_remaining = 0;
    }
    // The block belongs to the caller; WriteConverted must not find it after this call.
    m_current = nullptr;
    return 0;
}
