/*
 * Lets the user edit a cell's text in a dialog and hands it back through ApplyEditedText on OK.
 */
#include "editor/cells/GemvaneCellTextEditorStandIn.h"

#include "editor/cells/ParameterCell_MultiLineTextEditor.h"

GemvaneCellTextEditorStandIn::GemvaneCellTextEditorStandIn(ParameterCell_MultiLineTextEditor* cell,
                                                           const juce::String& text)
    : m_cell(cell)
{
    m_text.setMultiLine(true, true);
    m_text.setReturnKeyStartsNewLine(true);
    m_text.setScrollbarsShown(true);
    m_text.setText(text, false);
    addAndMakeVisible(m_text);
    addAndMakeVisible(m_ok);
    addAndMakeVisible(m_cancel);
    m_ok.onClick = [this] {
        // A refused text keeps the dialog open for correction; if the cell is gone, OK just
        // closes.
        if (m_cell == nullptr || m_cell->ApplyEditedText(m_text.getText())) Close();
    };
    m_cancel.onClick = [this] { Close(); };
    setSize(600, 400);
}

void GemvaneCellTextEditorStandIn::resized()
{
    // At 600 by 400 the text ends at y 360 and the buttons start at 368, leaving the same 8-pixel
    // gap as the margins.
    m_text.setBounds(8, 8, getWidth() - 16, getHeight() - 48);
    m_ok.setBounds(getWidth() - 192, getHeight() - 32, 88, 24);
    m_cancel.setBounds(getWidth() - 96, getHeight() - 32, 88, 24);
}

void GemvaneCellTextEditorStandIn::Close()
{
    if (auto* dialog = findParentComponentOfClass<juce::DialogWindow>()) dialog->exitModalState(1);
}
