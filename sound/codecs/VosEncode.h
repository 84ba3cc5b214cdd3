#pragma once
// Audio file writers: blocks of PCM become an AU file (linear, A-law, mu-law),
// a WAV file (PCM 8/16-bit or IMA ADPCM) or raw samples handed to a stream or
// a write callback. The base converts the caller's sample format, rate and
// channels to the file's and enforces an optional size or duration limit.
// The caller's data is only read. A writer belongs to one thread (the
// recorder's worker or the user-interface thread); open allocates, writes do not.
//
//   VosEncode.cpp      the base, CreateAudioEncoder
//   VosEncode_Au.cpp, VosEncode_Wav.cpp, VosEncode_Raw.cpp   the writers
#include <cstddef>
#include <cstdint>

#include "base/KxBase.h"

class KxStream;
class KxDspLibSrconv;

// Bits, rate, channels (1 or 2), one reserved word. 32-bit samples are 8.24;
// 8- and 16-bit samples are signed.
struct VosEncodeFormat
{
    int32_t bitsPerSample;
    int32_t sampleRate;
    int32_t channels;
    int32_t reserved;
};

// Handed to the completion callback when the size limit is reached.
struct VosEncodeNotice
{
    int32_t size;    // 24
    int32_t value;   // the value given to VosEncode::NotifyLimit
    int32_t state;   // 2 once notified
    int32_t reserved;
    void* userData;  // the configuration's user data
};

using VosEncodeCallback = void (*)(int32_t zero, const VosEncodeNotice* notice);
// Like a file write: (data, 1, byte count, the configuration's stream or context).
using VosEncodeWriteCallback = size_t (*)(const void* data, size_t size, size_t count, void* target);

struct VosEncodeConfig
{
    int32_t size;               // sizeof(VosEncodeConfig), 120
    KxStream* stream;           // or the write callback's context
    const char* formatName;     // "au", "wav" or "raw" (case ignored)
    VosEncodeFormat input;
    VosEncodeFormat output;
    int32_t maxBytes;           // of sample data; 0 = no limit
    int32_t maxDurationMs;      // above 0: sets maxBytes at open
    VosEncodeCallback callback;
    void* userData;
    int32_t ownerId;            // 0: the process id
    const char* option;         // "alaw"/"ulaw" (AU), "ima_adpcm" (WAV), or null
    void* context;              // kept, not used
    void* unused;
    VosEncodeWriteCallback writeCallback;  // raw writer only
};
static_assert(sizeof(void*) != 8 || sizeof(VosEncodeConfig) == 120, "the configuration record is 120 bytes");

enum : int32_t
{
    VOS_ENCODE_DEFAULT_FRAMES = 1024,
    VOS_ENCODE_MAX_FRAMES = 65536  // per write, on either side of the rate converter
};

class VosEncode : public KxBase
{
public:
    VosEncode();
    ~VosEncode() override;

    using KxBase::Init;
    // frames in/out: the caller's wish (0 = 1024) in, the input frames to
    // deliver per write (at most) out.
    virtual bool Open(int32_t* framesPerBlock, VosEncodeConfig* config) = 0;
    virtual const VosEncodeConfig* GetConfig() { return &m_config; }
    // Input data to 8.24 in the output format and rate: 0, or -1 when the
    // data holds more frames than one block.
    virtual int32_t Convert(const void* data, int32_t bytes, int32_t** out, int32_t* outFrames);
    // Calls the completion callback once: 1 when it was called now, else 0.
    virtual int32_t NotifyLimit(int32_t value);
    // 0; -999 for no bytes; -996 unsupported encoding; -1 for more than one
    // block or a failed IMA block. After the limit: 0, nothing written.
    virtual int32_t Write(const void* data, int32_t bytes) = 0;
    // Key 1 sets the maximum bytes (answers 0); other keys are answered as they came.
    virtual int32_t SetValue(int32_t key, int32_t value);
    // 0 when flag is not 0, else frames written x 1000 / output rate.
    virtual int32_t GetWrittenMs(int32_t flag);
    virtual int32_t Reserved1() { return 0; }

    int32_t GetFramesIn() const { return m_framesIn; }
    int32_t GetFramesOut() const { return m_framesOut; }
    int64_t GetBytesWritten() const { return m_bytesWritten; }
    int64_t GetFramesWritten() const { return m_framesWritten; }
    bool LimitReached() const { return m_limitReached; }

protected:
    // Copies at most the record's size (up to 120 bytes) of the configuration.
    bool CopyConfig(const VosEncodeConfig* config);
    // Shared open after the header: limits, notice, converter, buffers.
    bool OpenBase(int32_t frames, bool fixedOutput, VosEncodeConfig* callerConfig);
    // The limit check: true when count bytes may be written (and counts them).
    bool TakeBytes(int32_t count);
    bool FormatsIdentical() const;
    // Converts and narrows to 16-bit samples in m_samples; frames in *frames.
    int32_t ConvertTo16(const void* data, int32_t bytes, const int16_t** samples, int32_t* frames);
    // The data's whole frames, or -1 for more than one block.
    int32_t InputFrames(int32_t bytes) const;

    VosEncodeConfig m_config{};
    int32_t* m_convert = nullptr;    // framesIn x output channels (KxMalloc)
    int32_t* m_resampled = nullptr;  // framesOut x output channels
    KxDspLibSrconv* m_srconv = nullptr;
    int32_t m_inBytesPerFrame = 0;
    int32_t m_inBytesPerBlock = 0;
    int32_t m_framesIn = 0;
    int32_t m_framesOut = 0;
    int32_t m_sampleBufferBytes = 0;  // the larger frame count x 8
    int32_t m_writtenBits = 0;
    uint8_t* m_samples = nullptr;     // the writers' sample buffer (m_sampleBufferBytes)

    VosEncodeCallback m_callback = nullptr;
    void* m_userData = nullptr;
    int32_t m_ownerId = 0;
    VosEncodeNotice m_notice{};

    KxStream* m_stream = nullptr;
    int64_t m_bytesWritten = 0;
    int64_t m_framesWritten = 0;
    bool m_limitReached = false;
    bool m_opened = false;
};

// The writer (release with KxBase::Release, which completes the file), or
// -999 (no configuration, size 0, no stream or no name) or -998 (unknown
// name or a failed open). framesPerBlock receives the input frames per write.
intptr_t CreateAudioEncoder(int32_t* framesPerBlock, VosEncodeConfig* config);
int32_t VosEncodeWrite(VosEncode* writer, const void* data, int32_t bytes);
