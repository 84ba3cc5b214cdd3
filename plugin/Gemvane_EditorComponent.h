#pragma once
// Gemvane_EditorComponent: the small panel a host embeds as the plug-in's
// editor: the product logo and a "Show Editor!" button. The composer editor
// itself is the processor's own top-level window; this panel brings it up,
// always on top and with the keyboard focus, whenever the host shows the
// panel, one second after the panel opens, and whenever the button is pressed.
// The host may make and delete the panel many times; the window is not
// changed by it. Message thread.
#include <juce_audio_processors/juce_audio_processors.h>

class Gemvane_JuceFilter;

class Gemvane_EditorComponent : public juce::AudioProcessorEditor,
                                public juce::ChangeListener,
                                public juce::Timer,
                                public juce::Button::Listener
{
public:
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 90;
    static constexpr juce::uint32 kFill = 0xffd4edf7;
    static constexpr int kShowDelayMs = 1000;
    // The built-in 48 x 48 logo, in the user-interface archive.
    static constexpr const char* kLogoPath = "quenvar/gemvane/images/logo48.png";

    explicit Gemvane_EditorComponent(Gemvane_JuceFilter& processor);
    ~Gemvane_EditorComponent() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void setVisible(bool shouldBeVisible) override;
    void changeListenerCallback(juce::ChangeBroadcaster* source) override;
    void timerCallback() override;
    void buttonClicked(juce::Button* button) override;

    juce::TextButton& GetButton() { return m_button; }

private:
    Gemvane_JuceFilter& m_processor;
    juce::TextButton m_button{"new button"};
    juce::Image m_logo;
};
