/*
 * Draws a value list as bars and lets the mouse set one weight at a time. The constructor fixes
 * m_count, which bounds the drawing, the hit test and the lit elements. mouseDown chooses
 * m_edited, and SetValueFromMouse writes that element through the document for the press and for
 * each drag event after it. Separately, OnNoteFeedback updates m_lit and m_highlight, which paint
 * reads at the next repaint.
 */
#include "editor/cells/ParameterCell_Rule.h"

#include <cstdio>

#include "composer/document/Gemvane_File.h"
#include "composer/runtime/NoteEventFeedback.h"
#include "editor/document/GemvaneDocumentModel.h"

namespace gemvane_rule_cell
{
// Compared with the parameter's id to choose which feedback field lights the elements; kNextNote
// also selects the step labels.
constexpr int kHarmony = 5;
constexpr int kNextNote = 6;
constexpr int kScale = 7;
constexpr int kRhythm = 8;

const char* const kIntervals[12] = {"Ove", "m2", "M2", "m3", "M3", "4", "b5", "5", "m6", "M6", "m7", "M7"};
const char* const kSteps[12] = {"0", "+1", "+2", "+3", "+4", "+5", "+6", "+7", "+8", "+9", "+10", "+11"};
const char* const kDurations[9] = {"1", "1/2.", "1/2", "1/4.", "1/4", "1/8.", "1/8", "Tr", "1/16"};
}  // namespace gemvane_rule_cell

ParameterCell_Rule::ParameterCell_Rule(ComponentCell* cell)
    : m_cell(cell), m_value(cell != nullptr ? cell->GetParameterInstance() : nullptr)
{
    // A value list has at most twelve elements; the flags and labels cover no more.
    m_count = juce::jlimit(0, kMaxElements, m_value != nullptr ? m_value->GetElementCount() : 0);
    setWantsKeyboardFocus(false);
    addKeyListener(this);
}

void ParameterCell_Rule::SetCell(ComponentCell* cell)
{
    m_cell = cell;
    m_value = cell != nullptr ? cell->GetParameterInstance() : nullptr;
}

void ParameterCell_Rule::GetCellPosition(int32_t& column, int32_t& row)
{
    column = m_cell != nullptr ? m_cell->GetColumn() : -1;
    row = m_cell != nullptr ? m_cell->GetRow() : -1;
}

int ParameterCell_Rule::ParameterId() const
{
    return m_value != nullptr && m_value->GetParameter() != nullptr ? m_value->GetParameter()->GetId() : 0;
}

const char* ParameterCell_Rule::GetLabel(int i) const
{
    if (i < 0 || i >= m_count) return "";
    // Twelve elements get step or interval labels; a list of another length gets durations, and
    // elements from index 9 on stay blank.
    if (m_count == 12) return ParameterId() == gemvane_rule_cell::kNextNote ? gemvane_rule_cell::kSteps[i]
                                                                            : gemvane_rule_cell::kIntervals[i];
    return i < 9 ? gemvane_rule_cell::kDurations[i] : "";
}

double ParameterCell_Rule::ElementWidth() const
{
    if (m_count <= 0) return 1.0;
    // Never below one pixel, so mouseDown can divide by it even when the cell has no width yet.
    return juce::jmax(1.0, static_cast<double>(getWidth()) / m_count);
}

void ParameterCell_Rule::GetElementSpan(int i, int& x0, int& x1) const
{
    // Neighbours compute their shared edge from the same product, so rounding leaves no gap or
    // overlap. At width 200 with 12 elements, element 0 spans 0 to 16 and element 1 spans 16 to
    // 33.
    const double w = ElementWidth();
    x0 = static_cast<int>(i * w);
    x1 = static_cast<int>((i + 1) * w);
}

