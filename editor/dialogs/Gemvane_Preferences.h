#pragma once
// The editor's preferences dialog: the MIDI thread's timer interval, automatic
// MIDI recording and the recording folder, shown modally by window message 29
// in a dialog window "Gemvane Preferences". Values reach the window's
// preference data only through OK; the window writes the file. Message thread.
#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

class Gemvane_Window;

class Gemvane_Preferences : public juce::Component, public juce::Slider::Listener, public juce::Button::Listener
{
public:
    static constexpr int kWidth = 375;
    static constexpr int kHeight = 315;
    static constexpr const char* kTitle = "Gemvane Preferences";

    // Reads the three values from the window's preference data.
    explicit Gemvane_Preferences(Gemvane_Window& window);
    ~Gemvane_Preferences() override;

    // Shows a new dialog modally over the window; the modal result.
    static int ShowModal(Gemvane_Window& window);

    void paint(juce::Graphics& g) override;
    void resized() override;
    void sliderValueChanged(juce::Slider*) override {}
    void buttonClicked(juce::Button* button) override;

    juce::Slider& GetSlider() { return *m_slider; }
    juce::ToggleButton& GetToggle() { return *m_toggle; }
    juce::TextEditor& GetFolderField() { return *m_folder; }
    juce::TextButton& GetOkButton() { return *m_ok; }
    juce::TextButton& GetCancelButton() { return *m_cancel; }
    juce::TextButton& GetChangeButton() { return *m_change; }
    juce::TextButton& GetViewButton() { return *m_view; }

protected:
    // The folder chooser of Change; tests answer themselves.
    virtual juce::File ChooseFolder(const juce::File& start);

private:
    void CloseDialog();

    Gemvane_Window& m_window;
    std::unique_ptr<juce::GroupComponent> m_recordingGroup;
    std::unique_ptr<juce::GroupComponent> m_timerGroup;
    std::unique_ptr<juce::Slider> m_slider;
    std::unique_ptr<juce::Label> m_accuracyLabel;
    std::unique_ptr<juce::TextButton> m_ok;
    std::unique_ptr<juce::TextButton> m_cancel;
    std::unique_ptr<juce::ToggleButton> m_toggle;
    std::unique_ptr<juce::Label> m_folderLabel;
    std::unique_ptr<juce::TextEditor> m_folder;
    std::unique_ptr<juce::TextButton> m_change;
    std::unique_ptr<juce::TextButton> m_view;
};
