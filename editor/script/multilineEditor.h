#pragma once
// The editor of a multi-line value (notes, and the voice's patterns),
// opened by the value's table cell in a modal dialog. For patterns it offers
// presets (generated random bars on the editor's own generator, and fixed
// texts) and checks the text before OK hands it to the cell; an invalid one
// keeps the dialog open with the "Invalid value" alert. Holds the cell
// weakly. Message thread.
#include <juce_gui_basics/juce_gui_basics.h>

#include "base/KxRandom.h"

class ParameterCell_MultiLineTextEditor;

class multilineEditor : public juce::Component, public juce::Button::Listener
{
public:
    static constexpr int kWidth = 600;
    static constexpr int kHeight = 600;
    static constexpr int kFirstPreset = 100;
    static constexpr int kLastPreset = 116;
    static constexpr int kPatternsParameterId = 51;

    explicit multilineEditor(ParameterCell_MultiLineTextEditor* cell);
    ~multilineEditor() override;

    // Random bars on the editor's generator ("<100 B" then length/value pairs, ">").
    void MakeRandomBarCrotchets(juce::String& out);
    void MakeRandomBarQuavers(juce::String& out);
    void MakeRandomBarSemiquavers(juce::String& out);
    void MakeRandomBarTriplets(juce::String& out);
    void MakeRandomBarSyncopated(juce::String& out);

    // The menu of presets, ids 100 to 116.
    static juce::PopupMenu BuildPresetMenu();
    // The text a preset makes (empty for an unknown id).
    juce::String MakePreset(int id);
    // Puts a preset's text in place when it parses as a pattern, else the alert; answers which.
    bool ApplyPreset(int id);
    // Whether OK may hand the text on: only the patterns parameter is checked.
    static bool IsAcceptablePatternText(const juce::String& text);
    // OK: the check (alert and false when refused), then the cell's apply; closes on true.
    bool Accept();

    // Test hook: the generator (seeded from its own address by default).
    KxRandom& GetRandom() { return m_random; }
    juce::TextEditor& GetText() { return m_text; }
    juce::TextButton& GetOkButton() { return m_ok; }
    juce::TextButton& GetCancelButton() { return m_cancel; }
    juce::TextButton& GetPresetsButton() { return m_presets; }
    const juce::String& GetOpeningText() const { return m_opening; }

    void resized() override;
    void buttonClicked(juce::Button* button) override;

private:
    void MakeEqualBar(juce::String& out, int notes, int length);
    bool ChecksPatterns() const;
    void CloseDialog();

    juce::Component::SafePointer<ParameterCell_MultiLineTextEditor> m_cell;
    juce::String m_opening;
    KxRandom m_random;
    juce::TextEditor m_text;
    juce::TextButton m_ok{"OK"};
    juce::TextButton m_cancel{"Cancel"};
    juce::TextButton m_presets{"Presets"};
};

// Shows the pattern editor's "Invalid value" information box (returns at once).
void GemvaneShowInvalidPatternAlert();
