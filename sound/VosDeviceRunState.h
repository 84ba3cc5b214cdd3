#pragma once
// The start and stop bookkeeping that the output server's mixing device and
// the input server's capture device keep over their direction of the platform
// audio device. A client's stop, made under the sound lock, only marks the
// device stopped and leaves a pending stop; the platform direction is stopped
// later, outside the lock, because its stop waits for the callback thread. A
// start made before that simply runs on.
//
// Threads: Start, MarkStopped and TakeStopPending under the sound lock;
// StopPlatform and StopAll never under it; the flags from any thread.
#include <atomic>
#include <cstdint>

class KxDeviceAudio;
class VosContext;

class VosDeviceRunState
{
public:
    enum class Direction
    {
        Output,
        Input,
    };

    explicit VosDeviceRunState(Direction direction) : m_direction(direction) {}
    VosDeviceRunState(const VosDeviceRunState&) = delete;
    VosDeviceRunState& operator=(const VosDeviceRunState&) = delete;

    // Starts the platform direction, unless it runs or a stop is still pending.
    void Start(KxDeviceAudio* platform);
    void MarkStopped();
    // Clears a pending stop and says whether there was one (the caller then
    // calls StopPlatform after releasing the lock).
    bool TakeStopPending();
    // Stops the platform direction once, when one of our starts is unmatched.
    void StopPlatform(KxDeviceAudio* platform);
    // Ends a client call: releases its hold of the sound lock and, for the
    // outermost hold only, stops the platform direction when a stop is
    // pending. An inner hold (a call from a callback, or from code that holds
    // the lock itself) would wait for the callback thread while the lock keeps
    // it waiting; the pending stop then stays for a later call.
    void UnlockAfterClientCall(VosContext* context, KxDeviceAudio* platform);
    // Stops every unmatched start; for detaching.
    void StopAll(KxDeviceAudio* platform);
    // Marks the device not running (a platform just attached).
    void MarkNotRunning() { m_running = false; }
    // Forgets both flags (once the callbacks are removed).
    void Clear()
    {
        m_running = false;
        m_stopPending = false;
    }

    bool IsRunning() const { return m_running.load(std::memory_order_acquire); }
    bool IsStopPending() const { return m_stopPending.load(std::memory_order_acquire); }

private:
    void StartPlatform(KxDeviceAudio* platform);
    void StopPlatformOnce(KxDeviceAudio* platform);

    const Direction m_direction;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_stopPending{false};
    // Starts of the platform direction not yet matched by a stop; a stop runs
    // outside the sound lock, so this is atomic.
    std::atomic<int32_t> m_platformStarts{0};
};
