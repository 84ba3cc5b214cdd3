#pragma once
// The script console: a command editor whose text runs in the editor
// window's own script engine (which keeps its globals between runs), and a
// history of what the commands print, their errors, and the output of the
// current document's trigger scripts, drained every 250 ms. While a console
// exists the trigger scripts' output is echoed. Children are laid out from a
// 600 x 600 design, scaled to the console's size. Message thread.
#include <juce_gui_basics/juce_gui_basics.h>

class Gemvane_Window;

class luaConsole : public juce::Component, public juce::Timer, public juce::Button::Listener
{
public:
    static constexpr int kDesignWidth = 600;
    static constexpr int kDesignHeight = 600;
    static constexpr int kDrainMs = 250;
    static constexpr juce::uint32 kDocumentBackground = 0xffcbe5ff;
    static constexpr const char* kName = "Gemvane Scripting";
    static constexpr const char* kHelpPage = "/tools/gemvane/doc/gemvaneUG_scripting_1.html";

    explicit luaConsole(Gemvane_Window* window);
    ~luaConsole() override;

    // Appends at the end of the history (also the engine's output hook while this console runs).
    void AppendToHistory(const juce::String& text);
    static void HistoryHook(void* context, const char* text);
    // What Run does: the command editor's text in the window's engine.
    void RunCommand();

    juce::TextEditor& GetHistory() { return m_history; }
    juce::TextEditor& GetCommandEditor() { return m_command; }
    juce::TextButton& GetRunButton() { return m_run; }
    juce::TextButton& GetClearButton() { return m_clear; }
    juce::TextButton& GetHelpButton() { return m_help; }

    void resized() override;
    void buttonClicked(juce::Button* button) override;
    void timerCallback() override;

private:
    juce::Component::SafePointer<Gemvane_Window> m_window;
    bool m_hookInstalled = false;
    juce::TextEditor m_history;
    juce::Label m_historyLabel;
    juce::TextEditor m_command;
    juce::Label m_commandLabel;
    juce::TextButton m_run;
    juce::TextButton m_clear;
    juce::TextButton m_help;
};

// The multi-line text editors of the console and the script editor: Return
// starts a new line, editable, scroll bars, caret and the standard menu.
void GemvaneSetUpScriptTextEditor(juce::TextEditor& editor, const juce::String& tooltip);
// Their labels: plain font of height 15, left and vertically centred, black on transparent.
void GemvaneSetUpScriptLabel(juce::Label& label, const juce::String& text);
// Appends at the end of a text editor's text.
void GemvaneAppendAtEnd(juce::TextEditor& editor, const juce::String& text);
