#pragma once
// The dialogs a document panel shows that come with their own classes: the
// template selector of the merge-in and the MIDI file renderer. The program
// registers a factory for each at start-up (Gemvane_FileEditorComponent::
// SetPanelDialogFactories); without one the command does nothing. The panel
// runs what the factory makes in its modal dialog window. Message thread.
#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

class Gemvane_FileEditorComponent;

// The template selector as the merge-in uses it: its component, which ends
// the dialog's modal state itself when the user has chosen or cancelled.
class IGemvaneTemplateSelector
{
public:
    virtual ~IGemvaneTemplateSelector() = default;
    // The selector's component (owned by the selector).
    virtual juce::Component* GetComponent() = 0;
    // Whether the user chose a template before the dialog closed.
    virtual bool WasTemplateChosen() = 0;
    // The chosen template's data (handed over, released by the caller), or null.
    virtual std::unique_ptr<juce::InputStream> TakeTemplateData() = 0;
};

class IGemvanePanelDialogFactory
{
public:
    virtual ~IGemvanePanelDialogFactory() = default;
    // A new template selector sized to owner (the panel's window; may be null), or null.
    virtual std::unique_ptr<IGemvaneTemplateSelector> CreateTemplateSelector(juce::Component* owner) = 0;
    // The MIDI file renderer's component for the panel, or null.
    virtual std::unique_ptr<juce::Component> CreateMidiFileCooker(Gemvane_FileEditorComponent& panel) = 0;
};
