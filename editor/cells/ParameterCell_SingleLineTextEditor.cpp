/*
 * A one-line text box edits one stored text value. The value reaches the box through StoredText,
 * and goes back through Commit, which Return, Escape, focus loss and a paste lead to. Refresh and
 * ShowValueText change what is shown without storing it. The cell pointer may be null: the box
 * then reads as empty, stores nothing and reports position -1, -1.
 */
#include "editor/cells/ParameterCell_SingleLineTextEditor.h"

#include <string>

#include "base/KxMemory.h"
#include "composer/document/Gemvane_File.h"
#include "editor/cells/GemvaneCellText.h"
#include "platform/KxClipboard.h"

ParameterCell_SingleLineTextEditor::ParameterCell_SingleLineTextEditor(ComponentCell* cell)
    : juce::TextEditor("ParameterText"), m_cell(cell), m_value(cell != nullptr ? cell->GetParameterInstance() : nullptr)
{
    setMultiLine(false);
    setText(StoredText(), true);
    setCaretPosition(0);
    addListener(this);
}

ParameterCell_SingleLineTextEditor::~ParameterCell_SingleLineTextEditor()
{
    removeListener(this);
}

juce::String ParameterCell_SingleLineTextEditor::StoredText() const
{
    KxString text;
    if (m_cell != nullptr) m_cell->GetText(text);
    return juce::String(juce::CharPointer_UTF8(text.GetText()));
}

void ParameterCell_SingleLineTextEditor::Refresh(bool)
{
    setText(StoredText(), false);
}

bool ParameterCell_SingleLineTextEditor::ShowValueText(const char* text)
{
    setText(juce::String(juce::CharPointer_UTF8(text)), false);
    return true;
}

void ParameterCell_SingleLineTextEditor::SetCell(ComponentCell* cell)
{
    // Both pointers change together, because Commit asks the cell while GetParameterInstance hands
    // out m_value. The text on show stays as it was until Refresh.
    m_cell = cell;
    m_value = cell != nullptr ? cell->GetParameterInstance() : nullptr;
}

void ParameterCell_SingleLineTextEditor::GetCellPosition(int32_t& column, int32_t& row)
{
    column = m_cell != nullptr ? m_cell->GetColumn() : -1;
    row = m_cell != nullptr ? m_cell->GetRow() : -1;
}

void ParameterCell_SingleLineTextEditor::Commit()
{
    if (m_cell == nullptr || m_cell->GetParameterInstance() == nullptr) return;
    const juce::String text = getText();
    // Leaving a cell that was merely visited ends here, without a SetValue call.
    if (text == StoredText()) return;
    m_cell->SetValue(text.toRawUTF8());
}

bool ParameterCell_SingleLineTextEditor::keyPressed(const juce::KeyPress& key)
{
    // Returning false lets JUCE offer the key to the parent components, so Ctrl shortcuts do not
    // end up in the text box.
    if (key.getModifiers().isCtrlDown()) return false;
    if (m_cell != nullptr && m_cell->HandleNavigationKey(key)) return true;
    return juce::TextEditor::keyPressed(key);
}

void ParameterCell_SingleLineTextEditor::addPopupMenuItems(juce::PopupMenu& menu, const juce::MouseEvent*)
{
    // What is stored as the menu opens: the menu taking the focus stores the
    // typed text too, and that may be handled before or after the choice.
    m_storedAtMenu = StoredText();
    // The base method is not called, so JUCE's usual cut, copy and paste entries do not appear.
    menu.addItem(kCopyTextItem, "Copy text");
    menu.addItem(kPasteTextItem, "Paste text");
}

void ParameterCell_SingleLineTextEditor::performPopupMenuAction(int id)
{
    if (id == kCopyTextItem)
    {
        // The stored value, not the text being typed.
        KxSetClipboardText(m_storedAtMenu.toRawUTF8());
        return;
    }
    if (id != kPasteTextItem) return;
    int32_t size = 0;
    char* pasted = KxGetClipboardText(&size);
    if (pasted == nullptr) return;
    // One line, no longer than a value the document takes.
    const std::string line = GemvaneCellOneLine(pasted, size > 0 ? static_cast<size_t>(size) : 0, INT32_MAX,
                                                kGemvaneMaxValueTextBytes);
    // The line has its own copy of the characters, so the clipboard buffer can be freed before the
    // text is shown.
    KxFree(pasted);
    setText(juce::String(juce::CharPointer_UTF8(line.c_str())), true);
    Commit();
}
