#pragma once
// The template selector: the content of the modal dialog in which the user
// picks the template a new document starts from (or whose data is merged
// in). One tree: "Built-in" with "Simple file", "Standard Templates", the
// built-in packs, then one heading per ZIP archive found (recursively) in
// the user's templates folder. Choosing a template leaves the selector
// holding the open archive and a stream on the chosen entry ("Simple file":
// chosen, no stream) and ends the modal dialog around it. The archive, its
// bytes and the stream live until the selector is destroyed (the stream is
// deleted first). Message thread.
#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/templates/GemvaneTemplateArchives.h"

class MyRootTreeViewItem;

class Gemvane_TemplateSelector : public juce::Component
{
public:
    static constexpr juce::uint32 kBackground = 0xff99ccff;
    static constexpr int kMargin = 8;

    // Builds the tree and takes the owner's size; the user's templates
    // folder is <documents>/quenvar/gemvane/templates.
    explicit Gemvane_TemplateSelector(juce::Component* owner);
    // The same with another templates folder (a missing one adds nothing).
    Gemvane_TemplateSelector(juce::Component* owner, const juce::File& templatesFolder);
    ~Gemvane_TemplateSelector() override;

    // <documents>/quenvar/gemvane/templates.
    static juce::File DefaultTemplatesFolder();

    // Adds one heading per ZIP archive in the folder and its sub-folders.
    void ScanTemplateFolder(const juce::File& folder);
    // Chooses the tree's selected item when it is a template.
    void ChooseSelected();

    // Results, read after the dialog has ended.
    bool IsChosen() const { return m_chosen; }
    // Null for "Simple file" or when nothing was chosen; owned by the selector.
    juce::InputStream* GetTemplateStream() const { return m_open.GetStream(); }
    // Deletes the stream once its bytes are read (the archive stays).
    void ReleaseTemplateStream() { m_open.ReleaseStream(); }

    juce::TreeView& GetTreeView() { return m_tree; }

    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    friend class MyTemplateTreeViewItem;
    void Build(const juce::File& templatesFolder);

    juce::TreeView m_tree;
    std::unique_ptr<MyRootTreeViewItem> m_root;
    GemvaneOpenTemplate m_open;
    bool m_chosen = false;
};
