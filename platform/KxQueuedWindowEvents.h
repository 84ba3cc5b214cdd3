#pragma once
// X input the framework's display connection read while it waited for a
// reply (a repaint's check for finished shared-memory paints, a pointer
// query) stays in the connection's queue: the framework hands X events on only
// when the socket has more bytes, so such a click or key waits for the next X
// traffic: seconds in a quiet window, at times longer on a busy machine.
// A window holds one of these while it is shown: it hands queued events on
// soon after they were read. Message thread; harmless without a display.
#include <memory>

class KxQueuedWindowEvents
{
public:
    // How often the connection's queue is looked at (no system call): often
    // while the user works the mouse (a release or the next click may be read
    // early), seldom once it has rested a while, so a program at rest is not
    // woken for nothing.
    static constexpr int kCheckIntervalMs = 50;
    static constexpr int kQuietIntervalMs = 250;
    static constexpr int kQuietAfterMs = 2000;

    KxQueuedWindowEvents();
    ~KxQueuedWindowEvents();
    KxQueuedWindowEvents(const KxQueuedWindowEvents&) = delete;
    KxQueuedWindowEvents& operator=(const KxQueuedWindowEvents&) = delete;

    // Hands on every X event already read into the connection's queue; false
    // when there was none (or no display).
    static bool DispatchQueued();

private:
    struct Watch;
    std::unique_ptr<Watch> m_watch;
};
