#pragma once
// VosAimRecord: records what the audio input captures. It is a client of the
// input server with one input buffer and writes every captured block through
// an audio writer into the caller's stream, with muting, pause and resume, a
// maximum length, frames skipped at the start of each take, and re-blocking
// when the writer wants other block lengths than the capture delivers.
//
// Threads: Create, SetValue, Control and destruction on the user-interface
// thread; the capture callback on the wave-in thread under the sound lock.
// State, mute and counters are atomics, so a change takes effect with the
// next captured block.
#include <atomic>
#include <cstdint>

#include "base/KxBase.h"
#include "sound/codecs/VosEncode.h"
#include "sound/input/AimTypes.h"

class AimSession;
class AIMAudioBuffer;
class VosFxP;

// Recording parameters: the writer configuration's layout (120 bytes). The
// first word must not be 0; input is the capture format; output 0 fields
// mean "as captured".
using VosAimRecordParams = VosEncodeConfig;

enum VosAimRecordState : int32_t
{
    VOS_AIM_RECORD_STOPPED = 1,
    VOS_AIM_RECORD_PAUSED = 2,
    VOS_AIM_RECORD_RECORDING = 3
};

// VosAimRecordSetValue keys.
enum : int32_t
{
    VOS_AIM_RECORD_KEY_WRITER = 1,   // passed on as the writer's setting 1
    VOS_AIM_RECORD_KEY_MUTE = 2,
    VOS_AIM_RECORD_KEY_MAX_FRAMES = 3,  // -1: none
    VOS_AIM_RECORD_KEY_SKIP_FRAMES = 5
};

// VosAimRecordControl commands.
enum : int32_t
{
    VOS_AIM_RECORD_STOP = 1,
    VOS_AIM_RECORD_PAUSE = 2,
    VOS_AIM_RECORD_RECORD = 3
};

class VosAimRecord : public KxBase
{
public:
    // A recorder with its input buffer and writer, or null (no session,
    // params, buffer, writer or memory). Allocates.
    static VosAimRecord* Create(AimSession* session, const VosAimRecordParams* params);
    ~VosAimRecord() override;

    int32_t SetValue(int32_t key, int32_t value);
    int32_t Control(int32_t command);
    int32_t SetEffect(VosFxP* unit, int32_t mode);

    int32_t GetRecordState() const { return m_state.load(); }
    int64_t GetBytesWritten() const { return m_bytesWritten.load(); }
    bool ReachedMaximum() const { return m_reachedMax.load(); }
    int32_t GetCaptureFramesPerBlock() const { return m_captureFrames; }
    int32_t GetWriterFramesPerBlock() const { return m_writerFrames; }
    const VosEncodeFormat& GetCapturedFormat() const { return m_captured; }
    VosEncode* GetWriter() const { return m_writer; }

private:
    VosAimRecord() = default;
    bool Open(AimSession* session, const VosAimRecordParams* params);
    void RecomputeLimits();
    static int32_t OnCapture(AimCBuffer* buffer, AimCaptureRequest* request);
    void Take(const uint8_t* data, int32_t bytes);
    void Write(const uint8_t* data, int32_t bytes);

    AimSession* m_session = nullptr;
    AIMAudioBuffer* m_buffer = nullptr;
    VosEncodeFormat m_captured{};
    VosEncode* m_writer = nullptr;
    std::atomic<int32_t> m_state{VOS_AIM_RECORD_STOPPED};
    int32_t m_writerFrames = 0;
    int32_t m_stagingSize = 0;
    int32_t m_captureFrames = 0;
    int32_t m_bytesPerFrame = 0;
    uint8_t* m_staging = nullptr;
    int32_t m_stagingFill = 0;
    std::atomic<bool> m_mute{false};
    std::atomic<int32_t> m_maxFrames{-1};
    VosAimRecordParams m_params{};
    std::atomic<int64_t> m_maxBytes{-1};
    std::atomic<int64_t> m_bytesWritten{0};
    std::atomic<bool> m_reachedMax{false};
    std::atomic<int32_t> m_skipFrames{0};
    std::atomic<int64_t> m_skipBytes{0};
    std::atomic<int64_t> m_skipLeft{0};
};

VosAimRecord* VosAimRecordCreate(AimSession* session, const VosAimRecordParams* params);
int32_t VosAimRecordSetValue(VosAimRecord* record, int32_t key, int32_t value);
int32_t VosAimRecordControl(VosAimRecord* record, int32_t command);
int32_t VosAimRecordSetEffect(VosAimRecord* record, VosFxP* unit, int32_t mode);
