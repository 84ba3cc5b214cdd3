#include "editor/window/KxSplashScreen.h"

#include "editor/window/IKxSplashScreenListener.h"

namespace kx_splash
{
int64_t SystemClock()
{
    return juce::Time::currentTimeMillis();
}
KxSplashScreen::Clock g_clock = &SystemClock;
}  // namespace kx_splash

void KxSplashScreen::SetClock(Clock clock)
{
    kx_splash::g_clock = clock != nullptr ? clock : &kx_splash::SystemClock;
}

int64_t KxSplashScreen::Now()
{
    return kx_splash::g_clock();
}

KxSplashScreen::KxSplashScreen(juce::Component* parent, IKxSplashScreenListener* listener)
    : m_parent(parent), m_listener(listener)
{
    setOpaque(true);
}

KxSplashScreen::~KxSplashScreen()
{
    stopTimer();
    if (m_listener != nullptr) m_listener->OnSplashClosed();
}

void KxSplashScreen::Show(const juce::Image& background, const juce::String& title, int width, int height,
                          int minimumMs)
{
    m_background = background;
    setName(title);
    setAlwaysOnTop(true);
    setVisible(true);
    if (m_parent != nullptr)
    {
        m_parent->addAndMakeVisible(this);
        toFront(false);
        setBounds(m_parent->getLocalBounds().withSizeKeepingCentre(width, height));
    }
    else
    {
        setSize(width, height);
    }
    setWantsKeyboardFocus(true);
    setVisible(true);
    repaint();
    if (isShowing()) grabKeyboardFocus();
    // A menu that opened it gives the focus back to its owner as it closes:
    // take it again afterwards, so that a key closes the splash.
    juce::Component::SafePointer<KxSplashScreen> self(this);
    juce::MessageManager::callAsync([self] {
        if (self != nullptr && self->isShowing()) self->grabKeyboardFocus();
    });
    m_earliestClose = Now() + minimumMs;
    startTimer(kTimerMs);
}

void KxSplashScreen::Close()
{
    if (juce::Component* parent = getParentComponent()) parent->removeChildComponent(this);
    delete this;
}

void KxSplashScreen::paint(juce::Graphics& g)
{
    g.setOpacity(1.0f);
    if (m_background.isValid())
        g.drawImage(m_background, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
    else
        g.fillAll(juce::Colours::black);
}

void KxSplashScreen::mouseDown(const juce::MouseEvent&)
{
    Close();
}

bool KxSplashScreen::keyPressed(const juce::KeyPress& key)
{
    // A command key (Ctrl+Q at once after the start) closes the splash and
    // still reaches the window's shortcuts: the splash hides now and goes
    // after the key has travelled up past it.
    const juce::ModifierKeys modifiers = key.getModifiers();
    if (!modifiers.isCtrlDown() && !modifiers.isAltDown() && !modifiers.isCommandDown())
    {
        Close();
        return true;
    }
    setVisible(false);
    juce::Component::SafePointer<KxSplashScreen> self(this);
    juce::MessageManager::callAsync([self] {
        if (self != nullptr) self->Close();
    });
    return false;
}

void KxSplashScreen::timerCallback()
{
    if (Now() > m_earliestClose)
    {
        Close();
        return;
    }
    // The focus can come back to another component after the splash took it
    // (a closing menu's owner, the window's own focus restored when it is
    // activated again): take it again, so that a key closes the splash.
    if (isShowing() && !hasKeyboardFocus(false) && !isCurrentlyBlockedByAnotherModalComponent()) grabKeyboardFocus();
}
