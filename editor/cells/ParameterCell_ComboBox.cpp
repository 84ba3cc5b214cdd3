/*
 * Ties JUCE drop-down boxes to the parameter values of table cells, in both directions. Going out,
 * ShowStored asks the virtual EntryForStored which entry stands for the stored text, selects it or
 * shows the raw text, and keeps the result in m_shown. Coming back, comboBoxChanged compares the
 * box with m_shown, writes a real change through the cell and then calls OnStored for follow-up
 * work. Constructors that build a list fill it first, show the stored value next and start
 * listening last. Item ids only link entries inside one box; what gets stored is the text.
 */
#include "editor/cells/ParameterCell_ComboBox.h"

#include <cstring>
#include <string>

#include "composer/document/GemvaneParameterTable.h"
#include "composer/document/Gemvane_File.h"
#include "composer/document/ZnValueText.h"
#include "editor/document/GemvaneDocumentModel.h"
#include "editor/look/GemvaneLookAndFeel.h"
#include "editor/table/ComponentCell.h"
#include "editor/table/GemvaneTableComponent.h"

namespace gemvane_combo_cell
{
// The plain const char* constructor of juce::String expects ASCII, so names with accents must come
// through here. Null gives an empty string.
juce::String Utf8(const char* text)
{
    return juce::String(juce::CharPointer_UTF8(text != nullptr ? text : ""));
}

const ZnParameterRow* RowOf(Gemvane_File_ParameterInstance* value)
{
    return value != nullptr ? value->GetRow() : nullptr;
}

// 0 stands for "no parameter", so a caller that finds a particular non-zero id also knows that
// value and its parameter are not null.
int32_t IdOf(Gemvane_File_ParameterInstance* value)
{
    return value != nullptr && value->GetParameter() != nullptr ? value->GetParameter()->GetId() : 0;
}

struct ControllerName
{
    int number;
    const char* name;
};

// Sparse and searched by number, so a position in the array means nothing. A chosen entry's whole
// text is stored, so changing a name changes what later choices write; texts stored earlier still
// match, as EntryForStored reads only the leading number.
constexpr ControllerName kControllerNames[] = {
    {0, "Bank Select"},
    {1, "Modulation"},
    {2, "Breath Controller"},
    {4, "Foot Controller"},
    {5, "Portamento Time"},
    {6, "Data Entry MSB"},
    {7, "Volume"},
    {8, "Balance"},
    {10, "Pan"},
    {11, "Expression"},
    {12, "Effect Control 1"},
    {13, "Effect Control 2"},
    {16, "General Purpose Controller 1"},
    {17, "General Purpose Controller 2"},
    {18, "General Purpose Controller 3"},
    {19, "General Purpose Controller 4"},
    {64, "Damper/Hold"},
    {66, "Sostenuto"},
    {67, "Soft"},
    {71, "Harmonic Content"},
    {74, "Brightness"},
    {80, "General Purpose Controller 5"},
    {81, "General Purpose Controller 6"},
    {82, "General Purpose Controller 7"},
    {83, "General Purpose Controller 8"},
    {84, "Portamento"},
    {91, "Reverb"},
    {93, "Chorus"},
    {120, "All Sound Off"},
    {121, "Reset All Controllers"},
    {122, "Local Control On/Off"},
    {123, "All Note Off"},
    {124, "Omni Mode Off"},
    {125, "Omni Mode On"},
    {126, "Poly Mode On/Off"},
    {127, "Poly Mode On"},
};

// Parameter ids. The first two are compared with IdOf to single out the cells that name a voice;
// the third finds the voice-type value on the same voice.
constexpr int32_t kFollowNamedVoice = 41;
constexpr int32_t kRepeatSpecificVoice = 138;
constexpr int32_t kVoiceTypeId = 69;
}  // namespace gemvane_combo_cell

// ---- the shared part

GemvaneParameterComboBox::GemvaneParameterComboBox(ComponentCell& cell)
    : m_cell(&cell), m_value(cell.GetParameterInstance())
{
    // Nothing is shown here: during this constructor a call to EntryForStored would reach the base
    // version, so the derived constructors show the value themselves.
    setName({});
    setWantsKeyboardFocus(true);
}

GemvaneParameterComboBox::~GemvaneParameterComboBox()
{
    removeListener(this);
}

// The passing text of ShowValueText comes before the record's own text. A box without a record
// counts as storing an empty text.
juce::String GemvaneParameterComboBox::StoredText() const
{
    if (m_showing != nullptr) return gemvane_combo_cell::Utf8(m_showing);
    return gemvane_combo_cell::Utf8(m_value != nullptr ? m_value->GetValueText() : "");
}

