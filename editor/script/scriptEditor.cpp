/*
 * Edits one script, tries it out and hands it back to its table cell. The constructor keeps the
 * cell's opening text in m_opening, and buttonClicked then leads each button to its action. A test
 * sends the typed text through a temporary engine, whose output returns through ResultsHook to the
 * results box without calling the cell. OK and Cancel both go through the cell's ApplyEditedText
 * and then CloseDialog, but only OK heeds a refusal.
 */
#include "editor/script/scriptEditor.h"

#include <memory>

#include "composer/script/KxLuaEngine.h"
#include "editor/cells/GemvaneCellAlerts.h"
#include "editor/cells/GemvaneScriptTemplates.h"
#include "editor/cells/ParameterCell_MultiLineTextEditor.h"
#include "editor/script/GemvaneWindowScriptApi.h"
#include "editor/script/luaConsole.h"
#include "editor/window/Gemvane_Window.h"

scriptEditor::scriptEditor(ParameterCell_MultiLineTextEditor* cell) : m_cell(cell)
{
    // The stored script, or the parameter's skeleton when there is none.
    m_opening = cell != nullptr ? cell->GetOpeningText() : juce::String();

    GemvaneSetUpScriptTextEditor(m_results, "Your command history, and results, appear here!");
    // Keyboard focus goes from the script (1) to Test and Help (2), the results (3), the buttons
    // sharing 4 and then Cancel (5). JUCE orders equal numbers by position, top to bottom and then
    // left to right.
    m_results.setExplicitFocusOrder(3);
    GemvaneSetUpScriptLabel(m_resultsLabel, "Test results");
    GemvaneSetUpScriptTextEditor(m_script, "Type your script commands here!");
    m_script.setExplicitFocusOrder(1);
    m_script.setText(m_opening, false);
    m_test.setTooltip("Press this button to test the command in the window below!");
    m_test.setExplicitFocusOrder(2);
    m_clearResults.setTooltip("Press this button to clear the history.");
    m_clearResults.setExplicitFocusOrder(4);
    m_ok.setExplicitFocusOrder(4);
    m_cancel.setExplicitFocusOrder(5);
    m_default.setTooltip("Press this to automatically create some default trigger scripts!");
    m_default.setExplicitFocusOrder(4);
    m_clearScript.setExplicitFocusOrder(4);
    m_help.setTooltip("Display the Gemvane Scripting help!");
    m_help.setExplicitFocusOrder(2);
    addAndMakeVisible(m_results);
    addAndMakeVisible(m_resultsLabel);
    addAndMakeVisible(m_script);
    for (juce::TextButton* button : {&m_test, &m_clearResults, &m_ok, &m_cancel, &m_default, &m_clearScript, &m_help})
    {
        addAndMakeVisible(button);
        button->addListener(this);
    }
    setSize(kWidth, kHeight);
}

scriptEditor::~scriptEditor() = default;

juce::String scriptEditor::GetDefaultTemplate(const Gemvane_File_ParameterInstance* value)
{
    return juce::String(juce::CharPointer_UTF8(GemvaneScriptDefaultTemplate(value)));
}

void scriptEditor::resized()
{
    m_results.setBounds(9, 432, 582, 159);
    m_resultsLabel.setBounds(9, 391, 150, 24);
    m_script.setBounds(9, 40, 582, 336);
    m_test.setBounds(16, 8, 81, 24);
    m_clearResults.setBounds(503, 391, 88, 24);
    m_ok.setBounds(406, 7, 88, 24);
    m_cancel.setBounds(502, 7, 88, 24);
    m_default.setBounds(306, 8, 88, 24);
    m_clearScript.setBounds(210, 8, 88, 24);
    m_help.setBounds(112, 8, 81, 24);
}

void scriptEditor::AppendToResults(const juce::String& text)
{
    GemvaneAppendAtEnd(m_results, text);
}

// The context must be the scriptEditor given to SetOutputHook, as the cast is unchecked.
void scriptEditor::ResultsHook(void* context, const char* text)
{
    static_cast<scriptEditor*>(context)->AppendToResults(juce::String(juce::CharPointer_UTF8(text)));
}

void scriptEditor::RunTest(const juce::String& text)
{
    // A fresh sandboxed engine: nothing of one test reaches the next or a document.
    auto engine = std::make_unique<KxLuaEngine>();
    AppendToResults("Start test...\n");
    KxLuaWindowApi::RegisterWindowApi(*engine, GemvaneFindMainWindow());
    // The hook holds a bare pointer to this editor, so the engine must not outlive this call.
    engine->SetOutputHook(&scriptEditor::ResultsHook, this);
    engine->RunText(text.toRawUTF8());
    // The window functions are taken off while the engine still exists, hence before the reset.
    KxLuaWindowApi::UnregisterWindowApi(*engine);
    engine.reset();
    AppendToResults("Test complete.\n");
}

// Climbs to the enclosing dialog window and ends its modal state. Nothing happens without such a
// dialog, or while another modal component is in front of it.
void scriptEditor::CloseDialog()
{
    juce::Component* dialog = getParentComponent();
    while (dialog != nullptr && dynamic_cast<juce::DialogWindow*>(dialog) == nullptr) dialog = dialog->getParentComponent();
    if (dialog != nullptr && dialog == juce::Component::getCurrentlyModalComponent()) dialog->exitModalState(1);
}

void scriptEditor::buttonClicked(juce::Button* button)
{
    if (button == &m_test)
        RunTest(m_script.getText());
    else if (button == &m_clearResults)
        m_results.setText({}, false);
    else if (button == &m_ok)
    {
        // A refused text leaves the dialog open with the typing intact. If the table has dropped
        // the cell, there is nowhere to store the text and the dialog just closes.
        if (m_cell == nullptr || m_cell->ApplyEditedText(m_script.getText())) CloseDialog();
    }
    else if (button == &m_cancel)
    {
        // Cancel hands back the text the editor opened with and closes whatever the cell answers.
        if (m_cell != nullptr) m_cell->ApplyEditedText(m_opening);
        CloseDialog();
    }
    else if (button == &m_default)
        m_script.setText(GetDefaultTemplate(m_cell != nullptr ? m_cell->GetParameterInstance() : nullptr), false);
    else if (button == &m_clearScript)
        m_script.setText({}, false);
    else if (button == &m_help)
    {
        if (Gemvane_Window* window = GemvaneFindMainWindow()) window->OpenWebPage(luaConsole::kHelpPage);
    }
}
