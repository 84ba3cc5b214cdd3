#include "editor/window/GemvaneNoticeBox.h"

#include <utility>
#include <memory>

namespace
{
// Gives the keyboard back to a control once its window has the focus again.
// The window system hands the window its focus some time after the box is
// gone, and JUCE then puts the keyboard on the window's first control (the
// transport's Play button): that change is undone. A change made by the
// mouse or to any other control stands and ends it; so does kBoundMs.
class FocusReturn : private juce::FocusChangeListener, private juce::Timer
{
public:
    static void Start(juce::Component* target)
    {
        if (target != nullptr) new FocusReturn(target);
    }

private:
    explicit FocusReturn(juce::Component* target) : m_target(target)
    {
        juce::Desktop::getInstance().addFocusChangeListener(this);
        startTimer(kBoundMs);
    }
    ~FocusReturn() override { juce::Desktop::getInstance().removeFocusChangeListener(this); }

    void globalFocusChanged(juce::Component* focused) override
    {
        juce::Component* target = m_target.getComponent();
        // Between windows, or on the control already.
        if (target != nullptr && (focused == nullptr || focused == target || target->isParentOf(focused))) return;
        if (target != nullptr && IsWindowDefault(focused, target) && target->isShowing() &&
            !juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown() &&
            !target->isCurrentlyBlockedByAnotherModalComponent())
        {
            target->grabKeyboardFocus();
            return;
        }
        delete this;
    }
    void timerCallback() override { delete this; }

    // Whether the keyboard went where the target's window gives it by itself
    // (the window, whose first control then has it, or its first control).
    static bool IsWindowDefault(juce::Component* focused, juce::Component* target)
    {
        juce::Component* top = target->getTopLevelComponent();
        if (focused == top) return true;
        if (focused->getTopLevelComponent() != top) return false;
        std::unique_ptr<juce::ComponentTraverser> traverser(top->createKeyboardFocusTraverser());
        return traverser != nullptr && traverser->getDefaultComponent(top) == focused;
    }

    juce::Component::SafePointer<juce::Component> m_target;
    static constexpr int kBoundMs = 2000;
};
}  // namespace

GemvaneNoticeBox* GemvaneNoticeBox::Show(juce::MessageBoxIconType icon, const juce::String& title,
                                         const juce::String& text, juce::Component* owner,
                                         std::function<void()> closed)
{
    auto* box = new GemvaneNoticeBox(icon, title, text, owner, std::move(closed));
    // What has the keyboard now gets it back: by the time the box takes the
    // keys the window may have lost its focus to it (nothing focused then).
    box->m_returnTo = juce::Component::getCurrentlyFocusedComponent();
    box->setVisible(true);
    box->startTimer(kLateMs);
    return box;
}

GemvaneNoticeBox::GemvaneNoticeBox(juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text,
                                   juce::Component* owner, std::function<void()> closed)
    : juce::AlertWindow(title, text, icon, nullptr), m_owner(owner), m_closed(std::move(closed))
{
    // Return and Escape are taken by the box itself (keyPressed), at once:
    // as the button's shortcuts they closed it through a posted click.
    addButton(TRANS("OK"), 0);
    // Laid out as the look lays out its own boxes (LookAndFeel_V4::createAlertWindow).
    setBounds(getBounds().withSizeKeepingCentre(getWidth() + 50, getHeight() + 50));
    for (juce::Component* child : getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*>(child))
        {
            button->setBounds(button->getBounds() + juce::Point<int>(25, 40));
            button->addKeyListener(this);
        }
    if (m_owner != nullptr) m_owner->addComponentListener(this);
}

GemvaneNoticeBox::~GemvaneNoticeBox()
{
    stopTimer();
    if (m_owner != nullptr) m_owner->removeComponentListener(this);
    if (m_closed) std::exchange(m_closed, nullptr)();
    ReturnFocus(m_returnTo, this);
    GiveKeyboardBack(m_returnTo);
}

void GemvaneNoticeBox::GiveKeyboardBack(juce::Component* control)
{
    ReturnFocus(control);
    // Again once the box is gone: the window asks the window system for its
    // focus back, and the keyboard goes to the control once it has it.
    juce::Component::SafePointer<juce::Component> target = control;
    juce::MessageManager::callAsync([target] {
        ReturnFocus(target);
        FocusReturn::Start(target);
    });
}

bool GemvaneNoticeBox::keyPressed(const juce::KeyPress& key, juce::Component*)
{
    return keyPressed(key);
}

bool GemvaneNoticeBox::keyPressed(const juce::KeyPress& key)
{
    if (!m_dismissed && m_taking && (key.isKeyCode(juce::KeyPress::returnKey) || key.isKeyCode(juce::KeyPress::escapeKey)))
    {
        // Closed now, not through the button's posted click: the keys typed
        // after it (queued behind it, so the window system sent them here)
        // go on to the control that gets the keyboard back, in order.
        m_dismissed = true;
        exitModalState(0);
        ReturnFocus(m_returnTo, this);
        return true;
    }
    if (!m_dismissed) return juce::AlertWindow::keyPressed(key);
    juce::Component* target = m_returnTo.getComponent();
    ReturnFocus(target, this);
    juce::Component* focused = juce::Component::getCurrentlyFocusedComponent();
    if (target != nullptr && target->getPeer() != nullptr && focused != nullptr && focused != this && !isParentOf(focused))
        target->getPeer()->handleKeyPress(key);
    return true;
}

void GemvaneNoticeBox::ReturnFocus(juce::Component* target, juce::Component* leaving)
{
    if (target == nullptr || !target->isShowing() || target->isCurrentlyBlockedByAnotherModalComponent()) return;
    // Only within the window the box was over (another window may have taken
    // it meanwhile); the box closing has it no longer.
    juce::Component* focused = juce::Component::getCurrentlyFocusedComponent();
    if (leaving != nullptr && (focused == leaving || leaving->isParentOf(focused))) focused = nullptr;
    if (focused != nullptr && focused->getTopLevelComponent() != target->getTopLevelComponent()) return;
    if (focused == target || (focused != nullptr && target->isParentOf(focused))) return;
    target->grabKeyboardFocus();
}

void GemvaneNoticeBox::visibilityChanged()
{
    // Shown, it does not yet take the keyboard (the window's own response
    // would: it brings a shown top-level window to the front with the focus).
    if (m_taking) juce::AlertWindow::visibilityChanged();
}

void GemvaneNoticeBox::broughtToFront()
{
    juce::AlertWindow::broughtToFront();
    // The first call comes from the window system's report that the box is
    // mapped: everything queued before it has been handled.
    TakeKeys();
}

void GemvaneNoticeBox::TakeKeys()
{
    if (m_taking || !isShowing()) return;
    stopTimer();
    m_taking = true;
    // Closed, the box gives the keyboard back to what had it (JUCE's window
    // would hand it to its first control, the transport's Play button).
    juce::Component* focused = juce::Component::getCurrentlyFocusedComponent();
    if (focused != nullptr && focused != this && !isParentOf(focused) && focused->isShowing()) m_returnTo = focused;
    if (m_owner != nullptr) m_owner->removeComponentListener(this);
    m_owner = nullptr;
    toFront(true);
    enterModalState(true, nullptr, true);
}

void GemvaneNoticeBox::componentBeingDeleted(juce::Component&)
{
    // Not yet modal, the box has no other owner. What `closed` would tell
    // the owner is moot: it is half gone already.
    if (m_taking) return;
    m_closed = nullptr;
    delete this;
}
