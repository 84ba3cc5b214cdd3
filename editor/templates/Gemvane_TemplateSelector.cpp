/*
 * Builds a tree of templates and turns a click on a row into an open archive with a stream on the
 * chosen entry. Build makes the rows once: the built-in archives from memory, then the ZIP files
 * ScanTemplateFolder finds on disk. A row keeps what is needed to open its template later, so the
 * archives read while building need not stay open. A click goes from the item to ChooseSelected,
 * which lets the item open itself into m_open and then ends the modal dialog around the selector.
 * The caller reads m_chosen and the stream afterwards, while the selector still exists.
 */
#include "editor/templates/Gemvane_TemplateSelector.h"

#include <algorithm>

#include "editor/GemvaneEditorLimits.h"
#include "platform/KxUserFolders.h"

namespace
{
const juce::Colour kTemplateSelectedRow(0xff0000ff);
const juce::Colour kTemplateTreeFrame(0xff808080);

// A row: the selected one tinted blue, the text black in a plain font of
// 0.7 of the row height, shortened with an ellipsis.
void PaintTemplateRow(juce::Graphics& g, const juce::String& text, bool selected, int width, int height)
{
    // At alpha 0.3 the blue lets the tree's white background show through, so the black text stays
    // readable.
    if (selected) g.fillAll(kTemplateSelectedRow.withAlpha(0.3f));
    g.setColour(juce::Colours::black);
    g.setFont(juce::Font(static_cast<float>(height) * 0.7f, juce::Font::plain));
    // The text starts 4 pixels in and is 4 narrower, so its right edge still ends at the row's
    // width.
    g.drawText(text, 4, 0, width - 4, height, juce::Justification::centredLeft, true);
}
}  // namespace

// The hidden root.
class MyRootTreeViewItem : public juce::TreeViewItem
{
public:
    bool mightContainSubItems() override { return true; }
};

// A group heading ("Built-in", a user archive); choosing it chooses nothing.
class MyPackTreeViewItem : public juce::TreeViewItem
{
public:
    explicit MyPackTreeViewItem(juce::String name) : m_name(std::move(name)) {}
    bool mightContainSubItems() override { return true; }
    juce::String getUniqueName() const override { return m_name; }
    void paintItem(juce::Graphics& g, int width, int height) override
    {
        PaintTemplateRow(g, m_name, isSelected(), width, height);
    }

private:
    juce::String m_name;
};

// A template, or the heading of a built-in archive. A click or double click
// chooses it. It claims no sub-items, so a built-in heading (opened when
// built) shows no open or close button.
class MyTemplateTreeViewItem : public juce::TreeViewItem
{
public:
    enum class Source
    {
        kNone,     // "Simple file"
        kBuiltIn,  // a built-in archive's bytes
        kFile,     // a ZIP file of the templates folder
    };

    // The display name is built from m_entryName, not from the parameter, which has been moved
    // from by then. This relies on m_entryName being declared before m_displayName, since members
    // are initialised in declaration order.
    MyTemplateTreeViewItem(Gemvane_TemplateSelector* owner, juce::String entryName, Source source,
                           const void* data = nullptr, size_t size = 0, juce::File file = {}, bool heading = false)
        : m_owner(owner),
          m_entryName(std::move(entryName)),
          m_displayName(heading ? m_entryName : GemvaneTemplateDisplayName(m_entryName)),
          m_source(source),
          m_data(data),
          m_size(size),
          m_file(std::move(file)),
          m_heading(heading)
    {
    }

    bool mightContainSubItems() override { return false; }
    juce::String getUniqueName() const override { return m_entryName; }
    void paintItem(juce::Graphics& g, int width, int height) override
    {
        PaintTemplateRow(g, m_displayName, isSelected(), width, height);
    }
    void itemClicked(const juce::MouseEvent&) override { Choose(); }
    void itemDoubleClicked(const juce::MouseEvent&) override { Choose(); }

