/*
 * Finds out what kind of audio a stream holds and hands back a reader opened over it.
 * VosChooseDecoderClass reads byte by byte, asks VosSniffAudioKind after each one, has
 * CreateReader make the matching object and calls its Open with the bytes already consumed. A
 * per-thread text carries the reason for a failure beside the result code. The VosDecode members
 * hold arithmetic for readers, such as seeking by frame and counting the frames present, and rely
 * on fields that the reader's Open must set first.
 */
#include "sound/codecs/VosDecode.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "base/KxBits.h"
#include "base/KxStream.h"
#include "sound/codecs/VosDecode_Au.h"
#include "sound/codecs/VosDecode_Ogg.h"
#include "sound/codecs/VosDecode_Wav.h"
#include "sound/codecs/VosG711.h"
#include "sound/VosResult.h"

namespace {

struct KindEntry
{
    const char* mime;
    const char* classId;
};

// Indexed by VosAudioKind, so the order must follow that enum, and the 0 to 4 tests below must
// change with the number of rows.
const KindEntry kKinds[] = {
    {"audio/basic", "vos/decode/au/class"},
    {"audio/wav", "vos/decode/wav/class"},
    {"application/ogg", "vos/decode/ogg/class"},
    {"audio/mpeg", "vos/decode/mp3/class"},
    {"audio/aac", "vos/decode/aac/class"},
};

// One text per thread: the caller must ask on the thread that opened, and the pointer handed out
// shows whatever text is set there next.
thread_local char t_lastError[160];

} // namespace

const char* VosAudioKindMimeType(int32_t kind)
{
    return kind >= 0 && kind <= 4 ? kKinds[kind].mime : nullptr;
}

const char* VosAudioKindClassId(int32_t kind)
{
    return kind >= 0 && kind <= 4 ? kKinds[kind].classId : nullptr;
}

const char* VosDecodeLastError()
{
    return t_lastError;
}

void VosDecodeSetLastError(const char* text)
{
    std::snprintf(t_lastError, sizeof t_lastError, "%s", text ? text : "");
}

bool VosDecode::Open(KxStream* stream, const uint8_t* leading, int32_t leadingCount, int32_t framesPerBlock,
                     VosDecodeFormat* format, int32_t* bytesPerBlock)
{
    (void)stream;
    (void)leading;
    (void)leadingCount;
    (void)framesPerBlock;
    (void)format;
    (void)bytesPerBlock;
    return KxBase::Init();
}

bool VosDecode::TakeFramesPerBlock(int32_t framesPerBlock)
{
    if (framesPerBlock <= 0)
        framesPerBlock = VOS_DECODE_DEFAULT_FRAMES;
    // The limit keeps block sizes far inside int32_t: 65536 frames of 32 channels at 4 bytes are
    // 8,388,608 bytes.
    if (framesPerBlock > VOS_DECODE_MAX_FRAMES_PER_BLOCK) {
        VosDecodeSetLastError("the block asked for holds too many frames");
        return false;
    }
    m_framesPerBlock = framesPerBlock;
    m_littleEndianHost = KxIsLittleEndian();
    return true;
}

int32_t VosDecode::Seek(int32_t frame)
{
    if (!m_stream || frame < 0)
        return -999;
    // Computed in 64 bits so that a large frame number is refused instead of wrapping. With data
    // at 24 and 16-bit stereo, frame 100 lies at 24 + 100 * 4 = 424.
    const int64_t position = static_cast<int64_t>(m_dataStart) + static_cast<int64_t>(frame) * (m_sourceBitsPerFrame / 8);
    if (position > INT32_MAX)
        return -999;
    const int32_t result = m_stream->Seek(static_cast<int32_t>(position), 0);
    if (result < 0)
        return result;
    m_framesDelivered = frame;
    return frame;
}

int32_t VosDecode::FramesPresent(int64_t dataBytes) const
{
    const int32_t frameBytes = m_sourceBitsPerFrame / 8;
    if (!m_stream || frameBytes <= 0 || m_dataStart < 0)
        return 0;
    const int32_t size = m_stream->GetSize();
    // For a 1024-byte stream with data at 24 and 4-byte frames, 1000 bytes are present: a claim of
    // 400 gives 100 frames, a claim of 5000 or -1 gives 250.
    const int64_t present = size > m_dataStart ? static_cast<int64_t>(size) - m_dataStart : 0;
    const int64_t bytes = dataBytes < 0 || dataBytes > present ? present : dataBytes;
    const int64_t frames = bytes / frameBytes;
    return frames > INT32_MAX ? INT32_MAX : static_cast<int32_t>(frames);
}

void VosDecode::ExpandCompanded(const uint8_t* bytes, int16_t* out, int32_t law)
{
    // The output is 16-bit, so half the block's bytes is its sample count over all channels: 1024
    // stereo frames make 4096 / 2 = 2048. A whole block is converted even after a short read, so
    // both buffers must be full size.
    VosG711Expand(law, bytes, m_bytesPerBlock / 2, out, 1, 1);
}

intptr_t VosDecode::GetInfo(int32_t key)
{
    if (key == 1)
        return reinterpret_cast<intptr_t>(VosAudioKindMimeType(GetKind()));
    return 0;
}

