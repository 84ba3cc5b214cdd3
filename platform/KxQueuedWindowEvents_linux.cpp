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

int QueuedEvents(::Display* display)
{
    juce::XWindowSystemUtilities::ScopedXLock lock;
    return juce::X11Symbols::getInstance()->xEventsQueued(display, QueuedAlready);
}
}  // namespace

// The timer only looks; the events are handed on from a message of their own,
// so a click that opens a modal loop does not run inside the timer's callback
// (which would hold up every other timer until the loop ends).
struct KxQueuedWindowEvents::Watch : private juce::Timer, private juce::AsyncUpdater, private juce::MouseListener
{
    Watch()
    {
        juce::Desktop::getInstance().addGlobalMouseListener(this);
        startTimer(kCheckIntervalMs);
    }
    ~Watch() override
    {
        juce::Desktop::getInstance().removeGlobalMouseListener(this);
        stopTimer();
        cancelPendingUpdate();
    }

    void timerCallback() override
    {
        if (::Display* display = FrameworkDisplay(); display && QueuedEvents(display) > 0) triggerAsyncUpdate();
        const bool quiet = juce::Time::getMillisecondCounter() - m_lastInput > static_cast<uint32_t>(kQuietAfterMs);
        const int interval = quiet ? kQuietIntervalMs : kCheckIntervalMs;
        if (getTimerInterval() != interval) startTimer(interval);
    }
    void handleAsyncUpdate() override { DispatchQueued(); }

    void Woken()
    {
        m_lastInput = juce::Time::getMillisecondCounter();
        if (getTimerInterval() != kCheckIntervalMs) startTimer(kCheckIntervalMs);
    }
    void mouseMove(const juce::MouseEvent&) override { Woken(); }
    void mouseDown(const juce::MouseEvent&) override { Woken(); }
    void mouseDrag(const juce::MouseEvent&) override { Woken(); }
    void mouseUp(const juce::MouseEvent&) override { Woken(); }
    void mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails&) override { Woken(); }

    uint32_t m_lastInput = juce::Time::getMillisecondCounter();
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
