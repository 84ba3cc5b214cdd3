#pragma once
// The program's factory of the dialogs a document panel shows with their own
// classes (registered by the application at start-up). Message thread.
#include "editor/panel/IGemvanePanelDialogs.h"

class GemvanePanelDialogs : public IGemvanePanelDialogFactory
{
public:
    // None yet: the merge-in's template selector is made elsewhere.
    std::unique_ptr<IGemvaneTemplateSelector> CreateTemplateSelector() override { return nullptr; }
    // The MIDI file cooker for the panel.
    std::unique_ptr<juce::Component> CreateMidiFileCooker(Gemvane_FileEditorComponent& panel) override;
};
