/*
 * Connects JUCE to a widget tree through the surface's event queue. Mouse and key callbacks become
 * events that are posted and pumped at once, and the pump passes the tree's repaint requests back
 * to JUCE. A timer that sets its own next interval runs the same pump step, and an async update
 * cuts a long sleep short. Start builds the adaptor, the surface and the application in that
 * order, each needing the one before. The timer and the focus listener both try to obtain the
 * keyboard focus.
 */
#include "toolkit/juce/Kx2dComponent_Juce.h"

#include <algorithm>
#include <string>

#include "platform/KxUserFolders.h"
#include "toolkit/core/KxGraphicsContext.h"
#include "toolkit/core/KxGuiEvent.h"
#include "toolkit/core/KxWidget_AppAdaptor.h"
#include "toolkit/juce/KxGuiAdaptor_Juce.h"
#include "toolkit/juce/KxHostSurface_Juce.h"
#include "toolkit/juce/KxUiTypeface.h"

namespace
{
Kx2dComponent_Juce* g_instance = nullptr;
} // namespace

Kx2dComponent_Juce::Kx2dComponent_Juce(KxContext* context) : m_placeholder("!"), m_context(context)
{
    g_instance = this;
    setWantsKeyboardFocus(true);
    juce::Desktop::getInstance().addFocusChangeListener(this);
    // The first screen of a program whose set-up ran before JUCE started.
    KxApplyUiLook();
}

Kx2dComponent_Juce::~Kx2dComponent_Juce()
{
    g_instance = nullptr;
    juce::Desktop::getInstance().removeFocusChangeListener(this);
    // The waker goes before the pending update is cancelled: in the other order a post from
    // another thread could trigger a new update after the cancel.
    if (m_surface) m_surface->SetWaker(nullptr);
    cancelPendingUpdate();
    if (m_surface) m_surface->SetCloseState(KxHostSurface::kClosed);
    // No timer callback may reach the surface once it is released below.
    stopTimer();
    if (m_surface)
    {
        m_surface->TearDown();
        m_surface->Release();
        m_surface = nullptr;
    }
    if (m_adaptor)
    {
        // Others may still hold the adaptor after our Release, so it must not keep a pointer to
        // the surface.
        m_adaptor->SetSurface(nullptr);
        m_adaptor->Release();
        m_adaptor = nullptr;
    }
    // Gives back the reference that Start took.
    if (m_application) m_application->Release();
    m_application = nullptr;
}

Kx2dComponent_Juce* Kx2dComponent_Juce::GetInstance() { return g_instance; }

// Each stage runs only while its pointer is null, so a repeated call makes just what is absent,
// and a second application is ignored while one is attached.
bool Kx2dComponent_Juce::Start(KxWidget_AppAdaptor* application)
{
    if (!m_adaptor)
    {
        const std::string documents = KxPlatformDocumentsFolder();
        // The separator is passed as a zero-terminated string of one character.
        const char separator[2] = {static_cast<char>(juce::File::getSeparatorChar()), 0};
        m_adaptor = KxGuiAdaptor_Juce::Create(m_context, documents.c_str(), separator);
    }
    if (m_adaptor && !m_surface)
    {
        // The cast relies on this adaptor making KxHostSurface_Juce surfaces.
        m_surface = static_cast<KxHostSurface_Juce*>(m_adaptor->CreateSurface(this));
        if (m_surface) m_surface->SetWaker(this);
    }
    if (m_surface && application && !m_application)
    {
        // The reference is taken before Attach and given back if that fails, so m_application is
        // either attached and held or null.
        application->AddRef();
        m_application = application;
        if (!m_application->Attach(m_surface, 0, 0, getWidth(), getHeight()))
        {
            m_application->Release();
            m_application = nullptr;
        }
    }
    grabKeyboardFocus();
    repaint();
    startTimer(kPumpIntervalMs);
    return true;
}

void Kx2dComponent_Juce::Pump()
{
    // Input (and whoever pumps by hand) wakes the pump to its busy pace.
    PumpStep();
    m_quietPumps = 0;
    // Restarted only when the pace differs: startTimer resets the countdown, so a stream of input
    // would otherwise keep postponing the timer callback. A stopped timer stays stopped.
    if (m_surface && isTimerRunning() && getTimerInterval() != kPumpIntervalMs) startTimer(kPumpIntervalMs);
}

// The answer feeds the quiet count in timerCallback: events run, an exit request or a repaint all
// count as work. Without an application only the events do.
bool Kx2dComponent_Juce::PumpStep()
{
    if (!m_surface) return false;
    bool busy = m_surface->ProcessEvents();
    if (!m_application) return busy;
    if (m_surface->GetCloseState() == KxHostSurface::kExitRequested)
    {
        // Leaving the requested state first keeps the next pump from asking to quit again.
        m_surface->SetCloseState(KxHostSurface::kClosed);
        // A plug-in runs without an application object: nothing to ask.
        if (juce::JUCEApplicationBase* app = juce::JUCEApplicationBase::getInstance()) app->systemRequestedQuit();
        busy = true;
    }
    else if (m_surface->TakeRepaintRequest())
    {
        repaint();
        busy = true;
    }
    return busy;
}

void Kx2dComponent_Juce::paint(juce::Graphics& g)
{
    if (m_application && m_surface)
    {
        // Wraps JUCE's graphics object, which is valid only during this call, so the context lives
        // on the stack.
        KxGraphicsContext ctx(&g, m_surface, getWidth(), getHeight());
        m_surface->Paint(&ctx);
        return;
    }
    g.fillAll(juce::Colour(kPlaceholderArgb));
    g.setColour(juce::Colours::black);
    g.setFont(KxUiFont(20.0f, juce::Font::bold));
    g.drawText(m_placeholder, getLocalBounds(), juce::Justification::centred, false);
}

