#pragma once
// Records of the audio input server's client interface: the buffer
// descriptor, the capture request, the capture callback, and the word layout
// of the shared records "AIM", "AIMSes" + n and "AIMBuf" + n.
#include <cstdint>

class AimCBuffer;

// Record handed to the capture callback: byteCount bytes of the buffer's
// format at data (the buffer's own block, valid for the call only).
struct AimCaptureRequest
{
    int64_t reserved0 = 0;
    int64_t reserved1 = 0;
    void* data = nullptr;
    int32_t byteCount = 0;
    int32_t reserved2 = 0;
    int32_t reserved3[2] = {};
    void* context = nullptr;  // the descriptor's callback context
    int64_t reserved4 = 0;
};

// Called once per captured block for every active buffer, on the wave-in
// callback thread with the sound lock held. The result is not used.
using AimCaptureCallback = int32_t (*)(AimCBuffer* buffer, AimCaptureRequest* request);

// What a client fills to create an input buffer (the server fills the geometry).
struct AimBufferDesc
{
    int32_t size = 72;
    int32_t tag = 0;
    int32_t bitsPerSample = 16;  // 8, 16 or 32 (8.24)
    int32_t sampleRate = 0;
    int32_t channels = 0;        // 1 or 2
    int32_t reserved5 = 0;
    int32_t reserved6 = 0;
    int32_t blockMilliseconds = 0;  // written by the server: device frames x 1000 / device rate
    int32_t framesPerBlock = 0;     // written by the server, at the wanted rate
    int32_t framesPerBlock2 = 0;    // written by the server (same value)
    int32_t bytesPerBlock = 0;      // written by the server
    int32_t bytesPerFrame = 0;      // written by the server
    AimCaptureCallback capture = nullptr;
    int64_t reserved14 = 0;
    void* context = nullptr;
};
static_assert(sizeof(void*) != 8 || sizeof(AimBufferDesc) == 72, "the input buffer descriptor is 72 bytes");

// Word layout of the shared records (signed 32-bit words).
namespace aim_record
{
constexpr int32_t kServerWords = 28;
constexpr int32_t kSessionNumber = 0;
constexpr int32_t kServerWord22 = 22;

constexpr int32_t kSessionWords = 1;

constexpr int32_t kBufferWords = 400;
constexpr int32_t kFrames = 0;
constexpr int32_t kBytes = 1;
constexpr int32_t kVolume = 10;
constexpr int32_t kPan = 12;
constexpr int32_t kStarted = 399;  // 1 while started, 0 after a stop (sound lock)
} // namespace aim_record
