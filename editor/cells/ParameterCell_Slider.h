#pragma once
// The slider cells of the parameter table: integers (display factor 1),
// factors (display factor 10: a stored 505 shows 50.5) and pitches ("60 -
// C4"). Increment buttons for a span of up to 200, a rotary knob above it.
// The stored text is always the slider's integer value. Message thread.
#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/look/GemvaneLookAndFeel.h"
#include "editor/table/Component_MapsToComponentCell.h"

// A slider framed by a one-pixel rectangle, red while it or a child has the focus.
class MyBoxedSlider : public juce::Slider
{
public:
    static constexpr juce::uint32 kFocusFrame = 0xfff94542;
    static constexpr juce::uint32 kFrame = 0xffd3d3d3;

    void paintOverChildren(juce::Graphics& g) override;
    void focusGained(FocusChangeType) override { repaint(); }
    void focusLost(FocusChangeType) override { repaint(); }
    void focusOfChildComponentChanged(FocusChangeType) override { repaint(); }
};

class ParameterCell_Slider : public MyBoxedSlider,
                             public juce::Slider::Listener,
                             public Component_MapsToComponentCell,
                             public IGemvaneSliderCellKeys
{
public:
    static constexpr int kSpanForButtons = 200;
    static constexpr int kTextBoxWidth = 40;

    ParameterCell_Slider(ComponentCell& cell, double displayFactor);
    ~ParameterCell_Slider() override;

    // juce::Slider
    double getValueFromText(const juce::String& text) override;
    juce::String getTextFromValue(double value) override;
    bool keyPressed(const juce::KeyPress& key) override;
    // juce::Slider::Listener
    void sliderValueChanged(juce::Slider* slider) override;
    // IGemvaneSliderCellKeys: the text box hands up and down here while edited.
    bool HandleCellKey(const juce::KeyPress& key) override { return keyPressed(key); }

    // Component_MapsToComponentCell
    juce::Component* GetComponent() override { return this; }
    void Refresh(bool rebuildChoices) override;
    bool ShowValueText(const char* text) override;
    void SetCell(ComponentCell* cell) override;
    Gemvane_File_ParameterInstance* GetParameterInstance() override { return m_value; }
    void GetCellPosition(int32_t& column, int32_t& row) override;
    // A number typed into the value box is read as Return would.
    void TakeTypedValue() override { hideTextBox(false); }

    double GetDisplayFactor() const { return m_displayFactor; }
    // A text as a number, whatever the process locale; 0 for no number.
    static double ReadNumber(const juce::String& text);
    // Whether the text begins with a number (after blanks, a sign, a point).
    static bool IsNumber(const juce::String& text);

protected:
    void SetTextBoxWidth(int width);

private:
    double StoredNumber() const;

    double m_displayFactor;
    ComponentCell* m_cell;
    Gemvane_File_ParameterInstance* m_value;
};

// Pitches 0 to 127 shown with their note name; typed text is read by its leading number.
class ParameterCell_Slider_Pitch : public ParameterCell_Slider
{
public:
    static constexpr int kPitchTextBoxWidth = 60;

    explicit ParameterCell_Slider_Pitch(ComponentCell& cell);
    juce::String getTextFromValue(double value) override;
};