void ParameterCell_Rule::paint(juce::Graphics& g)
{
    const int height = getHeight();
    g.fillAll(juce::Colour(kBackground));
    for (int i = 0; i < m_count; ++i)
    {
        int x0 = 0, x1 = 0;
        GetElementSpan(i, x0, x1);
        const int width = x1 - x0;
        const double v = m_value != nullptr ? m_value->GetRuleElement(i) : 0.0;
        g.setColour(m_lit[i] < 1 ? juce::Colour(kBar) : m_highlight);
        // Bars grow from the bottom: weight 0.75 at height 40 starts at y 10 and is 30 pixels
        // tall.
        const int top = static_cast<int>((1.0 - v) * height);
        g.fillRect(x0, top, width, height - top);

        const juce::Rectangle<int> area(x0 + 2, 0, width - 4, height);
        g.setColour(juce::Colours::black);
        g.drawText(GetLabel(i), area, juce::Justification::topLeft, false);
        const juce::Font font = g.getCurrentFont();
        g.setFont(font.withHeight(font.getHeight() * 0.8f));
        char percent[16];
        std::snprintf(percent, sizeof percent, "%d%%", static_cast<int>(v * 100));
        g.setColour(juce::Colour(kPercent));
        g.drawText(percent, area, juce::Justification::topRight, false);
        // Restores the full size; otherwise the font would shrink by a further fifth with each
        // element.
        g.setFont(font);
        g.setColour(juce::Colours::black);
        g.drawVerticalLine(x0, 0.0f, static_cast<float>(height - 1));
    }
    g.setColour(hasKeyboardFocus(true) ? juce::Colour(kFocusOutline) : juce::Colours::black);
    g.drawRect(getLocalBounds(), 1);
}

void ParameterCell_Rule::SetValueFromMouse(float y)
{
    if (m_cell == nullptr || m_value == nullptr) return;
    // The inverse of the bar drawing: y 10 at height 40 stores 0.75. The limit pins a drag above
    // the cell to 1 and one below it to 0.
    const float f = juce::jlimit(0.0f, 1.0f, y / static_cast<float>(juce::jmax(1, getHeight())));
    Gemvane_File* document = m_value->GetChangeListenerHolder();
    if (document == nullptr) return;
    m_cell->MarkChanged();
    document->SetRuleElementWithUndo(m_value, m_edited, 1.0 - f);
}

void ParameterCell_Rule::mouseDown(const juce::MouseEvent& event)
{
    if (m_count <= 0) return;
    // Chosen at the press only, so a drag that wanders sideways keeps changing the same element.
    // The limit covers a press beyond the last bar.
    m_edited = juce::jlimit(0, m_count - 1, static_cast<int>(event.position.x / ElementWidth()));
    SetValueFromMouse(event.position.y);
    repaint();
}

void ParameterCell_Rule::mouseDrag(const juce::MouseEvent& event)
{
    if (m_count <= 0) return;
    SetValueFromMouse(event.position.y);
    repaint();
}

void ParameterCell_Rule::OnNoteFeedback(const NoteEventFeedback* feedback)
{
    // A null feedback switches every element off.
    if (feedback == nullptr)
    {
        for (int& flag : m_lit) flag = 0;
        repaint();
        return;
    }
    // With sounding 0 the value stays 0, and the same path below turns the note's elements off.
    // All lit elements share the one m_highlight, so a new note also recolours those already lit.
    int value = 0;
    if (feedback->sounding != 0)
    {
        m_highlight = juce::Colour(GetVoiceTypeCodeColour(feedback->voiceType));
        value = 1;
    }
    if (m_value == nullptr) return;
    // Indexes come from the playing composer: one outside the elements lights nothing.
    auto light = [this, value](int index) {
        if (index < 0 || index >= m_count) return false;
        m_lit[index] = value;
        return true;
    };
    switch (ParameterId())
    {
    case gemvane_rule_cell::kHarmony:
        // Only flagged elements change; the others keep their state, so notes that overlap can add
        // to the lit set.
        for (int i = 0; i < 12; ++i)
            if (feedback->chordFlags[i] == 1) light(i);
        break;
    case gemvane_rule_cell::kNextNote:
        // An index outside the list has changed nothing, so the repaint is skipped.
        if (!light(feedback->nextNoteIndex)) return;
        break;
    case gemvane_rule_cell::kScale:
        if (!light(feedback->pitchClass)) return;
        break;
    case gemvane_rule_cell::kRhythm:
        if (!light(feedback->rhythmIndex)) return;
        break;
    default: break;
    }
    repaint();
}
