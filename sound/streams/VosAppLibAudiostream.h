#pragma once
// VosAppLibAudiostream: the node of the sound graph that plays an audio file
// (AU, WAV, Ogg Vorbis) through a reader and a raw writer used as converter,
// which turns the decoded samples into 8.24 at the output rate and channels.
//
// Threads: Process runs on the audio thread under the sound lock; it reads
// the source stream, which the generic stream keeps in memory (no file I/O),
// and converts into buffers made at open. The overflow buffer grows only when
// the converter makes more than a block holds (never at equal rates). Open,
// Play, Stop and Seek come from the controlling side.
#include <cstddef>
#include <cstdint>

#include "sound/codecs/VosDecode.h"
#include "sound/graph/VosFxP.h"

class KxStream;
class VosEncode;

// The open record (56 bytes).
struct VosAudiostreamOpen
{
    int32_t size;           // 56
    int32_t outputBitsHint; // the hint record's own size word; not used
    int32_t outputRate;
    int32_t outputChannels; // 1 or 2
    int32_t reserved;
    const VosFxInitRecord* init;
    const VosFxFormat* format;
    KxStream* stream;       // the caller's; outlives the node
    VosContext* context;
};
static_assert(sizeof(void*) != 8 || sizeof(VosAudiostreamOpen) == 56, "the open record is 56 bytes");

class VosAppLibAudiostream : public VosFxP
{
public:
    // Playing states.
    static constexpr int32_t kStopped = 1;
    static constexpr int32_t kPlaying = 3;

    VosAppLibAudiostream() = default;
    ~VosAppLibAudiostream() override;

    // An opened node, or null (not an audio file the readers take).
    static VosAppLibAudiostream* CreateAndOpen(const VosAudiostreamOpen* record);

    int32_t SetFormat(const VosFxFormat* format) override;
    // Exactly one block of 8.24 output; silence after the end. 0. Audio thread.
    int32_t Process(int32_t* block, void* blockContext) override;
    const char* GetName() const override { return "VosAppLibAudiostream"; }

    virtual bool Open(const VosAudiostreamOpen* record);
    // Plays from the reader's position (callers seek first).
    virtual int32_t Play(int32_t unused);
    virtual int32_t Stop();
    virtual int32_t Seek(int32_t ms);
    virtual int32_t GetPosition();
    virtual int32_t GetState() { return m_state; }
    virtual int32_t GetLength();
    // ".au", ".wav", ".ogg" or ".?"; null without a reader.
    virtual const char* GetFileExtension();

    const VosDecodeFormat& GetDecodedFormat() const { return m_decoded; }
    int32_t GetFramesRemaining() const { return m_remaining; }
    // Frames of the last Process block that hold the file's sound; the rest
    // of that block is silence past its end (a partial block ends the stream).
    int32_t GetLastBlockFrames() const { return m_lastBlockFrames; }

private:
    int32_t OpenDecoder(const VosAudiostreamOpen* record);
    void Close();
    static size_t WriteConvertedCallback(const void* data, size_t size, size_t count, void* target);
    size_t WriteConverted(const void* data, size_t size, size_t count);
    // Decoded frames as frames at the output rate, rounded.
    int64_t OutputFrames(int64_t decodedFrames) const;

    VosDecode* m_decoder = nullptr;
    VosEncode* m_converter = nullptr;
    int32_t m_framesPerRead = 0;
    VosDecodeFormat m_decoded{};
    int32_t m_written = 0;
    int32_t m_free = 0;
    uint8_t* m_current = nullptr;
    uint8_t* m_overflow = nullptr;
    int32_t m_overflowCapacity = 0;
    int32_t m_overflowPending = 0;
    int32_t m_overflowRead = 0;
    int32_t m_pendingFrames = 0;
    uint8_t* m_decodeBuffer = nullptr;
    int32_t m_decodeBufferBytes = 0;
    int32_t m_bytesPerFrame = 0;
    int32_t m_state = kStopped;
    int32_t m_totalFrames = 0;
    int32_t m_remaining = 0;
    int32_t m_lastBlockFrames = 0;
    int32_t m_outputRate = 0;
    // Output frames the play may still deliver: the rest of the file at the
    // output rate (the converter rounds a last short block up by a frame).
    int64_t m_outputLeft = 0;
};
