#pragma once
// Records of the audio output server's client interface: the buffer
// descriptor, the start parameters, the fill request, the device format, the
// fill callback, and the layout of the shared records "AOM", "AOMSes" + n and
// "AOMBuf" + n that both sides read by name from the application context.
#include <cstdint>

class AomCBuffer;

// Record given to the fill callback; the client writes byteCount bytes of its
// declared format at data.
struct AomFillRequest
{
    int64_t reserved0 = 0;
    int64_t reserved1 = 0;
    void* data = nullptr;
    int32_t byteCount = 0;
    int32_t reserved2 = 0;
    void* context = nullptr;  // the descriptor's callback context
    int64_t reserved3 = 0;
};

// Called once per device block for every active buffer, on the render thread
// with the sound lock held. The result is not used.
using AomFillCallback = int32_t (*)(AomCBuffer* buffer, AomFillRequest* request);

// What a client fills to create a buffer (the server fills the geometry).
struct AomBufferDesc
{
    int32_t size = 112;
    int32_t tag = 0;
    int32_t bitsPerSample = 32;  // 8, 16, or 32 (8.24)
    int32_t sampleRate = 0;
    int32_t channels = 0;        // 1 or 2
    int32_t reserved5 = 0;
    int32_t reserved6 = 0;
    int32_t blockMilliseconds = 0;  // written by the server: device frames x 1000 / device rate
    int32_t framesPerBlock = 0;     // written by the server, at the client's rate
    int32_t reserved9 = 0;
    int32_t framesPerBlock2 = 0;    // written by the server (same value)
    int32_t bytesPerBlock = 0;      // written by the server
    int32_t bytesPerFrame = 0;      // written by the server
    int32_t reserved13 = 0;
    AomFillCallback fill = nullptr;
    void* context = nullptr;
    int32_t userWord = 0;           // copied into the server buffer, no effect
    int32_t reserved[9] = {};
};
static_assert(sizeof(void*) != 8 || sizeof(AomBufferDesc) == 112, "the buffer descriptor is 112 bytes");

// Optional record of a start; without it volume is 127 and pan 64.
struct AomBufferStartParams
{
    int32_t size = 16;
    int32_t volume = 127;  // 0..127
    int32_t pan = 64;      // 0..127, 64 centre
    int32_t reserved = 0;
};

// One entry of the format list of the mixing device.
struct AomDeviceFormat
{
    int32_t one = 1;
    int32_t bitsPerSample = 32;
    int32_t sampleRate = 0;
    int32_t channels = 0;
    int32_t reserved = 0;
    int32_t framesPerBlock = 0;
    int32_t bytesPerFrame = 0;
    int32_t bytesPerBlock = 0;
};

// Word layout of the shared records (signed 32-bit words).
namespace aom_record
{
constexpr int32_t kServerWords = 30;
constexpr int32_t kSessionNumber = 0;         // number given to new server sessions
constexpr int32_t kMasterVolumeRequested = 25;
constexpr int32_t kMasterVolumeApplied = 26;

constexpr int32_t kSessionWords = 2;
constexpr int32_t kSessionVolume = 0;

constexpr int32_t kBufferWords = 18;
constexpr int32_t kFrames = 0;
constexpr int32_t kBytes = 1;
constexpr int32_t kVolume = 10;
constexpr int32_t kVolumeChanged = 11;
constexpr int32_t kPan = 12;
constexpr int32_t kPanChanged = 13;
constexpr int32_t kBlockMilliseconds = 15;
} // namespace aom_record

// Values read from the shared records are held to 0..127 before they index a table.
inline int32_t AomClampMidi(int32_t v)
{
    return v < 0 ? 0 : (v > 127 ? 127 : v);
}
