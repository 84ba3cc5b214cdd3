#pragma once
// WindowScript: the --script steps of the window tools (the mixer window, the
// gadget gallery), run in order on the JUCE message thread once the tool's
// window is up. Real input goes to the window as X events through xdotool;
// a check then decides on what the program did: the wait steps poll its state
// every 50 ms, for at most 10 s plus the time the program's threads stood
// waiting for a core meanwhile (a busy machine stretches the bound, up to a
// minute), and fail the script when it does not come. State lines go to
// stdout.
//
// Steps every tool knows (blanks in texts written "_"):
//   wait:MS          the next step MS later
//   xkey:NAME        a real X key press into the window (xdotool's key names)
//   xtype:TEXT       real X typing of TEXT into the window
//   xclick:X,Y       a real X click at the window's point X,Y
//   xdown:X,Y  xup   a real X press at the window's point X,Y and its release
//   xgadget:NAME     a real X click at the centre of the top dialog's gadget NAME
//   xgadgetdown:NAME,PX,PY  a real X press at PX %, PY % of the gadget's width
//                    and height; xgadgetmove:NAME,PX,PY the pointer moved there
//                    (a drag while pressed); both go on once the window has
//                    handled the pointer there
//   loggadget:NAME   prints "gadget NAME x=X y=Y w=W h=H" (window pixels)
//   logtext:NAME     prints "text NAME=TEXT": what the top dialog's gadget NAME shows
//   logtop           prints "top NAME" and what the tool adds for that dialog
//   waitdialog:NAME  the steps go on once the top dialog has that name (the
//                    tool's home name: no dialog over its home widget)
//   waittext:NAME:TEXT  ... once the top dialog's gadget NAME shows TEXT
//                    (nothing for empty; "!TEXT": some other text)
//   awaitfocus:NAME  ... once the keyboard focus is on the top dialog's gadget
//                    NAME; then prints "focus NAME"
//   snapshot:FILE    a PNG of the window's component in the working folder
//   handoff:NAME     NAME.png as snapshot does, then "handoff NAME" on stdout;
//                    the steps go on once a check outside (which reads the
//                    screen and sends input meanwhile) made the file NAME.done
//   quit
// A tool adds its own steps (RunToolStep) and what logtop prints.
#include <cstdint>
#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

class Kx2dComponent_Juce;
class KxGadget;
class KxWidget;
class VosContext;

class WindowScript
{
public:
    // tool: the name error lines begin with; homeName: the name waitdialog
    // and logtop give the tool's home widget (SetWindow).
    WindowScript(const char* tool, const char* homeName);
    virtual ~WindowScript();

    // Runs the steps from first on, delayMs from now.
    void StartScript(const juce::StringArray& steps, int first, int delayMs);
    bool HasSteps() const { return !m_steps.isEmpty(); }

    // "a,b[,c]" into numbers; false unless count values were read.
    static bool ReadNumbers(const std::string& text, int count, int* out);
    // Runs xdotool with the arguments (no shell); true when it ended with 0.
    static bool RunXdotool(std::vector<std::string> args);
    // "_" read as a blank.
    static std::string Blanks(std::string text);

protected:
    // The tool's window, its sound context (the dialog stack) and its widget
    // under every dialog, set once they are up; all outlive the script.
    void SetWindow(Kx2dComponent_Juce* component, VosContext* sound, KxWidget* home);

    // A step of the tool's own; false when unknown or failed. delay: how
    // long to wait before the next step (a wait step polls with Poll).
    virtual bool RunToolStep(const std::string& name, const std::string& value, int* delay) = 0;
    // Adds to the "top NAME" line of logtop (" key=value" pairs).
    virtual void LogTopDetails(KxWidget*) {}
    // After the last step (a tool may write its --snapshot and quit).
    virtual void ScriptFinished() {}

    // The step holds when done; else it runs again in 50 ms, failing once it
    // has not held for the wait bound (input sent before it may still be queued).
    // limitMs: the wait's own bound in place of the default one.
    bool Poll(bool done, int* delay, int limitMs = 0);
    // Ends the program with code after a line on stderr.
    void Fail(int code, const std::string& message);
    // A real X click at the window's point; the script goes on 100 ms later.
    bool RealClick(int32_t x, int32_t y, int* delay);
    bool WriteSnapshot(const std::string& name);
    KxWidget* TopDialog() const;
    // The top dialog's name, or the home name when none is over the home.
    std::string TopName() const;
    // The top dialog's gadget of that name, shown, or null.
    KxGadget* TopGadget(const std::string& name) const;
    // The name of the gadget with the keyboard focus ("" for none).
    std::string FocusName() const;
    // True on a wait step's first look (no poll of it has run yet).
    bool IsFirstPoll() const { return m_pollStart == 0; }
    // A wait for many steps of progress (frames painted, say) that saw one:
    // its bound starts again, so only a stall fails it, not a slow machine.
    void PollProgressed();

private:
    void RunNextStep();
    bool RunStep(const std::string& step, int* delay);
    bool GadgetShows(const std::string& request) const;
    // The window's point at PX %, PY % of the gadget NAME; false without it.
    bool GadgetPoint(const std::string& value, juce::Point<int>* at) const;

    // The last pointer event the window handled: screen point, button down.
    // Heard on the window itself, not through the desktop: the desktop also
    // tells its listeners of a move it polled from the server's pointer, before
    // the window has read the event (a drag not yet seen by the gadget).
    struct PointerSeen : juce::MouseListener
    {
        juce::Point<int> at{-1, -1};
        bool down = false;
        void Take(const juce::MouseEvent& e) { at = e.getScreenPosition(); down = e.mods.isLeftButtonDown(); }
        void mouseMove(const juce::MouseEvent& e) override { Take(e); }
        void mouseDrag(const juce::MouseEvent& e) override { Take(e); }
        void mouseDown(const juce::MouseEvent& e) override { Take(e); }
        void mouseUp(const juce::MouseEvent& e) override { Take(e); }
    };

    std::string m_tool;
    std::string m_homeName;
    PointerSeen m_pointer;
    juce::Component::SafePointer<juce::Component> m_pointerHeardOn;
    Kx2dComponent_Juce* m_component = nullptr;
    VosContext* m_sound = nullptr;
    KxWidget* m_home = nullptr;
    juce::StringArray m_steps;
    int m_next = 0;
    bool m_quit = false;
    uint32_t m_pollStart = 0;  // when the polling step began, 0 none
    uint64_t m_pollWaitStart = 0;  // the process's run-queue wait then, ms
};
