#pragma once
#include <juce_gui_basics/juce_gui_basics.h>

class KxContext;
class KxGuiAdaptor_Juce;
class KxHostSurface_Juce;
class KxWidget_AppAdaptor;

// The JUCE component that hosts one widget tree: it makes the GUI adaptor and
// the host surface when started, turns JUCE input into queued events, runs
// the surface's pump every 20 ms and after every input callback, and paints
// the tree. Once half a second passed with nothing to do the pump sleeps
// until the next timed event is due (at most a second): a queued event or a
// repaint request wakes it at once. Before it is started (or when the application could not attach)
// it paints a light blue placeholder with a centred "!" and ignores input.
// JUCE message thread only; other threads post through the surface.
class Kx2dComponent_Juce : public juce::Component,
                           private juce::Timer,
                           private juce::AsyncUpdater,
                           private juce::FocusChangeListener
{
public:
    static constexpr int kPumpIntervalMs = 20;
    // After this many pumps in a row that ran nothing and asked no repaint,
    // the pump sleeps until the next timed event, at most the idle interval,
    // until something happens again (an input callback, an event or a
    // repaint request).
    static constexpr int kPumpsBeforeIdle = 25;
    static constexpr int kIdlePumpIntervalMs = 1000;
    static constexpr uint32_t kPlaceholderArgb = 0xFFD4EDF7;

    // Records itself as the current instance and wants the keyboard focus.
    explicit Kx2dComponent_Juce(KxContext* context);
    // Clears the current instance, closes the surface (queued events are
    // dropped), stops the pump, tears the tree down and releases the
    // surface, the adaptor and its reference to the application adaptor.
    ~Kx2dComponent_Juce() override;

    // The component constructed last, or null once one has been destroyed.
    static Kx2dComponent_Juce* GetInstance();

    // Makes the adaptor and the surface and attaches the application adaptor
    // (holding a reference of its own) at the component's size; a failed
    // attach leaves no application adaptor. Then takes the keyboard focus,
    // repaints and starts the pump. True. The pump takes the focus again
    // until the component held it once on the screen, and whenever its
    // focused window holds the focus itself or gave it to nobody (a window
    // manager focuses the top-level window): keys work before any click.
    virtual bool Start(KxWidget_AppAdaptor* application);
    // The surface, null before Start.
    virtual KxHostSurface_Juce* GetSurface() const { return m_surface; }
    KxGuiAdaptor_Juce* GetGuiAdaptor() const { return m_adaptor; }
    KxWidget_AppAdaptor* GetApplication() const { return m_application; }
    KxContext* GetContext() const { return m_context; }

    // One pump step: the surface's events; then, with an application, an exit
    // request closes the surface and asks the running JUCE application (if
    // any: a plug-in has none) to quit, else a pending repaint is passed on.
    void Pump();

    void paint(juce::Graphics& g) override;
    void resized() override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseMove(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    // Posts the key and answers whether it counts as consumed (not with ctrl or alt).
    bool keyPressed(const juce::KeyPress& key) override;

private:
    void timerCallback() override;
    // An event was queued or a repaint asked for while the pump slept.
    void handleAsyncUpdate() override;
    // How long a pump at rest may sleep: until the next timed event is due.
    int IdleIntervalMs() const;
    // Pumps; answers whether anything ran or asked to be painted.
    bool PumpStep();
    // Takes the keyboard focus where the window has none for us; answers
    // whether it still waits to hold it the first time.
    bool TakeFocusWhenShown();
    void globalFocusChanged(juce::Component* focused) override;
    void PostMouse(int callback, const juce::MouseEvent& e, float wheelDeltaY);

    KxGuiAdaptor_Juce* m_adaptor = nullptr;
    KxHostSurface_Juce* m_surface = nullptr;
    juce::String m_placeholder;
    int m_quietPumps = 0;  // pumps in a row that ran nothing
    bool m_focusTaken = false;  // held the keyboard focus once while shown
    KxContext* m_context;
    KxWidget_AppAdaptor* m_application = nullptr;
};