bool GemvaneParameterComboBox::ShowValueText(const char* text)
{
    // The pointer is borrowed for this one call. ShowStored also puts the passing text's display
    // into m_shown, so comboBoxChanged does not take it for a user's choice; the record is
    // untouched and the next Refresh shows its value again.
    m_showing = text;
    ShowStored();
    m_showing = nullptr;
    return true;
}

// Compares the exact text; if several entries match, the last one wins. 0 can mean "none" because
// JUCE reserves that id for no selection.
int GemvaneParameterComboBox::EntryForStored() const
{
    const juce::String stored = StoredText();
    int found = 0;
    for (int i = 0; i < getNumItems(); ++i)
        if (getItemText(i) == stored) found = getItemId(i);
    return found;
}

void GemvaneParameterComboBox::ShowStored()
{
    const int id = EntryForStored();
    if (id != 0)
        setSelectedId(id, juce::dontSendNotification);
    else
        setText(StoredText(), juce::dontSendNotification);
    // Read back from the box, because an entry's text may differ from the stored one: for a stored
    // "7" this holds "7 - Volume".
    m_shown = getText();
}

void GemvaneParameterComboBox::comboBoxChanged(juce::ComboBox*)
{
    if (m_cell == nullptr || m_value == nullptr) return;
    const juce::String text = getText();
    // What the box shows for the stored text is no choice of the user's.
    if (text == m_shown) return;
    // A fixed-choice box that shows no entry has nothing to store.
    if (!isTextEditable() && getSelectedId() == 0) return;
    // A blank or unreadable typed text is refused: the stored value shows again.
    if (isTextEditable() && !IsReadable(text))
    {
        ShowStored();
        return;
    }
    // Catches the stored spelling typed over its entry: with "98" stored and "098-FX 2
    // (soundtrack)" shown, typing "98" differs from m_shown but changes nothing, so no write is
    // made.
    if (std::strcmp(text.toRawUTF8(), m_value->GetValueText()) == 0) return;
    m_cell->SetValue(text.toRawUTF8());
    // One change can be reported twice, directly when the text box closes and again by JUCE's
    // later message. With m_shown updated, the second report stops at the first comparison.
    m_shown = text;
    OnStored(text);
}

void GemvaneParameterComboBox::MakeTextEditable()
{
    setEditableText(true);
    // Has to follow setEditableText, which switches the box's own keyboard focus off when the text
    // becomes editable.
    setWantsKeyboardFocus(true);
}

// The order matters: table navigation gets the key first, then leftover arrows are swallowed
// before JUCE could step the entries with them. An arrow with Ctrl that navigation did not take
// returns false and so passes on to the parent. Fixed-choice boxes skip all this and keep JUCE's
// own keys.
bool GemvaneParameterComboBox::keyPressed(const juce::KeyPress& key)
{
    if (!isTextEditable()) return juce::ComboBox::keyPressed(key);
    // As in the other cells: up and down move between rows, left and right
    // change nothing (the box steps its entries only in its opened list,
    // from the entry shown), a value's first key starts a new one.
    if (m_cell != nullptr && m_cell->HandleNavigationKey(key)) return true;
    // On the first or last row an arrow has nowhere to go: it still steps no entry.
    if (key.isKeyCode(juce::KeyPress::leftKey) || key.isKeyCode(juce::KeyPress::rightKey) ||
        key.isKeyCode(juce::KeyPress::upKey) || key.isKeyCode(juce::KeyPress::downKey))
        return !key.getModifiers().isCtrlDown();
    // Comes after the arrows, so only other keys can start a value; what it declines, such as
    // Return to open the list, is left to JUCE.
    if (MyLabel::StartTypedValue(*this, key, true)) return true;
    return juce::ComboBox::keyPressed(key);
}

bool GemvaneParameterComboBox::IsReadable(const juce::String& text) const
{
    return text.trim().isNotEmpty();
}

void GemvaneParameterComboBox::TakeTypedValue()
{
    // While the label is being edited, getText still returns the text from before the edit, so the
    // editor is closed first; false means its contents are kept, not discarded. Closing runs
    // callbacks, hence the check that the box still exists before the direct store.
    juce::Component::SafePointer<GemvaneParameterComboBox> alive(this);
    for (juce::Component* child : getChildren())
        if (auto* label = dynamic_cast<juce::Label*>(child))
            if (label->isBeingEdited()) label->hideEditor(false);
    if (alive != nullptr) comboBoxChanged(this);
}

