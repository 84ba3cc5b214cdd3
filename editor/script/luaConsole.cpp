/*
 * Runs the typed script in the window's engine and gathers what comes back in one history box.
 * Text reaches that box by two routes: the engine calls HistoryHook with what a command prints,
 * and a timer moves the current document's queued script output across. Both end in
 * AppendToHistory. The hook carries a raw pointer to the console, so the destructor has to take it
 * back.
 */
#include "editor/script/luaConsole.h"

#include "base/KxElementList.h"
#include "base/KxString.h"
#include "composer/document/Gemvane_File.h"
#include "composer/script/KxLuaEngine.h"
#include "editor/panel/Gemvane_FileEditorComponent.h"
#include "editor/window/Gemvane_Window.h"

namespace gemvane_lua_console
{
// In unscaled design units; Place() multiplies them by the console's scale.
struct ChildBounds
{
    int x, y, w, h;
};
constexpr ChildBounds kHistory{8, 432, 582, 160};
constexpr ChildBounds kHistoryLabel{10, 392, 150, 24};
constexpr ChildBounds kCommand{10, 40, 582, 336};
constexpr ChildBounds kCommandLabel{10, 8, 150, 24};
constexpr ChildBounds kRun{138, 8, 150, 24};
constexpr ChildBounds kClear{504, 392, 88, 24};
constexpr ChildBounds kHelp{504, 8, 81, 24};

void Place(juce::Component& child, const ChildBounds& b, double sx, double sy)
{
    child.setBounds(static_cast<int>(b.x * sx), static_cast<int>(b.y * sy), static_cast<int>(b.w * sx),
                    static_cast<int>(b.h * sy));
}
}  // namespace gemvane_lua_console

void GemvaneSetUpScriptTextEditor(juce::TextEditor& editor, const juce::String& tooltip)
{
    editor.setMultiLine(true, true);
    editor.setReturnKeyStartsNewLine(true);
    editor.setReadOnly(false);
    editor.setScrollbarsShown(true);
    editor.setCaretVisible(true);
    editor.setPopupMenuEnabled(true);
    editor.setTooltip(tooltip);
}

void GemvaneSetUpScriptLabel(juce::Label& label, const juce::String& text)
{
    label.setText(text, juce::dontSendNotification);
    label.setFont(juce::Font(15.0f, juce::Font::plain));
    label.setJustificationType(juce::Justification::centredLeft);
    label.setEditable(false, false, false);
    label.setColour(juce::Label::textColourId, juce::Colours::black);
    label.setColour(juce::Label::backgroundColourId, juce::Colours::transparentBlack);
}

void GemvaneAppendAtEnd(juce::TextEditor& editor, const juce::String& text)
{
    // The user may have clicked or selected anywhere in the box. Moving the caret first drops the
    // selection, which the insertion would otherwise replace, and keeps new text from landing in
    // the middle.
    editor.setCaretPosition(editor.getTotalNumChars());
    editor.insertTextAtCaret(text);
}

luaConsole::luaConsole(Gemvane_Window* window)
    : m_window(window), m_run("Run Command!"), m_clear("Clear"), m_help("Help")
{
    GemvaneSetUpScriptTextEditor(m_history, "Your command history, and results, appear here!");
    m_history.setExplicitFocusOrder(3);
    GemvaneSetUpScriptLabel(m_historyLabel, "History and results");
    GemvaneSetUpScriptTextEditor(m_command, "Type your script commands here!");
    m_command.setExplicitFocusOrder(1);
    GemvaneSetUpScriptLabel(m_commandLabel, "Command Editor");
    m_run.setTooltip("Press this button to run the command in the window below!");
    m_run.setExplicitFocusOrder(2);
    m_clear.setTooltip("Press this button to clear the history.");
    m_clear.setExplicitFocusOrder(4);
    m_help.setTooltip("Display the Gemvane Scripting help!");
    m_help.setExplicitFocusOrder(2);
    for (juce::Component* child : std::initializer_list<juce::Component*>{
             &m_history, &m_historyLabel, &m_command, &m_commandLabel, &m_run, &m_clear, &m_help})
        addAndMakeVisible(child);
    m_run.addListener(this);
    m_clear.addListener(this);
    m_help.addListener(this);
    // The component starts at zero size, so this triggers resized(), which lays the children out
    // at scale 1.
    setSize(kDesignWidth, kDesignHeight);
    SetScriptEchoEnabled(true);
    startTimer(kDrainMs);
}

luaConsole::~luaConsole()
{
    SetScriptEchoEnabled(false);
    stopTimer();
    // The hook's context is this object, so leaving it set would let later output call into a
    // destroyed console. A console that never ran a command has set no hook, and m_window reads
    // null once the window is gone.
    if (m_hookInstalled && m_window != nullptr) m_window->GetScriptEngine().SetOutputHook(nullptr, nullptr);
}

void luaConsole::resized()
{
    using namespace gemvane_lua_console;
    double sx = 1.0, sy = 1.0;
    // If either dimension is zero, both factors stay 1 instead of collapsing the children to
    // nothing.
    if (getWidth() != 0 && getHeight() != 0)
    {
        sx = getWidth() / static_cast<double>(kDesignWidth);
        sy = getHeight() / static_cast<double>(kDesignHeight);
    }
    Place(m_history, kHistory, sx, sy);
    Place(m_historyLabel, kHistoryLabel, sx, sy);
    Place(m_command, kCommand, sx, sy);
    Place(m_commandLabel, kCommandLabel, sx, sy);
    Place(m_run, kRun, sx, sy);
    Place(m_clear, kClear, sx, sy);
    Place(m_help, kHelp, sx, sy);
}

void luaConsole::AppendToHistory(const juce::String& text)
{
    GemvaneAppendAtEnd(m_history, text);
}

void luaConsole::HistoryHook(void* context, const char* text)
{
    static_cast<luaConsole*>(context)->AppendToHistory(juce::String(juce::CharPointer_UTF8(text)));
}

void luaConsole::RunCommand()
{
    if (m_window == nullptr) return;
    KxLuaEngine& engine = m_window->GetScriptEngine();
    // Set on every run, and before RunText, so that what the command prints while running reaches
    // this console.
    engine.SetOutputHook(&luaConsole::HistoryHook, this);
    m_hookInstalled = true;
    // This copy keeps the UTF-8 bytes alive for the whole run, whatever happens to the editor's
    // text meanwhile.
    const juce::String command = m_command.getText();
    engine.RunText(command.toRawUTF8());
}

void luaConsole::buttonClicked(juce::Button* button)
{
    if (button == &m_run)
        RunCommand();
    else if (button == &m_clear)
        m_history.setText({}, false);
    else if (button == &m_help && m_window != nullptr)
        m_window->OpenWebPage(kHelpPage);
}

void luaConsole::timerCallback()
{
    // Output of a document whose panel is not current is left alone here until that panel becomes
    // current.
    Gemvane_FileEditorComponent* panel = m_window != nullptr ? m_window->GetCurrentPanel() : nullptr;
    Gemvane_File* document = panel != nullptr ? panel->GetGemvaneFile() : nullptr;
    if (document == nullptr) return;
    // One step under the list's lock; the history is written outside it.
    TKxElementList<KxString> taken;
    document->GetScriptOutput().MoveAllTo(taken);
    taken.Rewind();
    while (KxString* line = taken.Next()) AppendToHistory(juce::String(juce::CharPointer_UTF8(line->GetText())));
}
