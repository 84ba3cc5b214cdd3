#pragma once
// The program's factory of the dialogs a document panel shows with their own
// classes: the merge-in's template selector and the MIDI file cooker.
// GemvaneRegisterPanelDialogs registers one for the process. Message thread.
#include "editor/panel/IGemvanePanelDialogs.h"

class GemvanePanelDialogs : public IGemvanePanelDialogFactory
{
public:
    // The template selector of the New command, sized to the owner.
    std::unique_ptr<IGemvaneTemplateSelector> CreateTemplateSelector(juce::Component* owner) override;
    // The MIDI file cooker for the panel.
    std::unique_ptr<juce::Component> CreateMidiFileCooker(Gemvane_FileEditorComponent& panel) override;
};

// Registers a process-wide GemvanePanelDialogs with the document panels;
// again is harmless. Part of each program's set-up.
void GemvaneRegisterPanelDialogs();
