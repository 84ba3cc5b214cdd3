#include "editor/dialogs/GemvanePanelDialogs.h"

#include "editor/GemvaneEditorLimits.h"
#include "editor/dialogs/Gemvane_MIDICooker.h"
#include "editor/panel/Gemvane_FileEditorComponent.h"
#include "editor/templates/Gemvane_TemplateSelector.h"

namespace
{
// The New command's selector as the merge-in asks for it: the chosen
// template's bytes are copied out (within the document limit) so the
// caller's stream does not depend on the selector's open archive.
class MergeTemplateSelector : public IGemvaneTemplateSelector
{
public:
    explicit MergeTemplateSelector(juce::Component* owner) : m_selector(owner) {}
    juce::Component* GetComponent() override { return &m_selector; }
    bool WasTemplateChosen() override { return m_selector.IsChosen(); }
    std::unique_ptr<juce::InputStream> TakeTemplateData() override
    {
        juce::InputStream* stream = m_selector.GetTemplateStream();
        if (stream == nullptr) return nullptr;
        juce::MemoryBlock bytes;
        stream->readIntoMemoryBlock(bytes, static_cast<ssize_t>(kGemvaneDocumentFileMaxBytes + 1));
        m_selector.ReleaseTemplateStream();
        if (bytes.getSize() == 0 || bytes.getSize() > static_cast<size_t>(kGemvaneDocumentFileMaxBytes)) return nullptr;
        return std::make_unique<juce::MemoryInputStream>(std::move(bytes));
    }

private:
    Gemvane_TemplateSelector m_selector;
};
}  // namespace

std::unique_ptr<IGemvaneTemplateSelector> GemvanePanelDialogs::CreateTemplateSelector(juce::Component* owner)
{
    return std::make_unique<MergeTemplateSelector>(owner);
}

std::unique_ptr<juce::Component> GemvanePanelDialogs::CreateMidiFileCooker(Gemvane_FileEditorComponent& panel)
{
    return std::make_unique<Gemvane_MIDICooker>(panel);
}

void GemvaneRegisterPanelDialogs()
{
    // Lives as long as the process: panels of any window reach it.
    static GemvanePanelDialogs dialogs;
    Gemvane_FileEditorComponent::SetPanelDialogFactory(&dialogs);
}