    // Opens the archive and the entry's stream into open; false when it
    // chooses nothing (a heading, or an entry that cannot be opened).
    bool Open(GemvaneOpenTemplate& open) const
    {
        switch (m_source)
        {
        // "Simple file" has nothing to open but counts as a choice: closing drops the stream of an
        // earlier choice, so the caller finds none.
        case Source::kNone: open.Close(); return true;
        // A heading carries the archive's bytes too, so it is refused here before open is touched.
        case Source::kBuiltIn: return !m_heading && open.OpenFromBytes(m_data, m_size, m_entryName);
        case Source::kFile: return open.OpenFromFile(m_file, m_entryName);
        }
        return false;
    }
    Source GetSource() const { return m_source; }

private:
    void Choose()
    {
        // The second argument deselects the other rows, so getSelectedItem(0) in ChooseSelected is
        // this item.
        setSelected(true, true);
        m_owner->ChooseSelected();
    }

    // Not owned. The selector owns the items through its root and deletes them in its destructor,
    // so the pointer outlives its use.
    Gemvane_TemplateSelector* m_owner;
    juce::String m_entryName;
    juce::String m_displayName;
    Source m_source;
    // Not owned: the built-in archive's bytes must stay in place as long as the item. Null with
    // size 0 for the other two sources.
    const void* m_data;
    size_t m_size;
    juce::File m_file;
    bool m_heading;
};

Gemvane_TemplateSelector::Gemvane_TemplateSelector(juce::Component* owner)
    : Gemvane_TemplateSelector(owner, DefaultTemplatesFolder())
{
}

Gemvane_TemplateSelector::Gemvane_TemplateSelector(juce::Component* owner, const juce::File& templatesFolder)
{
    // The tree must exist before setSize, which can call resized(). With a null owner the size
    // stays zero until someone else sets it.
    Build(templatesFolder);
    if (owner) setSize(owner->getWidth(), owner->getHeight());
}

Gemvane_TemplateSelector::~Gemvane_TemplateSelector()
{
    // The tree view holds a plain pointer to its root. It is cleared first because m_root is
    // declared after m_tree and would otherwise be deleted while the view still pointed at it.
    m_tree.setRootItem(nullptr);
    m_root.reset();
    m_open.Close();
}

juce::File Gemvane_TemplateSelector::DefaultTemplatesFolder()
{
    const juce::String documents = juce::String::fromUTF8(KxPlatformDocumentsFolder().c_str());
    // juce::File expects an absolute path. An empty or relative one gives an empty File here,
    // which is no directory, so the scan adds nothing.
    if (!juce::File::isAbsolutePath(documents)) return {};
    return juce::File(documents).getChildFile("quenvar").getChildFile("gemvane").getChildFile("templates");
}

void Gemvane_TemplateSelector::Build(const juce::File& templatesFolder)
{
    using Source = MyTemplateTreeViewItem::Source;
    m_root = std::make_unique<MyRootTreeViewItem>();
    m_tree.setRootItem(m_root.get());
    // With the root hidden, its children show as the top-level rows.
    m_tree.setRootItemVisible(false);
    m_tree.setColour(juce::TreeView::backgroundColourId, juce::Colours::white);
    addAndMakeVisible(m_tree);

    // addSubItem takes ownership of an item, so the plain new here and below needs no matching
    // delete.
    auto* builtIn = new MyPackTreeViewItem("Built-in");
    m_root->addSubItem(builtIn);
    builtIn->addSubItem(new MyTemplateTreeViewItem(this, "Simple file", Source::kNone));
    builtIn->setOpen(true);

    for (const GemvaneBuiltInTemplateArchive& archive : GemvaneBuiltInTemplateArchives())
    {
        auto* heading = new MyTemplateTreeViewItem(this, archive.heading, Source::kBuiltIn, archive.data, archive.size,
                                                   {}, true);
        m_root->addSubItem(heading);
        // The stream reads straight from this copy (false: no second copy), so the block must be
        // declared before the zip in order to outlive it. The zip deletes the stream. All three
        // end with the loop pass; the items keep archive.data, not the copy.
        juce::MemoryBlock copy(archive.data, archive.size);
        juce::ZipFile zip(new juce::MemoryInputStream(copy, false), true);
        for (const GemvaneTemplateEntry& entry : GemvaneListTemplateEntries(zip, archive.folder))
            heading->addSubItem(new MyTemplateTreeViewItem(this, entry.entryName, Source::kBuiltIn, archive.data,
                                                           archive.size));
        heading->setOpen(true);
    }

    // Scanned last, so that the user's headings come after the built-in ones.
    ScanTemplateFolder(templatesFolder);
    // Called directly because setSize calls resized() only when the size changes, and without an
    // owner it is not called at all.
    resized();
}