void GemvaneParameterComboBox::Refresh(bool)
{
    ShowStored();
}

// The value is taken anew from the cell so that both always belong together. Entries and shown
// text stay as they were until a Refresh.
void GemvaneParameterComboBox::SetCell(ComponentCell* cell)
{
    m_cell = cell;
    m_value = cell != nullptr ? cell->GetParameterInstance() : nullptr;
}

// A box without a cell reports -1 for both.
void GemvaneParameterComboBox::GetCellPosition(int32_t& column, int32_t& row)
{
    column = m_cell != nullptr ? m_cell->GetColumn() : -1;
    row = m_cell != nullptr ? m_cell->GetRow() : -1;
}

// ---- choices and roots

ParameterCell_ComboBox::ParameterCell_ComboBox(ComponentCell& cell) : GemvaneParameterComboBox(cell)
{
    setEditableText(false);
    Fill();
    StartListening();
}

// The vocabulary code doubles as item id, and codes without a text are left out, so ids may have
// gaps. Without a parameter row the box stays empty.
void ParameterCell_ComboBox::Fill()
{
    clear(juce::dontSendNotification);
    const ZnParameterRow* row = gemvane_combo_cell::RowOf(m_value);
    if (row == nullptr) return;
    for (int32_t code = row->minimum; code <= row->maximum; ++code)
    {
        const char* text = GemvaneChoiceText(code);
        if (text != nullptr && text[0] != 0) addItem(gemvane_combo_cell::Utf8(text), code);
    }
    ShowStored();
}

void ParameterCell_ComboBox::Refresh(bool rebuildChoices)
{
    if (rebuildChoices)
    {
        // Off while the list is rebuilt, so that no change message from the refill can reach
        // comboBoxChanged and be stored.
        removeListener(this);
        Fill();
        addListener(this);
    }
    GemvaneParameterComboBox::Refresh(rebuildChoices);
}

ParameterCell_ComboBox_Roots::ParameterCell_ComboBox_Roots(ComponentCell& cell) : ParameterCell_ComboBox(cell)
{
    MakeTextEditable();
}

bool ParameterCell_ComboBox_Roots::IsReadable(const juce::String& text) const
{
    // Entries are checked first because one need not begin with a note letter.
    for (int i = 0; i < getNumItems(); ++i)
        if (getItemText(i) == text) return true;
    // A root list begins with a note letter.
    const juce::juce_wchar first = juce::CharacterFunctions::toUpperCase(text.trimStart()[0]);
    // Only the first character after leading blanks counts, in either case: " c, e" passes, "H"
    // does not. An empty text yields 0 here and is refused.
    return first >= 'A' && first <= 'G';
}

// ---- patches

ParameterCell_ComboBox_Patch::ParameterCell_ComboBox_Patch(ComponentCell& cell) : GemvaneParameterComboBox(cell)
{
    MakeTextEditable();
    if (const ZnParameterRow* row = gemvane_combo_cell::RowOf(m_value))
        for (int32_t code = row->minimum; code <= row->maximum; ++code)
        {
            const char* text = GemvaneChoiceText(code);
            if (text != nullptr && text[0] != 0) addItem(gemvane_combo_cell::Utf8(text), code);
        }
    ShowStored();
    StartListening();
}

bool ParameterCell_ComboBox_Patch::IsReadable(const juce::String& text) const
{
    // A program or drum number, "D" before a drum's.
    juce::String t = text.trimStart();
    // Drops a single letter: " d36" becomes "36" and passes, while "D 36" leaves a blank in front
    // and is refused. What follows the first digit is not checked, so "13:8" passes.
    if (t.startsWithIgnoreCase("d")) t = t.substring(1);
    return juce::CharacterFunctions::isDigit(t[0]);
}

// Matches by meaning, not spelling: "98" and "098-FX 2 (soundtrack)" both give program 98. The
// drum flag must agree too, or "D36" could select program 36.
int ParameterCell_ComboBox_Patch::EntryForStored() const
{
    if (m_value == nullptr) return 0;
    const std::string stored = StoredText().toStdString();
    int32_t program = 0, msb = 0, lsb = 0;
    bool msbPresent = false, lsbPresent = false, drum = false;
    ParseNoteSpec(stored.c_str(), &program, &msb, &msbPresent, &lsb, &lsbPresent, &drum);
    // A bank part is more than any entry says.
    if (msbPresent || lsbPresent) return 0;
    // The match by number is only a fallback; the loop goes on, since a later entry with exactly
    // the stored text takes precedence.
    int number = 0;
    for (int i = 0; i < getNumItems(); ++i)
    {
        const std::string text = getItemText(i).toStdString();
        if (text == stored) return getItemId(i);
        int32_t itemProgram = 0, itemMsb = 0, itemLsb = 0;
        bool itemMsbPresent = false, itemLsbPresent = false, itemDrum = false;
        ParseNoteSpec(text.c_str(), &itemProgram, &itemMsb, &itemMsbPresent, &itemLsb, &itemLsbPresent, &itemDrum);
        if (itemProgram == program && itemDrum == drum) number = getItemId(i);
    }
    return number;
}

