#include "editor/cells/ParameterCell_ComboBox.h"

#include <cstring>

#include "base/KxStr.h"
#include "composer/document/GemvaneParameterTable.h"
#include "composer/document/Gemvane_File.h"
#include "editor/document/GemvaneDocumentModel.h"
#include "editor/table/ComponentCell.h"
#include "editor/table/GemvaneTableComponent.h"

namespace gemvane_combo_cell
{
juce::String Utf8(const char* text)
{
    return juce::String(juce::CharPointer_UTF8(text != nullptr ? text : ""));
}

const ZnParameterRow* RowOf(Gemvane_File_ParameterInstance* value)
{
    return value != nullptr ? value->GetRow() : nullptr;
}

int32_t IdOf(Gemvane_File_ParameterInstance* value)
{
    return value != nullptr && value->GetParameter() != nullptr ? value->GetParameter()->GetId() : 0;
}

struct ControllerName
{
    int number;
    const char* name;
};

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

constexpr int32_t kFollowNamedVoice = 41;
constexpr int32_t kRepeatSpecificVoice = 138;
constexpr int32_t kVoiceTypeId = 69;
}  // namespace gemvane_combo_cell

// ---- the shared part

GemvaneParameterComboBox::GemvaneParameterComboBox(ComponentCell& cell)
    : m_cell(&cell), m_value(cell.GetParameterInstance())
{
    setName({});
    setWantsKeyboardFocus(true);
}

GemvaneParameterComboBox::~GemvaneParameterComboBox()
{
    removeListener(this);
}

juce::String GemvaneParameterComboBox::StoredText() const
{
    return gemvane_combo_cell::Utf8(m_value != nullptr ? m_value->GetValueText() : "");
}

void GemvaneParameterComboBox::comboBoxChanged(juce::ComboBox*)
{
    if (m_cell == nullptr || m_value == nullptr) return;
    const juce::String text = getText();
    // A fixed-choice box that shows no entry has nothing to store.
    if (!isTextEditable() && getSelectedId() == 0) return;
    if (std::strcmp(text.toRawUTF8(), m_value->GetValueText()) == 0) return;
    m_cell->SetValue(text.toRawUTF8());
    OnStored(text);
}

void GemvaneParameterComboBox::TakeTypedValue()
{
    juce::Component::SafePointer<GemvaneParameterComboBox> alive(this);
    for (juce::Component* child : getChildren())
        if (auto* label = dynamic_cast<juce::Label*>(child))
            if (label->isBeingEdited()) label->hideEditor(false);
    if (alive != nullptr) comboBoxChanged(this);
}

void GemvaneParameterComboBox::Refresh(bool)
{
    setText(StoredText(), juce::sendNotification);
}

void GemvaneParameterComboBox::SetCell(ComponentCell* cell)
{
    m_cell = cell;
    m_value = cell != nullptr ? cell->GetParameterInstance() : nullptr;
}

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

void ParameterCell_ComboBox::Fill()
{
    clear(juce::dontSendNotification);
    const ZnParameterRow* row = gemvane_combo_cell::RowOf(m_value);
    if (row == nullptr) return;
    const std::string stored = m_value->GetValueText();
    int selected = row->minimum;
    for (int32_t code = row->minimum; code <= row->maximum; ++code)
    {
        const char* text = GemvaneChoiceText(code);
        if (text == nullptr || text[0] == 0) continue;
        addItem(gemvane_combo_cell::Utf8(text), code);
        if (stored == text) selected = code;
    }
    setSelectedId(selected, juce::sendNotification);
}

void ParameterCell_ComboBox::Refresh(bool rebuildChoices)
{
    if (rebuildChoices)
    {
        removeListener(this);
        Fill();
        addListener(this);
    }
    GemvaneParameterComboBox::Refresh(rebuildChoices);
}

ParameterCell_ComboBox_Roots::ParameterCell_ComboBox_Roots(ComponentCell& cell) : ParameterCell_ComboBox(cell)
{
    setEditableText(true);
}

// ---- patches