void Gemvane_TemplateSelector::ScanTemplateFolder(const juce::File& folder)
{
    // Headings are appended to the root: a second call with the same folder lists its archives
    // again. Without a root there is nothing to append to.
    if (!m_root || !folder.isDirectory()) return;
    std::vector<juce::File> archives;
    int visited = 0;
    for (const juce::DirectoryEntry& entry : juce::RangedDirectoryIterator(
             folder, true, "*", juce::File::findFiles, juce::File::FollowSymlinks::noCycles))
    {
        // Counts files of any type, not folders, to bound the walk through a huge folder. With a
        // limit of 3, files 1 to 3 are examined and the fourth ends the loop.
        if (++visited > kGemvaneTemplateScanMaxFiles) break;
        const juce::File file = entry.getFile();
        if (file.getFileExtension().equalsIgnoreCase(".zip")) archives.push_back(file);
        // The walk stops as soon as the last allowed archive is in. Both limits apply before the
        // sort, so in a larger folder the file system's order decides which archives are kept.
        if (static_cast<int>(archives.size()) >= kGemvaneTemplateScanMaxArchives) break;
    }
    // The file system's order is arbitrary: headings follow their paths.
    std::sort(archives.begin(), archives.end(),
              [](const juce::File& a, const juce::File& b) { return a.getFullPathName() < b.getFullPathName(); });
    for (const juce::File& file : archives)
    {
        std::vector<GemvaneTemplateEntry> templates;
        int entries = 0;
        // An archive that fails the scan or reports no entries gets no heading. The loop goes on
        // with the next one.
        if (GemvaneScanTemplateZip(file, templates, entries) != GemvaneTemplateZipScan::kOk || entries == 0) continue;
        auto* heading = new MyPackTreeViewItem(file.getFileNameWithoutExtension());
        m_root->addSubItem(heading);
        for (const GemvaneTemplateEntry& entry : templates)
            heading->addSubItem(
                new MyTemplateTreeViewItem(this, entry.entryName, MyTemplateTreeViewItem::Source::kFile, nullptr, 0, file));
        heading->setOpen(true);
    }
}

void Gemvane_TemplateSelector::ChooseSelected()
{
    // Null when nothing is selected and also when the row is a MyPackTreeViewItem, so both end
    // here without effect.
    auto* item = dynamic_cast<MyTemplateTreeViewItem*>(m_tree.getSelectedItem(0));
    if (item == nullptr) return;
    // When opening fails, the dialog stays up and the user can pick another row.
    if (!item->Open(m_open)) return;
    m_chosen = true;
    juce::Component* modal = juce::Component::getCurrentlyModalComponent();
    // The modal component is ended only when it is an ancestor of this selector, so an unrelated
    // dialog stays open. Without one, the choice is still recorded.
    if (modal != nullptr && modal->isParentOf(this)) modal->exitModalState(1);
}

void Gemvane_TemplateSelector::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(kBackground));
    const juce::Rectangle<int> area = m_tree.getBounds();
    g.setColour(juce::Colours::white);
    g.fillRect(area);
    g.setColour(kTemplateTreeFrame);
    // The frame is drawn one pixel outside the tree, as the child would paint over anything within
    // its bounds. In a 400 by 300 selector the tree is 384 by 284 at (8, 8) and the frame 386 by
    // 286 at (7, 7).
    g.drawRect(area.expanded(1), 1);
}

void Gemvane_TemplateSelector::resized()
{
    // Below 16 pixels the width or height comes out negative, which JUCE's setBounds takes as
    // zero.
    m_tree.setBounds(kMargin, kMargin, getWidth() - 2 * kMargin, getHeight() - 2 * kMargin);
}
