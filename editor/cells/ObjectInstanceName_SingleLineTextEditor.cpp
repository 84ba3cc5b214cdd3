#include "editor/cells/ObjectInstanceName_SingleLineTextEditor.h"

#include <cstring>
#include <string>
#include <utility>

#include "base/KxMemory.h"
#include "composer/document/Gemvane_File.h"
#include "editor/look/GemvaneLookAndFeel.h"
#include "composer/runtime/NoteEventFeedback.h"
#include "editor/GemvaneEditorLimits.h"
#include "editor/cells/GemvaneCellAlerts.h"
#include "editor/cells/GemvaneCellText.h"
#include "editor/document/IGemvaneTableBase.h"
#include "platform/KxClipboard.h"

namespace gemvane_name_cell
{
constexpr int32_t kFileType = 1;
constexpr int32_t kPieceType = 6;
constexpr int32_t kVoiceType = 7;

juce::String FromUtf8(const char* text)
{
    return juce::String(juce::CharPointer_UTF8(text != nullptr ? text : ""));
}

// Typed text stays one line and within the name bounds.
class NameInputFilter : public juce::TextEditor::InputFilter
{
public:
    juce::String filterNewText(juce::TextEditor& editor, const juce::String& input) override
    {
        const juce::String text = editor.getText();
        const juce::Range<int> selected = editor.getHighlightedRegion();
        const juce::String kept = text.substring(0, selected.getStart()) + text.substring(selected.getEnd());
        const int32_t roomChars = kGemvaneNameCellMaxChars - kept.length();
        const int64_t roomBytes = static_cast<int64_t>(kGemvaneMaxNameLength) - static_cast<int64_t>(kept.getNumBytesAsUTF8());
        if (roomChars <= 0 || roomBytes <= 0) return {};
        const std::string utf8 = input.toStdString();
        return FromUtf8(GemvaneCellOneLine(utf8.data(), utf8.size(), roomChars, static_cast<size_t>(roomBytes)).c_str());
    }
};
}  // namespace gemvane_name_cell

ObjectInstanceName_SingleLineTextEditor::ObjectInstanceName_SingleLineTextEditor(ComponentCell* cell,
                                                                                 IGemvaneTableBase* table, int column,
                                                                                 int row,
                                                                                 Gemvane_File_ObjectInstance* instance)
    : juce::TextEditor("ObjectInstanceName"),
      m_cell(cell),
      m_table(table),
      m_column(column),
      m_row(row),
      m_instance(instance),
      m_nameCell(table != nullptr ? table->GetDocumentModel() : nullptr, instance)
{
    setMultiLine(false);
    setColour(juce::TextEditor::backgroundColourId, juce::Colour(kBackground));
    // Set before the text goes in: the program's look writes editors' text in white.
    setColour(juce::TextEditor::textColourId, juce::Colours::black);
    setInputFilter(new gemvane_name_cell::NameInputFilter(), true);
    const int32_t type = instance != nullptr ? instance->GetType() : 0;
    if (type == gemvane_name_cell::kFileType || type == gemvane_name_cell::kPieceType) setReadOnly(true);
    if (type == gemvane_name_cell::kVoiceType) setColour(juce::TextEditor::outlineColourId, juce::Colour(kVoiceOutline));
    m_nameCell.GetName(m_committed);
    setText(gemvane_name_cell::FromUtf8(m_committed.GetText()), true);
    setCaretPosition(0);
    addListener(this);
}

ObjectInstanceName_SingleLineTextEditor::~ObjectInstanceName_SingleLineTextEditor()
{
    removeListener(this);
}

void ObjectInstanceName_SingleLineTextEditor::GetCellPosition(int32_t& column, int32_t& row)
{
    column = m_cell != nullptr ? m_cell->GetColumn() : m_column;
    row = m_cell != nullptr ? m_cell->GetRow() : m_row;
}

void ObjectInstanceName_SingleLineTextEditor::Commit()
{
    const std::string text = getText().toStdString();
    if (std::strcmp(text.c_str(), m_committed.GetText()) == 0) return;
    if (ValidateInstanceName(m_instance, text.c_str(), true))
    {
        // The document may still refuse (a name over its byte bound): then the old name shows again.
        if (m_nameCell.Rename(text.c_str()))
        {
            if (m_table != nullptr) m_table->RefreshReferenceCells();
            m_committed.Assign(text.c_str());
            return;
        }
    }
    setText(gemvane_name_cell::FromUtf8(m_committed.GetText()), true);
}

