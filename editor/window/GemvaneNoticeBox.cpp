#include "editor/window/GemvaneNoticeBox.h"

#include <utility>

GemvaneNoticeBox* GemvaneNoticeBox::Show(juce::MessageBoxIconType icon, const juce::String& title,
                                         const juce::String& text, juce::Component* owner,
                                         std::function<void()> closed)
{
    auto* box = new GemvaneNoticeBox(icon, title, text, owner, std::move(closed));
    box->setVisible(true);
    box->startTimer(kLateMs);
    return box;
}

GemvaneNoticeBox::GemvaneNoticeBox(juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text,
                                   juce::Component* owner, std::function<void()> closed)
    : juce::AlertWindow(title, text, icon, nullptr), m_owner(owner), m_closed(std::move(closed))
{
    addButton(TRANS("OK"), 0, juce::KeyPress(juce::KeyPress::escapeKey), juce::KeyPress(juce::KeyPress::returnKey));
    // Laid out as the look lays out its own boxes (LookAndFeel_V4::createAlertWindow).
    setBounds(getBounds().withSizeKeepingCentre(getWidth() + 50, getHeight() + 50));
    for (juce::Component* child : getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*>(child)) button->setBounds(button->getBounds() + juce::Point<int>(25, 40));
    if (m_owner != nullptr) m_owner->addComponentListener(this);
}

GemvaneNoticeBox::~GemvaneNoticeBox()
{
    stopTimer();
    if (m_owner != nullptr) m_owner->removeComponentListener(this);
    if (m_closed) std::exchange(m_closed, nullptr)();
    ReturnFocus(m_returnTo);
    // Again once the window has its focus back from the window system (it
    // would restore what it had itself).
    juce::Component::SafePointer<juce::Component> target = m_returnTo;
    juce::MessageManager::callAsync([target] { ReturnFocus(target); });
}

void GemvaneNoticeBox::ReturnFocus(juce::Component* target)
{
    if (target == nullptr || !target->isShowing() || target->isCurrentlyBlockedByAnotherModalComponent()) return;
    // Only within the window the box was over (another window may have taken it meanwhile).
    juce::Component* focused = juce::Component::getCurrentlyFocusedComponent();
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
    if (focused != nullptr && focused != this && !isParentOf(focused)) m_returnTo = focused;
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
