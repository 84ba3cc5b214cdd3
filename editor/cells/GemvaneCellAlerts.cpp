/*
 * Shows the cells' message boxes while the main window's on-top state is suspended, and resumes it
 * afterwards. The warning returns at once and resumes from a callback, whereas the question blocks
 * in a modal loop and resumes before it returns. Both find the window afresh and run without one.
 */
#include "editor/cells/GemvaneCellAlerts.h"

#include "editor/window/Gemvane_Window.h"

Gemvane_Window* GemvaneFindMainWindow()
{
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
        if (auto* window = dynamic_cast<Gemvane_Window*>(juce::TopLevelWindow::getTopLevelWindow(i))) return window;
    return nullptr;
}

void GemvaneShowCellWarning(const juce::String& title, const juce::String& message)
{
    // A safe pointer, because the window may be closed before the callback runs.
    juce::Component::SafePointer<Gemvane_Window> window(GemvaneFindMainWindow());
    if (window != nullptr) window->SuspendAlwaysOnTop();
    // Handed over to JUCE: the final true below deletes the box when it is dismissed.
    auto* box = new GemvaneCellAlertWindow(title, message);
    box->addButton("OK", 0, juce::KeyPress(juce::KeyPress::returnKey), juce::KeyPress(juce::KeyPress::escapeKey));
    box->enterModalState(true, juce::ModalCallbackFunction::create([window](int) {
                             if (window != nullptr) window->ResumeAlwaysOnTop();
                         }),
                         true);
}

int GemvaneAskCellQuestion(const juce::String& title, const juce::String& message, const juce::String& first,
                           const juce::String& second, const juce::String& third)
{
    juce::Component::SafePointer<Gemvane_Window> window(GemvaneFindMainWindow());
    if (window != nullptr) window->SuspendAlwaysOnTop();
    GemvaneCellAlertWindow box(title, message);
    box.addButton(first, 1, juce::KeyPress(juce::KeyPress::returnKey));
    box.addButton(second, 2);
    box.addButton(third, 0, juce::KeyPress(juce::KeyPress::escapeKey));
    // Messages are still dispatched during this loop, so the window may vanish meanwhile and is
    // tested again afterwards.
    const int answer = box.runModalLoop();
    if (window != nullptr) window->ResumeAlwaysOnTop();
    return answer;
}