// ---- voice types

ParameterCell_ComboBox_VoiceType::ParameterCell_ComboBox_VoiceType(ComponentCell& cell)
    : GemvaneParameterComboBox(cell)
{
    setEditableText(false);
    if (const ZnParameterRow* row = gemvane_combo_cell::RowOf(m_value))
        for (int32_t code = row->minimum; code <= row->maximum; ++code)
        {
            const char* text = GemvaneChoiceText(code);
            if (text != nullptr && text[0] != 0) addItem(gemvane_combo_cell::Utf8(text), code);
        }
    ShowStored();
    SetColour();
    StartListening();
}

int ParameterCell_ComboBox_VoiceType::EntryForStored() const
{
    // The older spellings mean the same type.
    juce::String text = StoredText();
    // Only the local copy is changed, so the record keeps its older spelling until the user picks
    // another type.
    if (text == "FixedPattern") text = "Fixed Pattern";
    if (text == "RepeatBar") text = "Repeat Bar";
    for (int i = 0; i < getNumItems(); ++i)
        if (getItemText(i) == text) return getItemId(i);
    return 0;
}

// Leaves the colour in buttonColourId, where paint picks it up. It has to run again whenever the
// voice type may have changed, hence the calls from Refresh and OnStored.
void ParameterCell_ComboBox_VoiceType::SetColour()
{
    Gemvane_File_ObjectInstance* voice =
        m_value != nullptr && m_value->GetParameter() != nullptr ? m_value->GetParameter()->GetInstance() : nullptr;
    setColour(juce::ComboBox::buttonColourId, juce::Colour(GetVoiceTypeColour(voice)));
    repaint();
}

// The entries depend only on the parameter's code range, so they are not rebuilt even when asked
// for.
void ParameterCell_ComboBox_VoiceType::Refresh(bool)
{
    ShowStored();
    SetColour();
}

void ParameterCell_ComboBox_VoiceType::paint(juce::Graphics& g)
{
    // The base paints first, so the coloured zone and arrow lie on top of it. In a box 100 by 22
    // the zone spans x 76 to 96 and y 3 to 19, and the arrow runs from (82, 9) down to (86, 13)
    // and up to (90, 9).
    juce::ComboBox::paint(g);
    // The look draws no button colour: the arrow's zone shows the voice type's.
    const int w = getWidth();
    const int h = getHeight();
    const juce::Rectangle<float> zone(static_cast<float>(w - 24), 3.0f, 20.0f, static_cast<float>(h - 6));
    g.setColour(findColour(juce::ComboBox::buttonColourId));
    g.fillRoundedRectangle(zone, 2.0f);
    juce::Path arrow;
    const float cx = zone.getCentreX();
    const float cy = zone.getCentreY();
    arrow.startNewSubPath(cx - 4.0f, cy - 2.0f);
    arrow.lineTo(cx, cy + 2.0f);
    arrow.lineTo(cx + 4.0f, cy - 2.0f);
    g.setColour(juce::Colours::black);
    g.strokePath(arrow, juce::PathStrokeType(2.0f));
}

// ---- names of instances

ParameterCell_ComboBox_ObjInst::ParameterCell_ComboBox_ObjInst(ComponentCell& cell, int32_t objectType)
    : GemvaneParameterComboBox(cell), m_objectType(objectType)
{
    setEditableText(false);
    Fill();
    StartListening();
}