bool ObjectInstanceName_SingleLineTextEditor::keyPressed(const juce::KeyPress& key)
{
    // Ctrl keys are the panel's and the window's shortcuts (Ctrl+C copies the
    // instance), but for Ctrl+Z and Ctrl+Y while a name is being typed: they
    // step the typing, as in the other cells' boxes, and are taken even with
    // nothing to step (the document's undo or redo rebuilt the table and the
    // name typed went).
    if (key.getModifiers().isCtrlDown())
    {
        if (!IsTyping() || !IsUndoKey(key)) return false;
        juce::TextEditor::keyPressed(key);
        return true;
    }
    const bool confirmed = std::exchange(m_confirmed, false);
    if (key == juce::KeyPress(juce::KeyPress::returnKey))
    {
        // Now, not through JUCE's posted message: keys queued behind the
        // Return begin the next name. The whole name selected, a name typed
        // next replaces it, as in the other cells.
        Commit();
        selectAll();
        m_confirmed = true;
        return true;
    }
    if (confirmed && key == juce::KeyPress(juce::KeyPress::spaceKey))
    {
        // Space begins no name: it goes on to the window (it plays).
        m_confirmed = true;
        return false;
    }
    // The name shown again since the Return (the table's refresh after a
    // rename sets its text) lost the selection: a name's first character
    // after a Return replaces the whole name, whatever came between.
    if (confirmed && MyLabel::CanStartValue(key, true)) selectAll();
    if (key.getKeyCode() == juce::KeyPress::upKey) return m_table != nullptr && m_table->MoveRow(-1);
    if (key.getKeyCode() == juce::KeyPress::downKey) return m_table != nullptr && m_table->MoveRow(+1);
    return juce::TextEditor::keyPressed(key);
}

bool ObjectInstanceName_SingleLineTextEditor::IsTyping()
{
    return !isReadOnly() && std::strcmp(getText().toRawUTF8(), m_committed.GetText()) != 0;
}

bool ObjectInstanceName_SingleLineTextEditor::IsUndoKey(const juce::KeyPress& key)
{
    const juce::ModifierKeys ctrl = juce::ModifierKeys::ctrlModifier;
    const juce::ModifierKeys ctrlShift = ctrl.withFlags(juce::ModifierKeys::shiftModifier);
    return key == juce::KeyPress('z', ctrl, 0) || key == juce::KeyPress('y', ctrl, 0) ||
           key == juce::KeyPress('z', ctrlShift, 0);
}

void ObjectInstanceName_SingleLineTextEditor::addPopupMenuItems(juce::PopupMenu& menu, const juce::MouseEvent*)
{
    menu.addItem(kCopyNameItem, "Copy name");
    // A read-only name (File, Piece) takes no paste.
    menu.addItem(kPasteNameItem, "Paste name", !isReadOnly());
}

void ObjectInstanceName_SingleLineTextEditor::performPopupMenuAction(int id)
{
    if (id == kCopyNameItem)
    {
        KxSetClipboardText(getText().toRawUTF8());
        return;
    }
    if (id != kPasteNameItem || isReadOnly()) return;
    int32_t size = 0;
    char* pasted = KxGetClipboardText(&size);
    if (pasted == nullptr) return;
    const std::string line = GemvaneCellOneLine(pasted, size > 0 ? static_cast<size_t>(size) : 0,
                                                kGemvaneNameCellMaxChars, static_cast<size_t>(kGemvaneMaxNameLength));
    KxFree(pasted);
    setText(gemvane_name_cell::FromUtf8(line.c_str()), true);
    Commit();
}

void ObjectInstanceName_SingleLineTextEditor::OnNoteFeedback(const NoteEventFeedback* feedback)
{
    const bool highlight = feedback != nullptr && feedback->sounding != 0;
    if (feedback != nullptr && highlight == m_highlight) return;
    m_highlight = highlight;
    const juce::uint32 colour = highlight ? GetVoiceTypeCodeColour(feedback->voiceType) : kBackground;
    setColour(juce::TextEditor::backgroundColourId, juce::Colour(colour));
    repaint();
}

bool ValidateInstanceName(Gemvane_File_ObjectInstance* instance, const char* name, bool showAlerts)
{
    const char* message = nullptr;
    if (name == nullptr || name[0] == 0)
        message = "You must supply a valid name!";
    else if (std::strcmp(name, "?") == 0)
        message = "The value ? is not allowed for a name!";
    else if (instance != nullptr && instance->GetObject() != nullptr && !instance->GetObject()->IsInstanceNameFree(name))
        message = "The value you supply must be unique!";
    if (message == nullptr) return true;
    if (showAlerts) GemvaneShowCellWarning("Invalid name!", message);
    return false;
}

bool RenameInstanceIfValid(Gemvane_File_ObjectInstance* instance, const char* name)
{
    if (instance == nullptr || name == nullptr) return false;
    if (std::strcmp(name, instance->GetName()) == 0) return true;
    if (!ValidateInstanceName(instance, name, false)) return false;
    Gemvane_File* document = instance->GetDocument();
    return document != nullptr && document->RenameObjectInstance(instance, name);
}
