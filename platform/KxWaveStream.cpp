/*
 * Plays or records audio buffers that the caller owns, one at a time, on a thread that each stream
 * starts for itself. WaveOut and WaveIn forward to a Stream, whose Run loop takes the front Header
 * of the queue, lets an Endpoint move its bytes and returns it through the callback. The caller's
 * threads and that loop share the queue and the state flags under one mutex, and an atomic abort
 * flag cuts a transfer short. A header goes through Prepare, then Queue, then the callback; Close
 * succeeds only once the queue is empty, which Reset brings about.
 */
#include "platform/KxWaveStream.h"

#include "platform/KxThreadPriority.h"

#include <cstdlib>
#include <cstring>

namespace kxwave {

namespace {

bool FormatIsValid(const Format& f) {
    return f.bitsPerSample == 16 && f.channels >= 1 && f.channels <= 8 && f.sampleRate >= 1000 &&
           f.sampleRate <= 384000;
}

std::mutex g_captureMutex;
// True once the path is settled, by a setter call or by the first lookup; the environment is not
// read after that.
bool g_captureFromEnv = false;
std::string g_capturePath;
std::FILE* g_captureFile = nullptr;

// Picks and opens the backend; `used` tells which one answered.
std::unique_ptr<Endpoint> OpenEndpoint(const Format& fmt, bool capture, Backend wanted, Backend* used) {
    // The environment counts only when the caller asks for Default. A backend named by either one
    // has no fallback: if it fails to open, the result is null.
    Backend b = wanted == Backend::Default ? BackendFromEnvironment() : wanted;
    std::unique_ptr<Endpoint> ep;
    switch (b) {
        case Backend::Alsa:
            ep = OpenAlsaEndpoint(fmt, capture);
            break;
        case Backend::Null:
            ep = OpenNullEndpoint(fmt, capture);
            break;
        case Backend::Offline:
            ep = OpenOfflineEndpoint(fmt, capture);
            break;
        case Backend::Default:
            // Machines without sound hardware still play, paced by the clock.
            ep = OpenAlsaEndpoint(fmt, capture);
            b = Backend::Alsa;
            if (!ep) {
                ep = OpenNullEndpoint(fmt, capture);
                b = Backend::Null;
            }
            break;
    }
    *used = b;
    return ep;
}

// Checks the request and opens a stream in either direction; null with *error
// set when it is refused.
std::unique_ptr<Stream> OpenStream(const Format& fmt, bool capture, Callback cb, void* instance, int32_t* error,
                                   Backend backend, bool startRunning) {
    // Lets the code below set an error code even when the caller passed no place for it.
    int32_t dummy = 0;
    int32_t& err = error ? *error : dummy;
    if (!cb) {
        err = kErrInvalid;
        return nullptr;
    }
    if (!FormatIsValid(fmt)) {
        err = kErrBadFormat;
        return nullptr;
    }
    Backend used = Backend::Default;
    std::unique_ptr<Endpoint> ep = OpenEndpoint(fmt, capture, backend, &used);
    if (!ep) {
        err = kErrNoDevice;
        return nullptr;
    }
    err = kOk;
    return std::make_unique<Stream>(std::move(ep), used, capture, cb, instance, startRunning);
}

}  // namespace

// The match is exact and case-sensitive, so "ALSA" gives Default, just as an unset variable does.
Backend BackendFromEnvironment() {
    const char* v = std::getenv("GEMVANE_AUDIO");
    if (!v) return Backend::Default;
    if (std::strcmp(v, "alsa") == 0) return Backend::Alsa;
    if (std::strcmp(v, "null") == 0) return Backend::Null;
    if (std::strcmp(v, "offline") == 0) return Backend::Offline;
    return Backend::Default;
}

bool InputAvailable(Backend backend) {
    switch (backend == Backend::Default ? BackendFromEnvironment() : backend) {
        case Backend::Alsa: return AlsaCaptureOpens();
        case Backend::Null:
        case Backend::Offline: return InputSignalSet();
        case Backend::Default: break;
    }
    // With no backend chosen either source will do; the signal is asked about only when the device
    // does not open.
    return AlsaCaptureOpens() || InputSignalSet();
}

const char* BackendName(Backend b) {
    switch (b) {
        case Backend::Alsa: return "alsa";
        case Backend::Null: return "null";
        case Backend::Offline: return "offline";
        case Backend::Default: break;
    }
    return "default";
}

void SetCapturePath(const std::string& path) {
    std::lock_guard<std::mutex> lk(g_captureMutex);
    g_captureFromEnv = true;  // an explicit choice overrides the environment
    g_capturePath = path;
}

void SetCaptureFile(std::FILE* file) {
    std::lock_guard<std::mutex> lk(g_captureMutex);
    g_captureFile = file;
}

std::FILE* GetCaptureFile() {
    std::lock_guard<std::mutex> lk(g_captureMutex);
    return g_captureFile;
}

// The environment is read at the first call at most, and an unset variable is remembered as well.
// The path is returned as a copy, so the caller needs no lock.
std::string GetCapturePath() {
    std::lock_guard<std::mutex> lk(g_captureMutex);
    if (!g_captureFromEnv) {
        g_captureFromEnv = true;
        const char* v = std::getenv("GEMVANE_AUDIO_CAPTURE");
        if (v) g_capturePath = v;
    }
    return g_capturePath;
}

// ---------------------------------------------------------------------------

Stream::Stream(std::unique_ptr<Endpoint> ep, Backend b, bool capture, Callback cb, void* instance,
               bool startRunning)
    : m_endpoint(std::move(ep)),
      m_backend(b),
      m_capture(capture),
      m_callback(cb),
      m_instance(instance),
      m_running(startRunning) {
    // Started in the body, when the queue, mutex and flags that Run uses at once are all
    // initialised.
    m_thread = std::thread([this] { Run(); });
}

// Reset comes first because Close refuses a queue that still holds buffers, and a std::thread
// destroyed without being joined ends the process. Callbacks can therefore still arrive during
// destruction.
Stream::~Stream() {
    if (!m_closed) {
        Reset();
        Close();
    }
}

int32_t Stream::Prepare(Header* h) {
    if (!h || !h->data || h->length == 0) return kErrInvalid;
    std::lock_guard<std::mutex> lk(m_mutex);
    if (h->flags & kFlagInQueue) return kErrStillPlaying;
    h->flags = (h->flags | kFlagPrepared) & ~kFlagDone;
    return kOk;
}

int32_t Stream::Unprepare(Header* h) {
    if (!h) return kErrInvalid;
    std::lock_guard<std::mutex> lk(m_mutex);
    if (h->flags & kFlagInQueue) return kErrStillPlaying;
    h->flags &= ~kFlagPrepared;
    return kOk;
}

// Only the pointer is queued, so the header and its data must stay alive until the callback
// returns them. The prepared flag survives that return, so a callback may queue the same header
// again at once.
int32_t Stream::Queue(Header* h) {
    if (!h || !h->data || h->length == 0) return kErrInvalid;
    std::lock_guard<std::mutex> lk(m_mutex);
    if (m_closing || m_closed) return kErrInvalid;
    if (!(h->flags & kFlagPrepared)) return kErrNotPrepared;
    if (h->flags & kFlagInQueue) return kErrInvalid;
    h->flags = (h->flags | kFlagInQueue) & ~kFlagDone;
    h->bytesRecorded = 0;
    m_queue.push_back(h);
    m_wake.notify_all();
    return kOk;
}

// A pause takes effect between buffers: it does not set the abort flag, so a transfer under way
// finishes and its buffer is handed back.
int32_t Stream::SetRunning(bool run) {
    std::lock_guard<std::mutex> lk(m_mutex);
    if (m_closed) return kErrInvalid;
    m_running = run;
    m_wake.notify_all();
    return kOk;
}

int32_t Stream::Reset() {
    std::unique_lock<std::mutex> lk(m_mutex);
    // On the callback thread this would wait for itself forever.
    if (m_closed || std::this_thread::get_id() == m_thread.get_id()) return kErrInvalid;
    if (m_capture) m_running = false;  // capture stops until started again
    m_resetPending = true;
    m_abort.store(true, std::memory_order_release);
    m_wake.notify_all();
    // Returns after the callbacks of all queued buffers have run, so the caller must not hold a
    // lock that the callback takes.
    m_settled.wait(lk, [this] { return !m_resetPending; });
    return kOk;
}

int32_t Stream::Close() {
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        if (m_closed) return kOk;
        if (std::this_thread::get_id() == m_thread.get_id()) return kErrInvalid;
        // A buffer in transfer counts too, as it leaves the queue only afterwards.
        if (!m_queue.empty()) return kErrStillPlaying;
        m_closing = true;
        m_abort.store(true, std::memory_order_release);
        m_wake.notify_all();
    }
    // Joined without the mutex, which Run needs in order to see m_closing. The endpoint goes after
    // the join because Run uses it unlocked.
    m_thread.join();
    m_endpoint.reset();  // finishes a capture file, closes the device
    m_closed = true;
    return kOk;
}

