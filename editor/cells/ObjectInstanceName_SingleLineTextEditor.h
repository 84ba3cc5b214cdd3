#pragma once
// The "Name" cell of the parameter table: a one-line editor over the row's
// instance name. A typed name is applied on Return (which selects it: a name
// typed next replaces it, space then goes to the window), Escape and focus loss
// after ValidateInstanceName (an invalid one is refused with its alert and
// the old name comes back); its menu copies and pastes the name; a sounding
// note of the row's voice paints it in the voice-type colour. Also the name
// checks the window script API uses. Message thread.
#include <juce_gui_basics/juce_gui_basics.h>

#include "base/KxString.h"
#include "editor/document/GemvaneDocumentModel.h"
#include "editor/table/ComponentCell.h"
#include "editor/table/Component_MapsToComponentCell.h"

class Gemvane_File_ObjectInstance;
class IGemvaneTableBase;

class ObjectInstanceName_SingleLineTextEditor : public juce::TextEditor,
                                                public juce::TextEditor::Listener,
                                                public NoteFeedback_Cell_Listener,
                                                public Component_MapsToComponentCell
{
public:
    static constexpr juce::uint32 kBackground = 0xffffffff;
    static constexpr juce::uint32 kVoiceOutline = 0xffd3d3d3;
    static constexpr int kCopyNameItem = 998;
    static constexpr int kPasteNameItem = 999;

    // The record and table may not be null; File and Piece names are read-only.
    ObjectInstanceName_SingleLineTextEditor(ComponentCell* cell, IGemvaneTableBase* table, int column, int row,
                                            Gemvane_File_ObjectInstance* instance);
    ~ObjectInstanceName_SingleLineTextEditor() override;

    // Applies the typed name when it differs from the committed one and is
    // valid; otherwise shows the committed name again.
    void Commit();
    const KxString& GetCommittedName() const { return m_committed; }
    bool IsHighlighted() const { return m_highlight; }

    // NoteFeedback_Cell_Listener
    void OnNoteFeedback(const NoteEventFeedback* feedback) override;

    // Component_MapsToComponentCell
    juce::Component* GetComponent() override { return this; }
    void Refresh(bool) override {}
    void SetCell(ComponentCell* cell) override { m_cell = cell; }
    Gemvane_File_ParameterInstance* GetParameterInstance() override { return nullptr; }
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
    // Text typed and not yet confirmed (the box shows other than the name).
    bool IsTyping();
    static bool IsUndoKey(const juce::KeyPress& key);
    ComponentCell* m_cell;
    IGemvaneTableBase* m_table;
    int m_column;
    int m_row;
    Gemvane_File_ObjectInstance* m_instance;
    bool m_highlight = false;
    bool m_confirmed = false;  // the last key was the Return that applied the name (or space after it)
    ObjectNameCell m_nameCell;
    KxString m_committed;
};

// Whether the name may name the instance: not empty, not "?", and (with an
// instance) no instance of its object has exactly this name. With alerts a
// refused name shows why, in a box titled "Invalid name!".
bool ValidateInstanceName(Gemvane_File_ObjectInstance* instance, const char* name, bool showAlerts);

// Renames without alerts or table refreshes: true for the current name, else
// the document's answer for a valid name, else false.
bool RenameInstanceIfValid(Gemvane_File_ObjectInstance* instance, const char* name);
