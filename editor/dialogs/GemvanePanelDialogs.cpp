#include "editor/dialogs/GemvanePanelDialogs.h"

#include "editor/dialogs/Gemvane_MIDICooker.h"

std::unique_ptr<juce::Component> GemvanePanelDialogs::CreateMidiFileCooker(Gemvane_FileEditorComponent& panel)
{
    return std::make_unique<Gemvane_MIDICooker>(panel);
}
