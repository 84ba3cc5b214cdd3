#pragma once
// The choice cells of the parameter table: choices, roots (typed too),
// patches (typed too), voice types, names of instances and MIDI controllers.
// Each shows the stored value text and writes a text the user chose or typed
// back (one undo step). Showing never stores: a stored text that stands for
// an entry shows that entry ("7" as "7 - Volume"), any other text (a root
// list, "13:8") shows as it is, and both stay stored as they were. Message
// thread.
#include <cstdint>

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/look/GemvaneLookAndFeel.h"
#include "editor/table/Component_MapsToComponentCell.h"

class Gemvane_File_ParameterInstance;

// What every choice cell shares: its record, the write-back and the contract.
class GemvaneParameterComboBox : public juce::ComboBox,
                                 public juce::ComboBox::Listener,
                                 public Component_MapsToComponentCell,
                                 public IGemvaneTextBoxClosedListener
{
public:
    explicit GemvaneParameterComboBox(ComponentCell& cell);
    ~GemvaneParameterComboBox() override;

    // The write-back: the box text, when it differs from the stored text and
    // from what the box shows for it.
    void comboBoxChanged(juce::ComboBox*) override;

    juce::Component* GetComponent() override { return this; }
    // Shows the stored text again.
    void Refresh(bool rebuildChoices) override;
    void SetCell(ComponentCell* cell) override;
    Gemvane_File_ParameterInstance* GetParameterInstance() override { return m_value; }
    void GetCellPosition(int32_t& column, int32_t& row) override;
    // The text typed into an editable box, or a choice JUCE has not reported
    // yet, is stored now.
    void TakeTypedValue() override;

    // An editable box: up and down move between rows, left and right do
    // nothing, a value's first character starts a new value in its text.
    bool keyPressed(const juce::KeyPress& key) override;
    // The text typed is stored now (JUCE tells of it through a message).
    void OnTextBoxClosed() override { comboBoxChanged(this); }
    bool ShowValueText(const char* text) override;

protected:
    // Makes the text editable; the box itself keeps the keyboard between
    // edits (JUCE would leave it to nobody once the text editor closes).
    void MakeTextEditable();
    // Called once the constructor of the cell's class has filled the box.
    void StartListening() { addListener(this); }
    // The stored text, or the text being shown by ShowValueText.
    juce::String StoredText() const;
    // The id of the entry that stands for the stored text, 0 for none.
    virtual int EntryForStored() const;
    // Shows the stored text (its entry, else the text itself) without a
    // change message.
    void ShowStored();
    // After a store by the write-back.
    virtual void OnStored(const juce::String&) {}
    // Whether a text typed into an editable box is a value (not blank).
    virtual bool IsReadable(const juce::String& text) const;

    ComponentCell* m_cell;
    Gemvane_File_ParameterInstance* m_value;

private:
    juce::String m_shown;  // what the box shows for the stored text
    const char* m_showing = nullptr;  // during ShowValueText
};

// The vocabulary texts of the parameter's code range, the stored one selected.
class ParameterCell_ComboBox : public GemvaneParameterComboBox
{
public:
    explicit ParameterCell_ComboBox(ComponentCell& cell);
    void Refresh(bool rebuildChoices) override;

protected:
    void Fill();
};

// The root texts, and any root list typed in.
class ParameterCell_ComboBox_Roots : public ParameterCell_ComboBox
{
public:
    explicit ParameterCell_ComboBox_Roots(ComponentCell& cell);

protected:
    // An entry, or a text that begins with a note letter.
    bool IsReadable(const juce::String& text) const override;
};

// The General MIDI programs and drums; a stored number selects its entry
// ("98" shows as "098-FX 2 (soundtrack)", "D36" "D036-Kick Drum 1"); a text
// with a bank part stays as typed.
class ParameterCell_ComboBox_Patch : public GemvaneParameterComboBox
{
public:
    explicit ParameterCell_ComboBox_Patch(ComponentCell& cell);

protected:
    int EntryForStored() const override;
    // A program or drum number begins the text.
    bool IsReadable(const juce::String& text) const override;
};

// The voice types, the older spellings shown in their new form, the arrow
// button in the row's voice-type colour.
class ParameterCell_ComboBox_VoiceType : public GemvaneParameterComboBox
{
public:
    explicit ParameterCell_ComboBox_VoiceType(ComponentCell& cell);
    void Refresh(bool rebuildChoices) override;
    void paint(juce::Graphics& g) override;

protected:
    int EntryForStored() const override;
    void OnStored(const juce::String&) override { SetColour(); }

private:
    void SetColour();
};

// "?" and the names of the instances of one object type; "Follow Named
// Voice" leaves out its own voice. Choosing a voice to follow or to repeat
// sets the row's "Voice Type".
class ParameterCell_ComboBox_ObjInst : public GemvaneParameterComboBox
{
public:
    ParameterCell_ComboBox_ObjInst(ComponentCell& cell, int32_t objectType);
    void Refresh(bool rebuildChoices) override;
    int32_t GetObjectType() const { return m_objectType; }

protected:
    int EntryForStored() const override;
    void OnStored(const juce::String& text) override;

private:
    void Fill();
    int32_t m_objectType;
};

// The 128 MIDI controller numbers, with the names of the common ones.
class ParameterCell_ComboBox_MIDICC : public GemvaneParameterComboBox
{
public:
    explicit ParameterCell_ComboBox_MIDICC(ComponentCell& cell);
    // The entry text of a controller number 0 to 127 ("7 - Volume", "3").
    static juce::String EntryText(int number);

protected:
    // The number the composer reads: "?" as 11, else the leading number
    // when it lies in 0 to 127 (any other text has no entry).
    int EntryForStored() const override;
};