int32_t VosSniffAudioKind(const uint8_t* b, int32_t n)
{
    if (!b)
        return VOS_AUDIO_UNKNOWN;
    if (n >= 4 && std::memcmp(b, ".snd", 4) == 0)
        return VOS_AUDIO_AU;
    if (n >= 12 && std::memcmp(b, "RIFF", 4) == 0 && std::memcmp(b + 8, "WAVE", 4) == 0)
        return VOS_AUDIO_WAV;
    // A first Ogg page with one segment has a 28-byte header, then comes the packet type byte, so
    // "vorbis" starts at 29 and the match needs 35 bytes.
    if (n >= 35 && std::memcmp(b, "OggS", 4) == 0 && std::memcmp(b + 29, "vorbis", 6) == 0)
        return VOS_AUDIO_OGG;
    if (n < 4)
        return VOS_AUDIO_UNKNOWN;
    const uint32_t w = (static_cast<uint32_t>(b[0]) << 24) | (static_cast<uint32_t>(b[1]) << 16) |
                       (static_cast<uint32_t>(b[2]) << 8) | b[3];
    // MPEG audio frames begin with eleven set bits: FF FB 90 00 masked with FFE00000 leaves
    // FFE00000. "RIFF" and "OggS" do not match here, so they stay unknown until enough bytes have
    // come.
    if (std::memcmp(b, "ADIF", 4) == 0 || (w & 0xFFF60000u) == 0xFFF00000u || (w & 0xFFE00000u) == 0xFFE00000u ||
        std::memcmp(b, "ID3", 3) == 0)
        return VOS_AUDIO_AAC;
    return VOS_AUDIO_UNKNOWN;
}

namespace {

VosDecode* CreateReader(const char* classId)
{
    if (std::strcmp(classId, kKinds[VOS_AUDIO_AU].classId) == 0)
        return new (std::nothrow) VosDecode_Au;
    if (std::strcmp(classId, kKinds[VOS_AUDIO_WAV].classId) == 0)
        return new (std::nothrow) VosDecode_Wav;
    if (std::strcmp(classId, kKinds[VOS_AUDIO_OGG].classId) == 0)
        return new (std::nothrow) VosDecode_Ogg;
    return nullptr;
}

intptr_t Fail(VosDecoderChoice* choice, intptr_t result)
{
    if (choice) {
        choice->reader = result;
        choice->bytesPerBlock = static_cast<int32_t>(result);
        choice->mimeType = nullptr;
    }
    return result;
}

} // namespace

intptr_t VosChooseDecoderClass(VosDecoderChoice* choice, KxStream* stream, int32_t framesPerBlock,
                               VosDecodeFormat* format, const void* initRecord)
{
    (void)initRecord;  // accepted for its context only; decoding never reads it
    VosDecodeSetLastError("");
    if (choice)
        std::memset(choice, 0, sizeof *choice);
    if (!stream || !format) {
        VosDecodeSetLastError("no stream or format record");
        return Fail(choice, -999);
    }

    uint8_t leading[VOS_DECODE_SNIFF_BYTES] = {};
    int32_t count = 0;
    int32_t kind = VOS_AUDIO_UNKNOWN;
    while (count < VOS_DECODE_SNIFF_BYTES) {
        // Single bytes leave the stream right after the shortest recognisable prefix: 4 bytes for
        // AU, 12 for WAV, 35 for Ogg. The AU reader counts on this when it reads the rest of its
        // header.
        const int32_t got = stream->Read(leading + count, 1);
        if (got < 0) {
            VosDecodeSetLastError("the stream could not be read");
            return Fail(choice, got);
        }
        if (got == 0)
            break;
        ++count;
        kind = VosSniffAudioKind(leading, count);
        if (kind >= 0)
            break;
    }
    if (kind < 0) {
        VosDecodeSetLastError("not an audio file kind that is read (AU, WAV or Ogg Vorbis)");
        return Fail(choice, -996);
    }

    VosDecode* reader = CreateReader(kKinds[kind].classId);
    if (!reader) {
        if (kind == VOS_AUDIO_AAC || kind == VOS_AUDIO_MP3)
            VosDecodeSetLastError("MPEG audio and AAC files are not read");
        return Fail(choice, -998);
    }
    int32_t bytesPerBlock = 0;
    if (!reader->Open(stream, leading, count, framesPerBlock, format, &bytesPerBlock)) {
        // A reader's own reason is kept; this general one fills in when it left none.
        if (!*VosDecodeLastError())
            VosDecodeSetLastError("the audio file is damaged or of a form that is not read");
        delete reader;  // never initialised, so Release would not free it
        return Fail(choice, -998);
    }
    // Open has succeeded here, so the reader is initialised and goes through Release rather than
    // delete.
    if (bytesPerBlock == 0 || VosFailed(bytesPerBlock)) {
        reader->Release();
        return Fail(choice, bytesPerBlock == 0 ? -999 : bytesPerBlock);
    }
    if (choice) {
        choice->reader = reinterpret_cast<intptr_t>(reader);
        choice->bytesPerBlock = bytesPerBlock;
        choice->mimeType = kKinds[kind].mime;
    }
    return reinterpret_cast<intptr_t>(reader);
}
