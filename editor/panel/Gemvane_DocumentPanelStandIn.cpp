/*
 * Shows a document's file name above one button that starts and stops it through the main window.
 * Play and Stop set m_playing and the button's look first and call the window last, so a
 * ResetTransportDisplay made during that call already shows the new state.
 */
#include "editor/panel/Gemvane_DocumentPanelStandIn.h"

#include "editor/window/Gemvane_Window.h"

Gemvane_DocumentPanelStandIn::Gemvane_DocumentPanelStandIn(std::unique_ptr<Gemvane_FileAdaptor> adaptor,
                                                           const juce::String& path)
    : m_adaptor(std::move(adaptor)), m_path(path)
{
    setName(juce::File(path).getFileName());
    m_name.setText(juce::File(path).getFileName(), juce::dontSendNotification);
    m_name.setJustificationType(juce::Justification::centred);
    m_name.setFont(juce::Font(22.0f, juce::Font::bold));
    m_name.setColour(juce::Label::textColourId, juce::Colours::black);
    addAndMakeVisible(m_name);
    m_play.setButtonText("Play");
    m_play.setColour(juce::TextButton::buttonColourId, juce::Colour(0xff41ea2c));
    m_play.setColour(juce::TextButton::textColourOffId, juce::Colours::black);
    m_play.onClick = [this] { m_playing ? Stop() : Play(); };
    addAndMakeVisible(m_play);
}

Gemvane_DocumentPanelStandIn::~Gemvane_DocumentPanelStandIn()
{
    // Stop needs the button and perhaps the adaptor, which still exist while the destructor's body
    // runs.
    if (m_playing) Stop();
}

void Gemvane_DocumentPanelStandIn::Play()
{
    Gemvane_Window* window = GetMainWindow();
    // Leaves before anything changes, so the button does not show Stop for a document that cannot
    // play.
    if (window == nullptr || m_adaptor == nullptr) return;
    if (auto* current = dynamic_cast<Gemvane_DocumentPanelStandIn*>(window->GetPlayingPanel()))
        if (current != this && current->IsPlaying()) current->Stop();
    m_playing = true;
    m_play.setButtonText("Stop");
    m_play.setColour(juce::TextButton::buttonColourId, juce::Colour(0xffed4ead));
    window->PlayPanel(this, Gemvane_FileAdaptor::kNone, Gemvane_FileAdaptor::kNone, false);
}

void Gemvane_DocumentPanelStandIn::Stop()
{
    Gemvane_Window* window = GetMainWindow();
    m_playing = false;
    m_play.setButtonText("Play");
    m_play.setColour(juce::TextButton::buttonColourId, juce::Colour(0xff41ea2c));
    // Without a main window the adaptor is stopped directly, so the sound ends in either case.
    if (window != nullptr) window->StopPanel(this);
    else if (m_adaptor != nullptr) m_adaptor->Stop();
}

void Gemvane_DocumentPanelStandIn::ResetTransportDisplay()
{
    m_play.setButtonText(m_playing ? "Stop" : "Play");
}

void Gemvane_DocumentPanelStandIn::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(kBackground));
}

void Gemvane_DocumentPanelStandIn::resized()
{
    const juce::Rectangle<int> button =
        juce::Rectangle<int>(kButtonWidth, kButtonHeight).withCentre(getLocalBounds().getCentre());
    m_play.setBounds(button);
    // In a panel 400 high the button starts at 160 and the name covers 100 to 140, leaving 20
    // pixels between them.
    m_name.setBounds(0, button.getY() - 60, getWidth(), 40);
}
