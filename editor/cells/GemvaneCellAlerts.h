#pragma once
// The alerts of the cells, each shown with the main window's always-on-top
// state suspended so it never hides behind the window. The one place the
// cells run a modal loop (the pattern question needs its answer at once).
// Message thread.
#include <juce_gui_basics/juce_gui_basics.h>

class Gemvane_Window;

// The editor's main window (the first one open), or null.
Gemvane_Window* GemvaneFindMainWindow();

// A JUCE alert box that keeps its message readable (JUCE's own keeps it private).
class GemvaneCellAlertWindow : public juce::AlertWindow
{
public:
    GemvaneCellAlertWindow(const juce::String& title, const juce::String& message)
        : juce::AlertWindow(title, message, juce::MessageBoxIconType::WarningIcon), m_message(message)
    {
    }
    const juce::String& GetMessage() const { return m_message; }

private:
    juce::String m_message;
};

// A warning box with the default button "OK"; returns at once.
void GemvaneShowCellWarning(const juce::String& title, const juce::String& message);

// A warning box with three buttons, waited for: 1 for the first button
// (Return), 2 for the second, 0 for the third or Escape or closing.
int GemvaneAskCellQuestion(const juce::String& title, const juce::String& message, const juce::String& first,
                           const juce::String& second, const juce::String& third);