ParameterCell_ComboBox_Patch::ParameterCell_ComboBox_Patch(ComponentCell& cell) : GemvaneParameterComboBox(cell)
{
    setEditableText(true);
    const ZnParameterRow* row = gemvane_combo_cell::RowOf(m_value);
    if (row != nullptr)
    {
        const std::string stored = m_value->GetValueText();
        int32_t program = 0, msb = 0, lsb = 0;
        bool msbPresent = false, lsbPresent = false, drum = false;
        ParseNoteSpec(stored.c_str(), &program, &msb, &msbPresent, &lsb, &lsbPresent, &drum);
        const bool bankPart = msbPresent || lsbPresent;
        int exact = 0;
        int number = 0;
        for (int32_t code = row->minimum; code <= row->maximum; ++code)
        {
            const char* text = GemvaneChoiceText(code);
            if (text == nullptr || text[0] == 0) continue;
            addItem(gemvane_combo_cell::Utf8(text), code);
            if (exact != 0 || bankPart) continue;
            if (stored == text)
            {
                exact = code;
                continue;
            }
            int32_t itemProgram = 0, itemMsb = 0, itemLsb = 0;
            bool itemMsbPresent = false, itemLsbPresent = false, itemDrum = false;
            ParseNoteSpec(text, &itemProgram, &itemMsb, &itemMsbPresent, &itemLsb, &itemLsbPresent, &itemDrum);
            if (itemProgram == program && itemDrum == drum) number = code;
        }
        if (exact != 0)
            setSelectedId(exact, juce::sendNotification);
        else if (number != 0)
            setSelectedId(number, juce::sendNotification);
        else
            setText(gemvane_combo_cell::Utf8(stored.c_str()), juce::dontSendNotification);
    }
    StartListening();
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

void ParameterCell_ComboBox_VoiceType::ShowStored()
{
    juce::String text = StoredText();
    if (text == "FixedPattern") text = "Fixed Pattern";
    if (text == "RepeatBar") text = "Repeat Bar";
    setText(text, juce::sendNotification);
}

void ParameterCell_ComboBox_VoiceType::SetColour()
{
    Gemvane_File_ObjectInstance* voice =
        m_value != nullptr && m_value->GetParameter() != nullptr ? m_value->GetParameter()->GetInstance() : nullptr;
    setColour(juce::ComboBox::buttonColourId, juce::Colour(GetVoiceTypeColour(voice)));
    repaint();
}

void ParameterCell_ComboBox_VoiceType::Refresh(bool)
{
    ShowStored();
    SetColour();
}

void ParameterCell_ComboBox_VoiceType::paint(juce::Graphics& g)
{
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
    const juce::String stored = StoredText();
    const bool leaveOwnOut = gemvane_combo_cell::IdOf(m_value) == gemvane_combo_cell::kFollowNamedVoice;
    int selected = 1;
    int id = 2;
    if (object != nullptr)
    {
        TKxElementListIterator<Gemvane_File_ObjectInstance> it(object->GetInstances());
        while (Gemvane_File_ObjectInstance* instance = it.Next())
        {
            if (leaveOwnOut && instance == own) continue;
            // The hidden live rules are no user's choice.
            if (std::strcmp(instance->GetName(), kGemvaneLiveRuleName) == 0) continue;
            const juce::String name = gemvane_combo_cell::Utf8(instance->GetName());
            addItem(name, id);
            if (name.equalsIgnoreCase(stored)) selected = id;
            ++id;
        }
    }
    setSelectedId(selected, juce::sendNotification);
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
    Gemvane_File_ObjectInstance* voice = m_value->GetParameter()->GetInstance();
    Gemvane_File* document = m_value->GetChangeListenerHolder();
    Gemvane_File_ParameterInstance* type =
        voice != nullptr ? voice->GetParameterInstanceById(gemvane_combo_cell::kVoiceTypeId) : nullptr;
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
    for (const auto& controller : gemvane_combo_cell::kControllerNames)
        if (controller.number == number) return juce::String(number) + " - " + controller.name;
    return juce::String(number);
}

ParameterCell_ComboBox_MIDICC::ParameterCell_ComboBox_MIDICC(ComponentCell& cell) : GemvaneParameterComboBox(cell)
{
    setEditableText(false);
    for (int n = 0; n < 128; ++n) addItem(EntryText(n), n + 1);
    if (m_value != nullptr)
    {
        const char* stored = m_value->GetValueText();
        int32_t number = stored[0] == '?' ? 11 : KxAtoL(stored);
        if (number < 0) number = 0;
        if (number > 127) number = 127;
        setSelectedId(number + 1, juce::sendNotification);
    }
    StartListening();
}
