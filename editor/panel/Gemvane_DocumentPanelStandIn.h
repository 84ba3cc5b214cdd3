#pragma once
// The document panel's stand-in until the full panel (transport strip,
// parameter views, table and network view) exists: it shows the document's
// file name and one Play / Stop button, owns the document's adaptor, and
// plays through the window on the internal synthesizer. Message thread.
#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/panel/Gemvane_FileAdaptor.h"
#include "editor/panel/Gemvane_FileEditorComponent.h"

class Gemvane_DocumentPanelStandIn : public Gemvane_FileEditorComponent
{
public:
    static constexpr juce::uint32 kBackground = 0xfff2f2f2;
    static constexpr int kButtonWidth = 200;
    static constexpr int kButtonHeight = 80;

    // Takes the adaptor over; `path` names the document's file.
    Gemvane_DocumentPanelStandIn(std::unique_ptr<Gemvane_FileAdaptor> adaptor, const juce::String& path);
    // Stops the document first when it plays.
    ~Gemvane_DocumentPanelStandIn() override;

    Gemvane_FileAdaptor* GetFileAdaptor() override { return m_adaptor.get(); }
    bool HasUnsavedChanges() override { return m_changed; }
    void ClearUnsavedChanges() override { m_changed = false; }
    SaveAnswer SaveIfNeededAndUserAgrees() override { return SaveAnswer::kSaved; }
    void ResetTransportDisplay() override;

    // The Play / Stop button's action.
    void Play();
    void Stop();
    bool IsPlaying() const { return m_playing; }
    juce::TextButton& GetPlayButton() { return m_play; }
    const juce::String& GetPath() const { return m_path; }

    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    std::unique_ptr<Gemvane_FileAdaptor> m_adaptor;
    juce::String m_path;
    juce::Label m_name;
    juce::TextButton m_play;
    bool m_playing = false;
    bool m_changed = false;
};
