#pragma once
// The cell of a rule's value list: one bar per element (weights 0 to 1) with
// its label and percentage. A click or drag sets the weight of the element
// under the press from the mouse height, one undo step per mouse event; the
// elements a sounding note used light up in its voice-type colour. Takes no
// keyboard focus. Message thread.
#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/table/ComponentCell.h"
#include "editor/table/Component_MapsToComponentCell.h"

class ParameterCell_Rule : public juce::Component,
                           public juce::KeyListener,
                           public NoteFeedback_Cell_Listener,
                           public Component_MapsToComponentCell
{
public:
    static constexpr juce::uint32 kBackground = 0xfff5f5f5;
    static constexpr juce::uint32 kBar = 0xffacb6b9;
    static constexpr juce::uint32 kPercent = 0xff0000ff;
    static constexpr juce::uint32 kFocusOutline = 0xfff94542;
    static constexpr int kMaxElements = 12;

    explicit ParameterCell_Rule(ComponentCell* cell);

    int GetElementCount() const { return m_count; }
    // The label of element i (0 <= i < element count), else "".
    const char* GetLabel(int i) const;
    // Element i spans [x0, x1) at the current width.
    void GetElementSpan(int i, int& x0, int& x1) const;
    bool IsLit(int i) const { return i >= 0 && i < kMaxElements && m_lit[i] >= 1; }
    juce::Colour GetHighlightColour() const { return m_highlight; }

    // NoteFeedback_Cell_Listener
    void OnNoteFeedback(const NoteEventFeedback* feedback) override;

    // Component_MapsToComponentCell
    juce::Component* GetComponent() override { return this; }
    void Refresh(bool) override { repaint(); }
    void SetCell(ComponentCell* cell) override;
    Gemvane_File_ParameterInstance* GetParameterInstance() override { return m_value; }
    void GetCellPosition(int32_t& column, int32_t& row) override;

    // juce::Component, juce::KeyListener
    void paint(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    bool keyPressed(const juce::KeyPress&, juce::Component*) override { return false; }

private:
    double ElementWidth() const;
    void SetValueFromMouse(float y);
    int ParameterId() const;

    ComponentCell* m_cell;
    Gemvane_File_ParameterInstance* m_value;
    int m_count;
    int m_edited = 0;
    int m_lit[kMaxElements] = {};
    juce::Colour m_highlight{kBar};
};
