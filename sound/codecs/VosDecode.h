#pragma once
// Audio file readers: the kind is sniffed from the first bytes, the matching
// reader (AU, WAV or Ogg Vorbis) is opened over the caller's stream and then
// decodes block by block into PCM. A reader belongs to one thread at a time;
// open and read on a worker or user-interface thread, never the audio thread
// (they read the stream and the Ogg reader allocates).
//
//   VosDecode.cpp      the base, sniffing, VosChooseDecoderClass, error texts
//   VosDecode_Au.cpp   Sun AU (linear 8/16/32-bit, A-law, mu-law)
//   VosDecode_Wav.cpp  RIFF WAVE PCM 8/16/24-bit
//   VosDecode_Ogg.cpp  Ogg Vorbis through Tremor (libvorbisidec)
#include <cstdint>

#include "base/KxBase.h"

class KxStream;

// The decoded format the caller receives (cleared by the caller).
struct VosDecodeFormat
{
    int32_t bitsPerSample;  // 8 (signed), 16 or 32 (8.24)
    int32_t sampleRate;
    int32_t channels;
    int32_t reserved;
};

// Kinds told by VosSniffAudioKind (also VosDecode::GetKind).
enum VosAudioKind : int32_t
{
    VOS_AUDIO_UNKNOWN = -1,
    VOS_AUDIO_AU = 0,
    VOS_AUDIO_WAV = 1,
    VOS_AUDIO_OGG = 2,
    VOS_AUDIO_MP3 = 3,  // never sniffed; kept for its class id and MIME type
    VOS_AUDIO_AAC = 4   // MPEG audio or AAC: recognised, no reader
};

// Bounds on what a damaged or hostile header can make a reader allocate or divide by.
enum : int32_t
{
    VOS_DECODE_MAX_CHANNELS = 32,
    VOS_DECODE_MAX_FRAMES_PER_BLOCK = 65536,
    VOS_DECODE_DEFAULT_FRAMES = 1024,
    VOS_DECODE_SNIFF_BYTES = 40
};

class VosDecode : public KxBase
{
public:
    ~VosDecode() override = default;

    using KxBase::Init;
    // Continues after the leading bytes already read (they hold the magic).
    // frames 0 means 1024. Fills the format and the bytes one Read delivers.
    virtual bool Open(KxStream* stream, const uint8_t* leading, int32_t leadingCount, int32_t framesPerBlock,
                      VosDecodeFormat* format, int32_t* bytesPerBlock);
    virtual bool Reserved1() { return false; }
    // Repositions to a frame; the frame, or the stream's error.
    virtual int32_t Seek(int32_t frame);
    virtual int32_t GetFramePosition() { return m_framesDelivered; }
    // G.711 expansion of one block (bytes per block / 2 samples, one channel).
    virtual void ExpandCompanded(const uint8_t* bytes, int16_t* out, int32_t law);
    // Fills the caller's buffer of bytes-per-block bytes; frames, 0 at the end.
    virtual int32_t Read(void* buffer) = 0;
    virtual int32_t Reserved2() { return 0; }
    virtual int32_t GetFrameCount() = 0;
    virtual void Reserved3() {}
    // Key 1: the MIME type text; other keys 0.
    virtual intptr_t GetInfo(int32_t key);
    virtual int32_t Reserved4() { return 0; }
    virtual int32_t GetKind() const = 0;

    int32_t GetBytesPerBlock() const { return m_bytesPerBlock; }
    int32_t GetFramesPerBlock() const { return m_framesPerBlock; }

protected:
    // Checks and stores the caller's frame count (0 -> 1024); false when out of range.
    bool TakeFramesPerBlock(int32_t framesPerBlock);
    // Whole frames in the data bytes from the data start: `dataBytes`, cut to
    // the bytes the stream holds after the data start (a header may claim
    // far more than the file has); at most INT32_MAX. `dataBytes` < 0: every
    // byte to the end of the stream.
    int32_t FramesPresent(int64_t dataBytes) const;

    KxStream* m_stream = nullptr;  // the caller's
    VosDecodeFormat* m_format = nullptr;
    int32_t m_bytesPerBlock = 0;
    int32_t m_framesPerBlock = VOS_DECODE_DEFAULT_FRAMES;
    int32_t m_bytesPerFrame = 0;
    int32_t m_sourceBitsPerFrame = 0;
    int32_t m_framesDelivered = 0;
    int32_t m_dataStart = 0;
    bool m_littleEndianHost = true;
};

// What VosChooseDecoderClass fills in.
struct VosDecoderChoice
{
    intptr_t reader;        // the opened VosDecode*, or the error result
    int32_t bytesPerBlock;  // or the error result
    const char* mimeType;   // null on failure
};

// 0 AU, 1 WAV, 2 Ogg Vorbis, 4 MPEG audio or AAC, -1 not (yet) known.
int32_t VosSniffAudioKind(const uint8_t* bytes, int32_t count);

// Sniffs the stream (at most 40 bytes, one at a time) and opens the reader
// for it. The reader (release with KxBase::Release), or -998 (no memory, no
// reader for the kind, or the reader refused the file), -996 (no kind within
// 40 bytes), -999 (0 bytes per block) or the stream's read error. The init
// record, when given, is accepted and plays no part in decoding.
intptr_t VosChooseDecoderClass(VosDecoderChoice* choice, KxStream* stream, int32_t framesPerBlock,
                               VosDecodeFormat* format, const void* initRecord);

// Why the last open on this thread failed ("" when it did not): the result
// codes are coarse, so readers leave a sentence here for the caller to show.
const char* VosDecodeLastError();
void VosDecodeSetLastError(const char* text);

// MIME type and class id of a kind; null outside 0..4.
const char* VosAudioKindMimeType(int32_t kind);
const char* VosAudioKindClassId(int32_t kind);
