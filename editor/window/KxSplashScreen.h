#pragma once
// A splash component shown over a parent's whole area: a background picture
// stretched over it, closed by a mouse press, a key, or its timer once a
// minimum time has passed (checked every 200 ms). It deletes itself when
// closed and tells its listener from its destructor; JUCE deletes one still
// open at shutdown. Message thread.
#include <cstdint>

#include <juce_gui_basics/juce_gui_basics.h>

class IKxSplashScreenListener;

class KxSplashScreen : public juce::Component, public juce::Timer, public juce::DeletedAtShutdown
{
public:
    static constexpr int kTimerMs = 200;
    // The millisecond clock the minimum time is measured on; tests install their own.
    using Clock = int64_t (*)();
    static void SetClock(Clock clock);
    static int64_t Now();

    KxSplashScreen(juce::Component* parent, IKxSplashScreenListener* listener);
    // Tells the listener, when one is set.
    ~KxSplashScreen() override;

    // Names it, puts it in front in the parent, sized and centred there,
    // and starts the timer that closes it after minimumMs.
    void Show(const juce::Image& background, const juce::String& title, int width, int height, int minimumMs);
    // The splash goes without telling anyone (its owner is going).
    void ForgetListener() { m_listener = nullptr; }
    // Removes it from its parent and deletes it.
    void Close();
    int64_t GetEarliestCloseTime() const { return m_earliestClose; }

    void paint(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent&) override;
    bool keyPressed(const juce::KeyPress&) override;
    void timerCallback() override;

private:
    juce::Image m_background;
    int64_t m_earliestClose = 0;
    juce::Component* m_parent;
    IKxSplashScreenListener* m_listener;
};
