#pragma once
// The editor window content the multi-line cell opens until the script and
// pattern editors exist: a multi-line text with OK and Cancel. OK hands the
// text to the cell and closes when the cell takes it; Cancel closes. It
// holds the cell weakly: the table may drop the cell while it is open.
// Message thread.
#include <juce_gui_basics/juce_gui_basics.h>

class ParameterCell_MultiLineTextEditor;

class GemvaneCellTextEditorStandIn : public juce::Component
{
public:
    GemvaneCellTextEditorStandIn(ParameterCell_MultiLineTextEditor* cell, const juce::String& text);

    juce::TextEditor& GetText() { return m_text; }
    juce::TextButton& GetOkButton() { return m_ok; }
    juce::TextButton& GetCancelButton() { return m_cancel; }

    void resized() override;

private:
    void Close();

    juce::Component::SafePointer<ParameterCell_MultiLineTextEditor> m_cell;
    juce::TextEditor m_text;
    juce::TextButton m_ok{"OK"};
    juce::TextButton m_cancel{"Cancel"};
};
