#pragma once
// The editor window's look: slider and text-editor colours, a red frame round
// the focused control inside a parameter table, and slider text boxes whose
// arrow keys step a table's slider cell. Message thread.
#include <juce_gui_basics/juce_gui_basics.h>

#include "toolkit/juce/KxUiTypeface.h"

// The parameter table derives from this so that the look can find it among a
// control's parents (the focus frame is drawn only inside a table).
class GemvaneFocusFrameScope
{
public:
    virtual ~GemvaneFocusFrameScope() = default;
};

// A slider cell of the parameter table: takes the up and down arrows while
// its text box is being edited.
class IGemvaneSliderCellKeys
{
public:
    virtual ~IGemvaneSliderCellKeys() = default;
    virtual bool HandleCellKey(const juce::KeyPress& key) = 0;
};

// A cell whose box's text reaches it through a message (a choice box): told
// as soon as Return or Escape closed the box, so that it stores the text
// before any key queued behind them is handled.
class IGemvaneTextBoxClosedListener
{
public:
    virtual ~IGemvaneTextBoxClosedListener() = default;
    virtual void OnTextBoxClosed() = 0;
};

class GemvaneLookAndFeel : public KxUiLookAndFeel
{
public:
    static constexpr juce::uint32 kFocusColour = 0xfff94542;
    static constexpr juce::uint32 kRotaryColour = 0xff1894c8;

    GemvaneLookAndFeel();

    void drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour& background,
                              bool highlighted, bool down) override;
    void drawComboBox(juce::Graphics& g, int width, int height, bool down, int buttonX, int buttonY, int buttonW,
                      int buttonH, juce::ComboBox& box) override;
    juce::Label* createSliderTextBox(juce::Slider& slider) override;
    juce::Label* createComboBoxTextBox(juce::ComboBox& box) override;
    // The alert's icon in its own column left of the title and message (the
    // base look draws it large under the text).
    void drawAlertBox(juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea,
                      juce::TextLayout& textLayout) override;
    static constexpr int kAlertIconColumn = 80;  // the text starts here, as the window lays it out
    static constexpr int kAlertIconSize = 52;

    // Whether a component lies inside a parameter table.
    static bool IsInsideTable(const juce::Component& component);
};

// The text box of a slider or a choice box: while its editor is open, up and
// down go to the slider cell that holds it; Return and Escape close the
// editor at once, before any key queued behind them; every other key stays
// with the editor. Inside a parameter table the closed editor leaves the
// keyboard with the cell, as in a spreadsheet (JUCE would leave it to nobody,
// and the window would hand it to the transport).
class MyLabel : public juce::Label, public juce::KeyListener
{
public:
    MyLabel(const juce::String& name, const juce::String& text) : juce::Label(name, text) {}

    juce::TextEditor* createEditorComponent() override;
    bool keyPressed(const juce::KeyPress& key, juce::Component* origin) override;
    using juce::Label::keyPressed;
    void textEditorReturnKeyPressed(juce::TextEditor& editor) override;
    void textEditorEscapeKeyPressed(juce::TextEditor& editor) override;

    // A key that can begin a value typed on a cell whose box can be edited
    // opens the box with that character in place of its text (the start of a
    // new value); true when the key was taken. Only digits, a sign or a point
    // (and letters where the cell takes names) begin a value: space, other
    // characters and keys with Ctrl, Alt or Cmd never do.
    static bool StartTypedValue(juce::Component& cell, const juce::KeyPress& key, bool letters);
    static bool CanStartValue(const juce::KeyPress& key, bool letters);

private:
    // Runs the editor's own handling, then gives the keyboard back to the
    // cell when the editor held it and nothing else took it meanwhile.
    template <typename Close>
    void CloseKeepingFocus(juce::TextEditor& editor, Close close);
};
