#pragma once
// The window's message boxes with one OK button (a save's "Saved as ...", an
// export's "Done!", a failed load or save). They come after work that held
// the message thread: what the user clicked and typed meanwhile waits in the
// window system's queue, meant for the window under the box. JUCE's own box
// is modal at once, so it took those keys (a value typed into a cell during
// a save was lost and its Return closed the box). This box shows at once but
// takes the keyboard and becomes modal only when the window system reports
// it mapped: X delivers events in order, so by then every key and click made
// before the box appeared has gone where it was aimed. Should that report not
// come (a window system that drops it), the box takes the keyboard a second
// after it was shown. Closed, it gives the keyboard back to what had it.
// Message thread.
#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

class GemvaneNoticeBox : public juce::AlertWindow,
                         private juce::ComponentListener,
                         private juce::KeyListener,
                         private juce::Timer
{
public:
    // Shows the box centred on the screen; `closed` runs when it is dismissed.
    // Until it is modal it goes with `owner` (may be null), without `closed`.
    static GemvaneNoticeBox* Show(juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text,
                                  juce::Component* owner, std::function<void()> closed);

    ~GemvaneNoticeBox() override;

    // After a box of JUCE's own (a question run in its modal loop) closed:
    // the keyboard back to `control`, which had it before the box. Without
    // this the window, given its focus back by the window system, puts it on
    // its first control (the transport's Play button), and a value typed
    // next is lost and its Return plays.
    static void GiveKeyboardBack(juce::Component* control);

    // Whether the box has become modal (it takes the keyboard).
    bool IsTakingKeys() const { return m_taking; }

    // juce::Component
    void visibilityChanged() override;
    void broughtToFront() override;
    // Return or Escape closes the box at once; keys after it go to the
    // control that gets the keyboard back.
    bool keyPressed(const juce::KeyPress& key) override;
    // The same for a key on its button (which has the keyboard).
    bool keyPressed(const juce::KeyPress& key, juce::Component* origin) override;

private:
    GemvaneNoticeBox(juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text,
                     juce::Component* owner, std::function<void()> closed);
    void componentBeingDeleted(juce::Component& component) override;
    void timerCallback() override { TakeKeys(); }
    // Modal from now on, with the keyboard (once it is showing).
    void TakeKeys();

    // Gives the keyboard back to what had it when the box took it (from
    // inside `leaving`, a box closing, too).
    static void ReturnFocus(juce::Component* target, juce::Component* leaving = nullptr);

    juce::Component::SafePointer<juce::Component> m_owner;
    juce::Component::SafePointer<juce::Component> m_returnTo;  // what had the keyboard when the box took it
    std::function<void()> m_closed;
    bool m_taking = false;
    bool m_dismissed = false;  // closed by its key: later keys are the window's
    static constexpr int kLateMs = 1000;
};
