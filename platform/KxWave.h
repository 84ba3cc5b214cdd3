#pragma once
// Wave-out and wave-in: a small buffer-queue audio layer standing in for the
// platform's wave devices. Buffers are submitted in order and come back in
// order, each with one notification on the stream's own callback thread.
// Three backends: ALSA, a null device paced by the clock, and an offline
// device that hands buffers back at once (optionally capturing to WAV).
#include <cstdio>
#include <cstdint>
#include <memory>
#include <string>

namespace kxwave {

// Result codes of the layer (0 is success).
enum : int32_t {
    kOk = 0,
    kErrBadFormat = 1,     // format not 16-bit PCM, or rate/channels out of range
    kErrNoDevice = 2,      // backend could not open a device
    kErrNotPrepared = 3,   // write/add of a header that is not prepared
    kErrStillPlaying = 4,  // unprepare of a queued header, close with buffers held
    kErrInvalid = 5,       // null header/data, wrong state
};

// Header flags (the layer sets and clears them).
enum : uint32_t {
    kFlagDone = 1u,
    kFlagPrepared = 2u,
    kFlagInQueue = 16u,
};

struct Format {
    int32_t sampleRate = 44100;
    int32_t channels = 2;
    int32_t bitsPerSample = 16;  // only 16 is accepted
};

// One buffer; the caller owns the header and the memory and keeps both alive
// while the header is queued.
struct Header {
    char* data = nullptr;
    uint32_t length = 0;         // bytes
    uint32_t bytesRecorded = 0;  // wave-in: bytes filled
    uintptr_t user = 0;
    uint32_t flags = 0;
};

enum class Message { Done, Filled };

// Called on the stream's callback thread: Done for each played wave-out
// buffer, Filled for each captured wave-in buffer (also for buffers handed
// back by Reset, with bytesRecorded 0). The callback may Write/AddBuffer.
using Callback = void (*)(void* instance, Message msg, Header* header);

enum class Backend { Default, Alsa, Null, Offline };

// Backend chosen by GEMVANE_AUDIO ("alsa", "null", "offline"); Default otherwise.
Backend BackendFromEnvironment();
const char* BackendName(Backend b);

// WAV file that the offline output writes what it plays to; empty switches
// capture off. Starts as GEMVANE_AUDIO_CAPTURE when that is set; with
// GEMVANE_AUDIO_CAPTURE_SECONDS set only that much of the start is kept.
// Any thread.
void SetCapturePath(const std::string& path);
std::string GetCapturePath();
// Or a file the caller holds open for reading and writing (a KxSafeFile's
// temporary, which the caller puts in place once it is complete): the
// offline output writes the WAV file into it from its start and leaves it
// open. It takes the place of the path while set; null switches it off. The
// file is the output's until the device that opened it is closed. Any thread.
void SetCaptureFile(std::FILE* file);
std::FILE* GetCaptureFile();

// What the null and offline inputs capture: a sine of that frequency and
// amplitude (0..1 of full scale) on every channel, or silence for a frequency
// of 0 (the start). Read when an input opens. Any thread.
void SetInputSignal(double frequencyHz, double amplitude);

// Whether the backend has an input to record from: ALSA when its default
// capture device opens; the null and offline backends only while an input
// signal is set (their input is a stand-in, silence otherwise). Default asks
// GEMVANE_AUDIO, else ALSA with null as fallback. Any thread; ALSA is probed.
bool InputAvailable(Backend backend = Backend::Default);

// Holds the null device's clock (tests): while held, its streams hand no
// buffer back, so what renders in their callbacks stands still; released, they
// go on from then. NullClockHeldStreams counts the streams now waiting on the
// hold (one means its callback has returned and renders no more). Any thread.
void HoldNullClock(bool held);
int32_t NullClockHeldStreams();

class Stream;

class WaveOut {
public:
    // Opens an output. Default: GEMVANE_AUDIO, else ALSA with null as fallback.
    // Null with *error set when nothing opens.
    static std::unique_ptr<WaveOut> Open(const Format& fmt, Callback cb, void* instance,
                                         int32_t* error = nullptr, Backend backend = Backend::Default);
    ~WaveOut();  // resets and closes; no callback runs after it returns

    int32_t Pause();    // buffers stay queued, none is played
    int32_t Restart();  // plays again
    int32_t Prepare(Header* h);
    int32_t Unprepare(Header* h);  // kErrStillPlaying while queued
    int32_t Write(Header* h);      // queue for playing
    // Stops, hands every queued buffer back (Done) and returns when no
    // callback runs any more. Not from the callback thread.
    int32_t Reset();
    int32_t Close();  // kErrStillPlaying while buffers are queued
    Backend GetBackend() const;

private:
    explicit WaveOut(std::unique_ptr<Stream> s);
    std::unique_ptr<Stream> m_stream;
};

class WaveIn {
public:
    static std::unique_ptr<WaveIn> Open(const Format& fmt, Callback cb, void* instance,
                                        int32_t* error = nullptr, Backend backend = Backend::Default);
    ~WaveIn();

    int32_t Prepare(Header* h);
    int32_t Unprepare(Header* h);
    int32_t AddBuffer(Header* h);  // queue an empty buffer for capture
    int32_t Start();
    int32_t Stop();   // capture pauses; queued buffers stay
    int32_t Reset();  // stops, hands every buffer back, returns when no callback runs
    int32_t Close();
    Backend GetBackend() const;

private:
    explicit WaveIn(std::unique_ptr<Stream> s);
    std::unique_ptr<Stream> m_stream;
};

}  // namespace kxwave
