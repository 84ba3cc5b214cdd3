#pragma once
// The No/Yes tick box of the parameter table. A click with Ctrl on a voice's
// "Mute" does not toggle: it mutes every other voice, and the next such
// click unmutes them (one undo step per voice). Message thread.
#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/table/Component_MapsToComponentCell.h"

class Gemvane_File_ParameterInstance;

// A tick box framed by a one-pixel rectangle, red while it or a child has the focus.
class MyBoxedToggleButton : public juce::ToggleButton
{
public:
    static constexpr juce::uint32 kFocusFrame = 0xfff94542;
    static constexpr juce::uint32 kFrame = 0xffd3d3d3;
    static constexpr int32_t kMuteId = 50;

    explicit MyBoxedToggleButton(ComponentCell& cell);

    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void focusGained(FocusChangeType) override { repaint(); }
    void focusLost(FocusChangeType) override { repaint(); }

    // Whether the next Ctrl-click mutes the other voices (else unmutes them).
    bool GetSoloToggle() const { return m_solo; }

protected:
    ComponentCell* m_cell;
    Gemvane_File_ParameterInstance* m_value;

private:
    bool m_solo = true;
    bool m_ctrlClick = false;
};

class ParameterCell_ToggleButton_YesNo : public MyBoxedToggleButton,
                                         public juce::Button::Listener,
                                         public Component_MapsToComponentCell
{
public:
    explicit ParameterCell_ToggleButton_YesNo(ComponentCell& cell);
    ~ParameterCell_ToggleButton_YesNo() override;

    void buttonClicked(juce::Button*) override;
    bool keyPressed(const juce::KeyPress& key) override;

    juce::Component* GetComponent() override { return this; }
    void Refresh(bool rebuildChoices) override;
    bool ShowValueText(const char* text) override;
    void SetCell(ComponentCell* cell) override;
    Gemvane_File_ParameterInstance* GetParameterInstance() override { return m_value; }
    void GetCellPosition(int32_t& column, int32_t& row) override;
};
