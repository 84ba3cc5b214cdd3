#pragma once
// Internal to the wave layer: the buffer queue with its callback thread, and
// the endpoint interface that each backend implements.
#include "platform/KxWave.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace kxwave {

class Stream;

// Moves the bytes of one buffer to or from the device. Runs on the stream's
// callback thread only.
class Endpoint {
public:
    virtual ~Endpoint() = default;
    // Output: consume `bytes`; input: fill them. Answers the bytes moved.
    // Returns early when the stream asks it to stop (Stream::Aborted).
    virtual uint32_t Transfer(Stream& s, char* data, uint32_t bytes) = 0;
    // The stream stops: drop what the device still holds.
    virtual void Drop() {}
    // The queue ran dry or the stream paused: the next transfer starts afresh.
    virtual void Idle() {}
};

std::unique_ptr<Endpoint> OpenAlsaEndpoint(const Format& fmt, bool capture);
std::unique_ptr<Endpoint> OpenNullEndpoint(const Format& fmt, bool capture);
std::unique_ptr<Endpoint> OpenOfflineEndpoint(const Format& fmt, bool capture);
// True when ALSA's default capture device opens (closed again at once).
bool AlsaCaptureOpens();
// True while SetInputSignal has a frequency set.
bool InputSignalSet();

class Stream {
public:
    Stream(std::unique_ptr<Endpoint> ep, Backend b, bool capture, Callback cb, void* instance,
           bool startRunning);
    ~Stream();

    int32_t Prepare(Header* h);
    int32_t Unprepare(Header* h);
    int32_t Queue(Header* h);
    int32_t SetRunning(bool run);
    int32_t Reset();
    int32_t Close();
    Backend GetBackend() const { return m_backend; }

    // For endpoints: true once a reset or close wants the transfer to end.
    bool Aborted() const { return m_abort.load(std::memory_order_acquire); }
    // For endpoints: sleeps until `t`; false when aborted first.
    bool SleepUntil(std::chrono::steady_clock::time_point t);

private:
    void Run();

    std::unique_ptr<Endpoint> m_endpoint;
    const Backend m_backend;
    const bool m_capture;
    const Callback m_callback;
    void* const m_instance;

    std::mutex m_mutex;
    std::condition_variable m_wake;      // work for the thread
    std::condition_variable m_settled;   // reset finished
    std::deque<Header*> m_queue;
    bool m_running;
    bool m_resetPending = false;
    bool m_closing = false;
    bool m_closed = false;
    std::atomic<bool> m_abort{false};
    std::thread m_thread;
};

}  // namespace kxwave
