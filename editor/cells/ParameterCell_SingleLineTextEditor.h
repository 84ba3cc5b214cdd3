#pragma once
// The cell of a text parameter: a one-line editor over the value's text. The
// typed text is stored on Return, Escape and focus loss (an undo step); its
// menu copies the stored text and pastes a text as one line. Message thread.
#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/table/ComponentCell.h"
#include "editor/table/Component_MapsToComponentCell.h"

class ParameterCell_SingleLineTextEditor : public juce::TextEditor,
                                           public juce::TextEditor::Listener,
                                           public Component_MapsToComponentCell
{
public:
    static constexpr int kCopyTextItem = 998;
    static constexpr int kPasteTextItem = 999;

    explicit ParameterCell_SingleLineTextEditor(ComponentCell* cell);
    ~ParameterCell_SingleLineTextEditor() override;

    // Stores the editor's text when it differs from the stored text.
    void Commit();

    // Component_MapsToComponentCell
    juce::Component* GetComponent() override { return this; }
    void Refresh(bool rebuildChoices) override;
    bool ShowValueText(const char* text) override;
    void SetCell(ComponentCell* cell) override;
    Gemvane_File_ParameterInstance* GetParameterInstance() override { return m_value; }
    void GetCellPosition(int32_t& column, int32_t& row) override;
    void TakeTypedValue() override { Commit(); }

    // juce::TextEditor
    bool keyPressed(const juce::KeyPress& key) override;
    void addPopupMenuItems(juce::PopupMenu& menu, const juce::MouseEvent* event) override;
    void performPopupMenuAction(int id) override;

    // juce::TextEditor::Listener
    void textEditorReturnKeyPressed(juce::TextEditor&) override { Commit(); }
    void textEditorEscapeKeyPressed(juce::TextEditor&) override { Commit(); }
    void textEditorFocusLost(juce::TextEditor&) override { Commit(); }

private:
    juce::String StoredText() const;

    ComponentCell* m_cell;
    Gemvane_File_ParameterInstance* m_value;
    juce::String m_storedAtMenu;  // the stored text when the popup menu opened
};