// Run calls Transfer with the mutex released, so an endpoint can take it here. Wake-ups for newly
// queued buffers do not end the sleep.
bool Stream::SleepUntil(std::chrono::steady_clock::time_point t) {
    std::unique_lock<std::mutex> lk(m_mutex);
    m_wake.wait_until(lk, t, [this] { return Aborted(); });
    return !Aborted();
}

void Stream::Run() {
    // A device played in real time renders on this thread: it asks for real-time
    // scheduling, and runs on as a normal thread when the system refuses. The offline
    // device runs as fast as it can and would only starve the rest of the machine.
    if (m_backend != Backend::Offline) KxRequestRealtimeForCurrentThread();
    const Message msg = m_capture ? Message::Filled : Message::Done;
    std::unique_lock<std::mutex> lk(m_mutex);
    // Takes the front buffer `h` off the queue and hands it back outside the lock.
    auto handBack = [&](Header* h, uint32_t recorded) {
        // Popped and flagged before the callback, which may then queue, prepare or unprepare this
        // header. The lock is released because those calls take the same mutex.
        m_queue.pop_front();
        h->flags = (h->flags & ~kFlagInQueue) | kFlagDone;
        h->bytesRecorded = recorded;
        lk.unlock();
        m_callback(m_instance, msg, h);
        lk.lock();
    };
    for (;;) {
        // A reset is served even when the stream is paused or its queue is empty.
        m_wake.wait(lk, [this] { return m_closing || m_resetPending || (m_running && !m_queue.empty()); });
        if (m_resetPending) {
            lk.unlock();
            m_endpoint->Drop();
            lk.lock();
            // Buffers queued by these very callbacks are handed back too, so
            // that nothing is left to play once the reset returns.
            while (!m_queue.empty())
                handBack(m_queue.front(), 0);
            m_resetPending = false;
            // Cleared before the next transfer, which would otherwise stop at once.
            m_abort.store(false, std::memory_order_release);
            m_settled.notify_all();
            continue;
        }
        if (m_closing) break;

        Header* h = m_queue.front();
        lk.unlock();
        uint32_t moved = m_endpoint->Transfer(*this, h->data, h->length);
        lk.lock();
        if (m_resetPending || m_closing) continue;  // the reset hands it back
        // If 1000 of 4096 bytes were moved, a capture buffer reports 1000 and a playback buffer 0.
        handBack(h, m_capture ? moved : 0);
    }
}

