#pragma once
// The editor of one trigger script, opened by the script's table cell in a
// modal dialog: the script with its parameter's default skeleton, a test run
// of its top level in a fresh sandboxed engine bound to the editor window
// (results below), and OK and Cancel, which hand a text back to the cell.
// Holds the cell weakly: the table may drop it while the dialog is open.
// Message thread.
#include <juce_gui_basics/juce_gui_basics.h>

class Gemvane_File_ParameterInstance;
class ParameterCell_MultiLineTextEditor;

class scriptEditor : public juce::Component, public juce::Button::Listener
{
public:
    static constexpr int kWidth = 600;
    static constexpr int kHeight = 600;

    explicit scriptEditor(ParameterCell_MultiLineTextEditor* cell);
    ~scriptEditor() override;

    // The default trigger function of the value's parameter; "" for others.
    static juce::String GetDefaultTemplate(const Gemvane_File_ParameterInstance* value);
    void AppendToResults(const juce::String& text);
    static void ResultsHook(void* context, const char* text);
    // Runs the text's top level in a new engine, between "Start test..." and "Test complete.".
    void RunTest(const juce::String& text);

    juce::TextEditor& GetScript() { return m_script; }
    juce::TextEditor& GetResults() { return m_results; }
    juce::TextButton& GetTestButton() { return m_test; }
    juce::TextButton& GetOkButton() { return m_ok; }
    juce::TextButton& GetCancelButton() { return m_cancel; }
    juce::TextButton& GetDefaultButton() { return m_default; }
    juce::TextButton& GetClearScriptButton() { return m_clearScript; }
    juce::TextButton& GetClearResultsButton() { return m_clearResults; }
    juce::TextButton& GetHelpButton() { return m_help; }
    const juce::String& GetOpeningText() const { return m_opening; }

    void resized() override;
    void buttonClicked(juce::Button* button) override;

private:
    void CloseDialog();

    juce::Component::SafePointer<ParameterCell_MultiLineTextEditor> m_cell;
    juce::String m_opening;
    juce::TextEditor m_results;
    juce::Label m_resultsLabel;
    juce::TextEditor m_script;
    juce::TextButton m_test{"Test!"};
    juce::TextButton m_clearResults{"Clear"};
    juce::TextButton m_ok{"OK"};
    juce::TextButton m_cancel{"Cancel"};
    juce::TextButton m_default{"Default"};
    juce::TextButton m_clearScript{"Clear"};
    juce::TextButton m_help{"Help"};
};
