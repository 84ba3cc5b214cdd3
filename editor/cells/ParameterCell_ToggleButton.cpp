/*
 * A tick box edits a value stored as "Yes" or "No". An ordinary click passes through JUCE's
 * button, which flips the tick and calls buttonClicked to store the matching text. A Ctrl-click on
 * a mute value is taken out of that path in mouseDown, and m_ctrlClick keeps the rest of the
 * gesture from the base until the release. Refresh and ShowValueText move the tick without
 * notification, so they store nothing.
 */
#include "editor/cells/ParameterCell_ToggleButton.h"

#include <cstring>

#include "composer/document/Gemvane_File.h"
#include "editor/document/GemvaneDocumentModel.h"
#include "editor/table/ComponentCell.h"

namespace gemvane_toggle_cell
{
// The match is exact: a null value, an empty text or "yes" all count as No.
bool IsYes(Gemvane_File_ParameterInstance* value)
{
    return value != nullptr && std::strcmp(value->GetValueText(), "Yes") == 0;
}
}  // namespace gemvane_toggle_cell

MyBoxedToggleButton::MyBoxedToggleButton(ComponentCell& cell) : m_cell(&cell), m_value(cell.GetParameterInstance())
{
    setName({});
    setButtonText({});
    setWantsKeyboardFocus(true);
    // The table's ground is light whatever the look's scheme.
    setColour(juce::ToggleButton::tickColourId, juce::Colours::black);
    setColour(juce::ToggleButton::tickDisabledColourId, juce::Colours::grey);
    setColour(juce::ToggleButton::textColourId, juce::Colours::black);
}

void MyBoxedToggleButton::paintButton(juce::Graphics& g, bool highlighted, bool down)
{
    juce::ToggleButton::paintButton(g, highlighted, down);
    g.setColour(juce::Colour(hasKeyboardFocus(true) ? kFocusFrame : kFrame));
    g.drawRect(getLocalBounds(), 1);
}

void MyBoxedToggleButton::mouseDown(const juce::MouseEvent& e)
{
    const bool mute = m_value != nullptr && m_value->GetParameter() != nullptr &&
                      m_value->GetParameter()->GetId() == kMuteId;
    GemvaneDocumentModel* model = m_cell != nullptr ? m_cell->GetModel() : nullptr;
    // The flag is decided once per press. With Ctrl held but another parameter, or no model, the
    // press stays an ordinary click.
    m_ctrlClick = e.mods.isCtrlDown() && mute && model != nullptr;
    if (!m_ctrlClick)
    {
        juce::ToggleButton::mouseDown(e);
        return;
    }
    // This voice keeps its value; the others follow the solo toggle.
    Gemvane_File_ObjectInstance* voice = m_value->GetParameter()->GetInstance();
    // The voice's own state is passed along as it stands, so the call can treat it apart from the
    // others.
    const char* own = gemvane_toggle_cell::IsYes(m_value) ? "Yes" : "No";
    model->SetVoicesMute(voice, own, m_solo ? "Yes" : "No");
    // m_solo starts true, so the first Ctrl-click sends "Yes" for the others, the second "No", the
    // third "Yes" again. The toggle belongs to this button and is not read from the voices'
    // present mute values.
    m_solo = !m_solo;
    model->MarkChanged(nullptr);
}

void MyBoxedToggleButton::mouseDrag(const juce::MouseEvent& e)
{
    // The base did not see the press of a Ctrl-click, so it must not see the drag either, which
    // could show the button as pressed.
    if (!m_ctrlClick) juce::ToggleButton::mouseDrag(e);
}

void MyBoxedToggleButton::mouseUp(const juce::MouseEvent& e)
{
    // The Ctrl-click ends without a toggle.
    if (m_ctrlClick)
        m_ctrlClick = false;
    else
        juce::ToggleButton::mouseUp(e);
}

ParameterCell_ToggleButton_YesNo::ParameterCell_ToggleButton_YesNo(ComponentCell& cell) : MyBoxedToggleButton(cell)
{
    // The tick is set before the listener is added, so building the cell does not store a value.
    setToggleState(gemvane_toggle_cell::IsYes(m_value), juce::dontSendNotification);
    addListener(this);
}

ParameterCell_ToggleButton_YesNo::~ParameterCell_ToggleButton_YesNo()
{
    removeListener(this);
}

void ParameterCell_ToggleButton_YesNo::buttonClicked(juce::Button*)
{
    if (m_cell == nullptr || m_value == nullptr) return;
    // JUCE has already flipped the tick when this is called, so the toggle state is the new value
    // and not the old one.
    const char* text = getToggleState() ? "Yes" : "No";
    if (std::strcmp(text, m_value->GetValueText()) != 0) m_cell->SetValue(text);
}

bool ParameterCell_ToggleButton_YesNo::keyPressed(const juce::KeyPress& key)
{
    // Navigation gets the key before the button can treat it as a click.
    if (m_cell != nullptr && m_cell->HandleNavigationKey(key)) return true;
    return juce::ToggleButton::keyPressed(key);
}

void ParameterCell_ToggleButton_YesNo::Refresh(bool)
{
    setToggleState(gemvane_toggle_cell::IsYes(m_value), juce::dontSendNotification);
}

bool ParameterCell_ToggleButton_YesNo::ShowValueText(const char* text)
{
    setToggleState(std::strcmp(text, "Yes") == 0, juce::dontSendNotification);
    return true;
}

void ParameterCell_ToggleButton_YesNo::SetCell(ComponentCell* cell)
{
    // These are the base class's pointers, which its mouseDown reads as well. With a null cell,
    // clicks no longer store anything; the tick itself changes at the next Refresh.
    m_cell = cell;
    m_value = cell != nullptr ? cell->GetParameterInstance() : nullptr;
}

void ParameterCell_ToggleButton_YesNo::GetCellPosition(int32_t& column, int32_t& row)
{
    column = m_cell != nullptr ? m_cell->GetColumn() : -1;
    row = m_cell != nullptr ? m_cell->GetRow() : -1;
}
