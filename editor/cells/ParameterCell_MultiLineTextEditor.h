#pragma once
// The cell of a note, pattern or script parameter: a button showing the
// value on one line; a click (or Return) opens the value in a modal editor
// window, which hands the edited text back through ApplyEditedText. An
// unparsable pattern is never stored as typed, and a script left as its
// default template is stored as no script. Message thread.
#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/table/ComponentCell.h"
#include "editor/table/Component_MapsToComponentCell.h"

class ParameterCell_MultiLineTextEditor : public juce::Button, public Component_MapsToComponentCell
{
public:
    static constexpr int kPatternKind = 19;
    static constexpr int kScriptKind = 20;
    static constexpr juce::uint32 kDialogBackground = 0xff99ccff;

    explicit ParameterCell_MultiLineTextEditor(ComponentCell* cell);

    // Stores an edited text: true when it was stored as typed or unchanged,
    // false when it was refused ("edit": nothing stored) or replaced by the
    // default or the stored text. Editors close only on true.
    bool ApplyEditedText(const juce::String& text);
    // The editor window's title for this cell's parameter.
    juce::String GetEditorTitle() const;
    // The text an editor opens with: the value, or a script's template when it is empty.
    juce::String GetOpeningText() const;

    // Component_MapsToComponentCell
    juce::Component* GetComponent() override { return this; }
    // Shows the stored text again (after an undo, a redo or a change made
    // outside the table).
    void Refresh(bool) override;
    // Shows a text the render read from the value while the document plays
    // (a script set it); this thread does not read the value meanwhile.
    void ShowText(const juce::String& text);
    bool ShowValueText(const char* text) override;
    void SetCell(ComponentCell* cell) override;
    Gemvane_File_ParameterInstance* GetParameterInstance() override { return m_value; }
    void GetCellPosition(int32_t& column, int32_t& row) override;

    // juce::Button
    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;
    void clicked() override;
    bool keyPressed(const juce::KeyPress& key) override;

private:
    juce::String StoredText() const;
    int Kind() const;

    ComponentCell* m_cell;
    Gemvane_File_ParameterInstance* m_value;
};