void ParameterCell_ComboBox_ObjInst::Fill()
{
    clear(juce::dontSendNotification);
    if (m_value == nullptr || m_value->GetParameter() == nullptr) return;
    addItem("?", 1);
    Gemvane_File_ObjectInstance* own = m_value->GetParameter()->GetInstance();
    Gemvane_File* document = m_value->GetChangeListenerHolder();
    Gemvane_File_Object* object = document != nullptr ? document->GetObjectOfType(m_objectType) : nullptr;
    const bool leaveOwnOut = gemvane_combo_cell::IdOf(m_value) == gemvane_combo_cell::kFollowNamedVoice;
    // "?" has id 1, so names count from 2, and skipped instances use up no id: with A, the own
    // voice B, and C, the list is "?" 1, A 2, C 3. An id may thus mean another instance after the
    // next Fill; matching goes by name.
    int id = 2;
    if (object != nullptr)
    {
        TKxElementListIterator<Gemvane_File_ObjectInstance> it(object->GetInstances());
        while (Gemvane_File_ObjectInstance* instance = it.Next())
        {
            if (leaveOwnOut && instance == own) continue;
            // The hidden live rules are no user's choice.
            if (std::strcmp(instance->GetName(), kGemvaneLiveRuleName) == 0) continue;
            addItem(gemvane_combo_cell::Utf8(instance->GetName()), id);
            ++id;
        }
    }
    ShowStored();
}

int ParameterCell_ComboBox_ObjInst::EntryForStored() const
{
    // The composer finds rules by name ignoring case, voices by the exact name.
    const bool anyCase = m_objectType != 7;
    const juce::String stored = StoredText();
    int found = 0;
    for (int i = 0; i < getNumItems(); ++i)
    {
        const juce::String item = getItemText(i);
        if (anyCase ? item.equalsIgnoreCase(stored) : item == stored) found = getItemId(i);
    }
    return found;
}

void ParameterCell_ComboBox_ObjInst::Refresh(bool rebuildChoices)
{
    if (rebuildChoices)
    {
        removeListener(this);
        Fill();
        addListener(this);
    }
    GemvaneParameterComboBox::Refresh(rebuildChoices);
}

void ParameterCell_ComboBox_ObjInst::OnStored(const juce::String& text)
{
    const int32_t id = gemvane_combo_cell::IdOf(m_value);
    if (id != gemvane_combo_cell::kFollowNamedVoice && id != gemvane_combo_cell::kRepeatSpecificVoice) return;
    // GetParameter needs no null check here: IdOf returned one of the two ids, which it can only
    // do with a parameter present.
    Gemvane_File_ObjectInstance* voice = m_value->GetParameter()->GetInstance();
    Gemvane_File* document = m_value->GetChangeListenerHolder();
    Gemvane_File_ParameterInstance* type =
        voice != nullptr ? voice->GetParameterInstanceById(gemvane_combo_cell::kVoiceTypeId) : nullptr;
    // Choosing "?" names no voice, so the voice type stays as it is; the model is still notified
    // below.
    if (text != "?" && type != nullptr && document != nullptr)
    {
        document->SetParameterValueWithUndo(
            type, id == gemvane_combo_cell::kFollowNamedVoice ? "Follows" : "Repeat Bar", 1);
        // The row's voice-type box shows the new type.
        if (auto* table = dynamic_cast<GemvaneTableComponent*>(m_cell != nullptr ? m_cell->GetOwner() : nullptr))
            table->RefreshCellForParameterInstance(type);
    }
    if (GemvaneDocumentModel* model = m_cell != nullptr ? m_cell->GetModel() : nullptr) model->NotifyStructureChanged();
}

// ---- MIDI controllers

juce::String ParameterCell_ComboBox_MIDICC::EntryText(int number)
{
    // Numbers missing from the table get the bare number: 7 gives "7 - Volume", 3 gives "3".
    for (const auto& controller : gemvane_combo_cell::kControllerNames)
        if (controller.number == number) return juce::String(number) + " - " + controller.name;
    return juce::String(number);
}

ParameterCell_ComboBox_MIDICC::ParameterCell_ComboBox_MIDICC(ComponentCell& cell) : GemvaneParameterComboBox(cell)
{
    setEditableText(false);
    // Ids are shifted by one because controller 0 may not use JUCE's reserved id 0.
    for (int n = 0; n < 128; ++n) addItem(EntryText(n), n + 1);
    ShowStored();
    StartListening();
}

int ParameterCell_ComboBox_MIDICC::EntryForStored() const
{
    if (m_value == nullptr) return 0;
    const std::string text = StoredText().toStdString();
    const char* stored = text.c_str();
    // Selects the entry of controller 11, written as number plus one like the other ids. The
    // stored "?" remains.
    if (stored[0] == '?') return 11 + 1;
    const char* end = stored;
    const int32_t number = ZnReadInt(stored, &end);
    // An unmoved end means no number was read. "7 - Volume" reads 7 and gives id 8; "200" is out
    // of range and gives 0, so the box shows it as plain text.
    return end != stored && number >= 0 && number <= 127 ? number + 1 : 0;
}
