/*
 * A number stored as text is shown and edited as a slider, with increment buttons or a knob
 * depending on the span of its range. StoredNumber parses the document's text into the slider, and
 * sliderValueChanged writes the slider's value back as an integer text. The display factor touches
 * only the value box: getTextFromValue divides by it and getValueFromText multiplies by it, so the
 * two must stay inverse. Updates coming from the document set the slider without notification,
 * otherwise they would be stored again as edits.
 */
#include "editor/cells/ParameterCell_Slider.h"

#include <cmath>
#include <cstring>
#include <iomanip>
#include <locale>
#include <sstream>
#include <string>

#include "base/KxMidiNoteName.h"
#include "base/KxStr.h"
#include "composer/document/Gemvane_File.h"
#include "editor/table/ComponentCell.h"

void MyBoxedSlider::paintOverChildren(juce::Graphics& g)
{
    g.setColour(juce::Colour(hasKeyboardFocus(true) ? kFocusFrame : kFrame));
    g.drawRect(getLocalBounds(), 1);
}

// A factor of zero or less becomes 1, since getTextFromValue divides by it.
ParameterCell_Slider::ParameterCell_Slider(ComponentCell& cell, double displayFactor)
    : m_displayFactor(displayFactor > 0 ? displayFactor : 1), m_cell(&cell), m_value(cell.GetParameterInstance())
{
    const ZnParameterRow* row = m_value != nullptr ? m_value->GetRow() : nullptr;
    const double minimum = row != nullptr ? row->minimum : 0;
    // A missing row or an empty range still gets a span of 1: a row of 5 to 5 gives a slider of 5
    // to 6.
    const double maximum = row != nullptr && row->maximum > row->minimum ? row->maximum : minimum + 1;
    setRange(minimum, maximum, 1);
    if (maximum - minimum <= kSpanForButtons)
    {
        setSliderStyle(juce::Slider::IncDecButtons);
    }
    else
    {
        setSliderStyle(juce::Slider::Rotary);
        // A skew of 0.5 gives the low values more of the travel: on 0 to 1000, half the travel
        // stands at 250. A range of -500 to 500 has the sum 0 and gets 0 at its middle instead.
        if (minimum + maximum > 1)
            setSkewFactor(0.5);
        else if (minimum < 0 && maximum > 0)  // the middle of the travel at 0; a range without 0 stays linear
            setSkewFactorFromMidPoint(0);
    }
    // The table's ground is light whatever the look's scheme: dark text on white.
    setColour(juce::Slider::textBoxTextColourId, juce::Colours::black);
    setColour(juce::Slider::textBoxBackgroundColourId, juce::Colours::white);
    setColour(juce::Slider::textBoxOutlineColourId, juce::Colour(kFrame));
    SetTextBoxWidth(kTextBoxWidth);
    setWantsKeyboardFocus(true);
    // The value is set before the listener is added and without notification, so making a cell
    // stores nothing.
    setValue(StoredNumber(), juce::dontSendNotification);
    addListener(this);
}

ParameterCell_Slider::~ParameterCell_Slider()
{
    removeListener(this);
}

void ParameterCell_Slider::SetTextBoxWidth(int width)
{
    setTextBoxStyle(juce::Slider::TextBoxRight, false, width, getTextBoxHeight());
}

double ParameterCell_Slider::ReadNumber(const juce::String& text)
{
    const double value = KxAtoF(text.toRawUTF8());
    // Infinity and NaN become 0, because sliderValueChanged casts the slider's value to int.
    return std::isfinite(value) ? value : 0;
}

double ParameterCell_Slider::StoredNumber() const
{
    return m_value != nullptr ? ReadNumber(juce::String(juce::CharPointer_UTF8(m_value->GetValueText()))) : 0;
}

bool ParameterCell_Slider::IsNumber(const juce::String& text)
{
    const juce::String t = text.trimStart();
    int i = 0;
    // At most one sign and then one point are skipped before a digit must follow: "-.5" counts as
    // a number, while "- 5", "." and "C4" do not.
    if (t[i] == '-' || t[i] == '+') ++i;
    if (t[i] == '.') ++i;
    return juce::CharacterFunctions::isDigit(t[i]);
}

double ParameterCell_Slider::getValueFromText(const juce::String& text)
{
    // A blank or a text without a number confirmed keeps the value (it was
    // read as 0, stored as the minimum).
    if (!IsNumber(text)) return getValue();
    return ReadNumber(text.trimStart()) * m_displayFactor;
}

juce::String ParameterCell_Slider::getTextFromValue(double value)
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    // Nine digits keep larger values out of exponent form: with the default six, 1234567 would
    // show as 1.23457e+06 and be read back as 1234570. The classic locale keeps the decimal point
    // a point.
    out << std::setprecision(9) << value / m_displayFactor;
    return juce::String(out.str());
}

bool ParameterCell_Slider::keyPressed(const juce::KeyPress& key)
{
    // Ctrl keys belong to the panel's and the window's shortcuts.
    if (key.getModifiers().isCtrlDown() || m_cell == nullptr) return false;
    // Navigation comes first, so a key that moves between cells never starts a typed value.
    if (m_cell->HandleNavigationKey(key)) return true;
    // As in a spreadsheet: a character typed on the cell starts a new value in its box.
    return MyLabel::StartTypedValue(*this, key, false);
}

void ParameterCell_Slider::sliderValueChanged(juce::Slider*)
{
    if (m_cell == nullptr || m_value == nullptr) return;
    const std::string text = std::to_string(static_cast<int>(getValue()));
    if (std::strcmp(text.c_str(), m_value->GetValueText()) != 0) m_cell->SetValue(text.c_str());
}

void ParameterCell_Slider::Refresh(bool)
{
    setValue(StoredNumber(), juce::dontSendNotification);
}

bool ParameterCell_Slider::ShowValueText(const char* text)
{
    setValue(ReadNumber(juce::String(juce::CharPointer_UTF8(text))), juce::dontSendNotification);
    return true;
}

void ParameterCell_Slider::SetCell(ComponentCell* cell)
{
    m_cell = cell;
    m_value = cell != nullptr ? cell->GetParameterInstance() : nullptr;
}

void ParameterCell_Slider::GetCellPosition(int32_t& column, int32_t& row)
{
    column = m_cell != nullptr ? m_cell->GetColumn() : -1;
    row = m_cell != nullptr ? m_cell->GetRow() : -1;
}

ParameterCell_Slider_Pitch::ParameterCell_Slider_Pitch(ComponentCell& cell) : ParameterCell_Slider(cell, 1)
{
    SetTextBoxWidth(kPitchTextBoxWidth);
    // While the base constructor ran, virtual calls still reached the base's getTextFromValue, so
    // the box text has to be made again here to gain the note name.
    updateText();
}

juce::String ParameterCell_Slider_Pitch::getTextFromValue(double value)
{
    const int pitch = static_cast<int>(value);
    return juce::String(pitch) + " - " + juce::String(KxMidiNoteName(pitch));
}