void Kx2dComponent_Juce::resized()
{
    // A size set before Start is not lost, since Start attaches the application at the component's
    // current size.
    if (!m_application || !m_surface) return;
    m_surface->Resize({getWidth(), getHeight()});
    m_surface->RequestRepaint();
}

void Kx2dComponent_Juce::PostMouse(int callback, const juce::MouseEvent& e, float wheelDeltaY)
{
    if (!m_surface) return;
    KxMouseEvent* event = new KxMouseEvent();
    // Converts to this component's coordinates, as the event may be relative to another one.
    const juce::Point<int> p = e.getEventRelativeTo(this).getPosition();
    KxTranslateMouse(static_cast<KxMouseCallback>(callback), p.x, p.y, e.mods.getRawFlags(), wheelDeltaY, *event);
    // The window system's own time of the input, as an age: a press and its
    // release keep their distance however late this thread handles them.
    const juce::int64 age = juce::Time::currentTimeMillis() - e.eventTime.toMilliseconds();
    const uint32_t now = m_surface->GetTick32();
    // At tick 10000 an input 30 ms old is stamped 9970. A negative age, as after a clock change,
    // counts as 0 and one above a minute as 60000. Unsigned arithmetic wraps with the 32-bit tick,
    // so differences between stamps still hold.
    event->SetTime(now - static_cast<uint32_t>(juce::jlimit<juce::int64>(0, 60000, age)));
    m_surface->PostEvent(event);
    Pump();
}

void Kx2dComponent_Juce::mouseDown(const juce::MouseEvent& e) { PostMouse(int(KxMouseCallback::Down), e, 0.0f); }
void Kx2dComponent_Juce::mouseDoubleClick(const juce::MouseEvent& e)
{
    PostMouse(int(KxMouseCallback::DoubleClick), e, 0.0f);
}
void Kx2dComponent_Juce::mouseUp(const juce::MouseEvent& e) { PostMouse(int(KxMouseCallback::Up), e, 0.0f); }
void Kx2dComponent_Juce::mouseMove(const juce::MouseEvent& e) { PostMouse(int(KxMouseCallback::Move), e, 0.0f); }
void Kx2dComponent_Juce::mouseDrag(const juce::MouseEvent& e) { PostMouse(int(KxMouseCallback::Drag), e, 0.0f); }
void Kx2dComponent_Juce::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // Only the vertical delta is passed on.
    PostMouse(int(KxMouseCallback::Wheel), e, wheel.deltaY);
}

bool Kx2dComponent_Juce::keyPressed(const juce::KeyPress& key)
{
    if (!m_surface) return false;
    KxKeyEvent* event = new KxKeyEvent();
    // The event is posted whatever the answer; false merely lets JUCE offer the key to the parent
    // components as well.
    const bool consumed = KxTranslateKeyPress(key.getKeyCode(), key.getModifiers().getRawFlags(),
                                              static_cast<uint32_t>(key.getTextCharacter()), *event);
    m_surface->PostEvent(event);
    Pump();
    return consumed;
}

void Kx2dComponent_Juce::timerCallback()
{
    const bool focusPending = TakeFocusWhenShown();
    // A tree at rest sleeps until its next timed event: no wake-ups for nothing.
    m_quietPumps = PumpStep() ? 0 : m_quietPumps + 1;
    // The interval is chosen anew each time. The 25th quiet pump in a row is the first to allow a
    // long sleep, and a focus still awaited keeps the 20 ms pace so that the next attempt comes
    // soon.
    startTimer(m_quietPumps >= kPumpsBeforeIdle && !focusPending ? IdleIntervalMs() : kPumpIntervalMs);
}

bool Kx2dComponent_Juce::TakeFocusWhenShown()
{
    if (!m_surface || !isShowing()) return false;
    juce::Component* focused = juce::Component::getCurrentlyFocusedComponent();
    // Focus in a child counts as held, so it is not pulled away from there.
    if (focused == this || isParentOf(focused))
    {
        m_focusTaken = true;
        return false;
    }
    // The window system maps a window some time after it was made visible:
    // until then the focus asked for at start does not come (without a
    // window manager nothing else gives it). A focused top-level window
    // takes the focus itself, and keys would end there.
    juce::ComponentPeer* peer = getPeer();
    const bool windowHolds = peer && peer->isFocused() && (!focused || focused->isParentOf(this));
    // Once the focus was held, another component that is not a parent of this one may keep it.
    if (!m_focusTaken || windowHolds) grabKeyboardFocus();
    m_focusTaken = m_focusTaken || hasKeyboardFocus(true);
    return !m_focusTaken;
}

void Kx2dComponent_Juce::globalFocusChanged(juce::Component*) { TakeFocusWhenShown(); }

void Kx2dComponent_Juce::handleAsyncUpdate()
{
    // At the busy pace the timer comes within 20 ms anyway, so only a sleeping pump is woken.
    if (m_quietPumps >= kPumpsBeforeIdle) Pump();
}

// With now at 1400, an event due at 1500 gives 101 ms; one due at 1405 gives 6, raised to 20. The
// test of due against now keeps the unsigned subtraction from wrapping for overdue events.
int Kx2dComponent_Juce::IdleIntervalMs() const
{
    uint64_t due = 0;
    if (!m_surface || !m_surface->NextDueTime(due)) return kIdlePumpIntervalMs;
    // The pump runs events due strictly before the tick: one past the due time.
    const uint64_t now = m_surface->GetTick();
    const uint64_t wait = due >= now ? due - now + 1 : 0;
    return static_cast<int>(std::clamp<uint64_t>(wait, kPumpIntervalMs, kIdlePumpIntervalMs));
}
