#include "platform/KxQueuedWindowEvents.h"

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_events/native/juce_linux_EventLoopInternal.h>

namespace
{
// The framework's display, or null when it has none.
::Display* FrameworkDisplay()
{
    auto* windowing = juce::XWindowSystem::getInstanceWithoutCreating();
    return windowing ? windowing->getDisplay() : nullptr;
}

int QueuedEvents(::Display* display, unsigned long* nextRequest = nullptr)
{
    juce::XWindowSystemUtilities::ScopedXLock lock;
    if (nextRequest) *nextRequest = NextRequest(display);
    return juce::X11Symbols::getInstance()->xEventsQueued(display, QueuedAlready);
}
}  // namespace

// The timer only looks; the events are handed on from a message of their own,
// so a click that opens a modal loop does not run inside the timer's callback
// (which would hold up every other timer until the loop ends).
struct KxQueuedWindowEvents::Watch : private juce::Timer, private juce::AsyncUpdater
{
    Watch() { startTimer(kCheckIntervalMs); }
    ~Watch() override
    {
        stopTimer();
        cancelPendingUpdate();
    }

    void timerCallback() override
    {
        ::Display* display = FrameworkDisplay();
        if (!display) return;
        unsigned long request = 0;
        if (QueuedEvents(display, &request) > 0) triggerAsyncUpdate();
        // Requests sent since the last look: the program talks to the display.
        const uint32_t now = juce::Time::getMillisecondCounter();
        if (request != m_request)
        {
            m_request = request;
            m_lastTalk = now;
        }
        const int interval = now - m_lastTalk < static_cast<uint32_t>(kQuietAfterMs) ? kCheckIntervalMs : kQuietIntervalMs;
        if (getTimerInterval() != interval) startTimer(interval);
    }
    void handleAsyncUpdate() override { DispatchQueued(); }

    unsigned long m_request = 0;
    uint32_t m_lastTalk = 0;
};

KxQueuedWindowEvents::KxQueuedWindowEvents() : m_watch(std::make_unique<Watch>()) {}
KxQueuedWindowEvents::~KxQueuedWindowEvents() = default;

bool KxQueuedWindowEvents::DispatchQueued()
{
    ::Display* display = FrameworkDisplay();
    if (!display || QueuedEvents(display) == 0) return false;
    // The framework's own reader of the connection: it drains the queue.
    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd(
        juce::X11Symbols::getInstance()->xConnectionNumber(display));
    return true;
}