// ---------------------------------------------------------------------------

std::unique_ptr<WaveOut> WaveOut::Open(const Format& fmt, Callback cb, void* instance, int32_t* error,
                                       Backend backend) {
    // Playback opens running, so the first Write starts it.
    std::unique_ptr<Stream> s = OpenStream(fmt, false, cb, instance, error, backend, true);
    return s ? std::unique_ptr<WaveOut>(new WaveOut(std::move(s))) : nullptr;
}

WaveOut::WaveOut(std::unique_ptr<Stream> s) : m_stream(std::move(s)) {}
WaveOut::~WaveOut() = default;
int32_t WaveOut::Pause() { return m_stream->SetRunning(false); }
int32_t WaveOut::Restart() { return m_stream->SetRunning(true); }
int32_t WaveOut::Prepare(Header* h) { return m_stream->Prepare(h); }
int32_t WaveOut::Unprepare(Header* h) { return m_stream->Unprepare(h); }
int32_t WaveOut::Write(Header* h) { return m_stream->Queue(h); }
int32_t WaveOut::Reset() { return m_stream->Reset(); }
int32_t WaveOut::Close() { return m_stream->Close(); }
Backend WaveOut::GetBackend() const { return m_stream->GetBackend(); }

std::unique_ptr<WaveIn> WaveIn::Open(const Format& fmt, Callback cb, void* instance, int32_t* error,
                                     Backend backend) {
    // Capture opens stopped, so buffers can be added before Start.
    std::unique_ptr<Stream> s = OpenStream(fmt, true, cb, instance, error, backend, false);
    return s ? std::unique_ptr<WaveIn>(new WaveIn(std::move(s))) : nullptr;
}

WaveIn::WaveIn(std::unique_ptr<Stream> s) : m_stream(std::move(s)) {}
WaveIn::~WaveIn() = default;
int32_t WaveIn::Prepare(Header* h) { return m_stream->Prepare(h); }
int32_t WaveIn::Unprepare(Header* h) { return m_stream->Unprepare(h); }
int32_t WaveIn::AddBuffer(Header* h) { return m_stream->Queue(h); }
int32_t WaveIn::Start() { return m_stream->SetRunning(true); }
// Buffers not yet filled stay queued for the next Start.
int32_t WaveIn::Stop() { return m_stream->SetRunning(false); }
// Buffers come back with zero bytes recorded, even a partly filled one, and capture stays stopped
// until Start.
int32_t WaveIn::Reset() { return m_stream->Reset(); }
int32_t WaveIn::Close() { return m_stream->Close(); }
Backend WaveIn::GetBackend() const { return m_stream->GetBackend(); }

}  // namespace kxwave
