/*
 * Lays out the document area, builds the window's menus and manages the splash. JUCE asks for the
 * menu names and then for a menu by name; each is put together afresh from the active document,
 * its object type and whether the window is hosted. Most items are commands that the window's
 * command manager carries out, while recent files are plain items that come back through
 * menuItemSelected. The window is held by reference and must outlive this component, as its
 * look-and-feel is JUCE's default in the meantime.
 */
#include "editor/window/ContentComp.h"

#include "base/KxContext.h"
#include "editor/look/Gemvane_MultiDocumentPanel.h"
#include "editor/panel/Gemvane_FileAdaptor.h"
#include "editor/panel/Gemvane_FileEditorComponent.h"
#include "editor/window/GemvaneCommandIds.h"
#include "editor/window/Gemvane_Window.h"
#include "editor/window/KxSplashScreen_Gemvane.h"
#include "toolkit/juce/KxUiTypeface.h"

namespace gemvane_content
{
// Shared by all content components, unlike m_layoutPasses, which belongs to one. Atomic, so the
// count can be read from another thread.
std::atomic<int> g_layoutPasses{0};
}  // namespace gemvane_content

ContentComp::ContentComp(Gemvane_Window& window) : m_window(window)
{
    juce::LookAndFeel::setDefaultLookAndFeel(&m_window.GetLookAndFeel());
}

ContentComp::~ContentComp()
{
    // Deleted here rather than with the members, which go after this body: the documents are then
    // destroyed while the window's look-and-feel is still the default.
    m_panel.reset();
    // Null puts JUCE's own look-and-feel back, so the default no longer refers to an object of the
    // window.
    juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
    // Windows still open (a dialog, the mixer) keep the programs' typeface.
    KxApplyUiLook();
}

void ContentComp::SetPanel(std::unique_ptr<Gemvane_MultiDocumentPanel> panel)
{
    // The old panel leaves the child list before the assignment below deletes it. A null panel
    // just empties the content. A new one gets its bounds from resized(), which is not called
    // here.
    if (m_panel != nullptr) removeChildComponent(m_panel.get());
    m_panel = std::move(panel);
    if (m_panel != nullptr) addAndMakeVisible(m_panel.get());
}

int ContentComp::GetLayoutPassCount()
{
    return gemvane_content::g_layoutPasses.load();
}

void ContentComp::OpenSplash(int minimumMs)
{
    // The old splash is closed before SetSplash replaces it, while the window can still name it.
    if (KxSplashScreen* old = m_window.GetSplash()) old->Close();
    auto* splash = new KxSplashScreen_Gemvane(this, &m_window, m_window.GetAppContext(), m_window.IsHosted());
    m_window.SetSplash(splash);
    const juce::Image background =
        KxSplashScreen_Gemvane::LoadPicture(m_window.GetAppContext(), KxSplashScreen_Gemvane::kBackgroundPath);
    // The splash takes the content's current size, which resized() later compares with. A minimum
    // of kAboutSplashMs, the largest 32-bit int, is about 24.8 days, so in practice it never runs
    // out.
    splash->Show(background, KxSplashScreen_Gemvane::kTitle, getWidth(), getHeight(), minimumMs);
}

void ContentComp::resized()
{
    ++gemvane_content::g_layoutPasses;
    // The first two passes never close a splash, whatever its size. From the third on, a splash of
    // 800 by 600 is closed when the content has become 900 by 600. A splash with another parent is
    // left alone.
    ++m_layoutPasses;
    if (m_panel != nullptr) m_panel->setBounds(getLocalBounds());
    // A splash covers the content as it was: a new size closes it. (The
    // content's size, not the window's, which always differs from it.)
    if (KxSplashScreen* splash = m_window.GetSplash())
        if (m_layoutPasses > 2 && splash->getParentComponent() == this && splash->getBounds() != getLocalBounds())
            splash->Close();
    // Set once, at the first pass in which the window has a real size; later passes find it set
    // and skip this.
    if (!m_window.GetLayoutFlag() && m_window.getWidth() > 0 && m_window.getHeight() > 0) m_window.SetLayoutFlag(true);
}

Gemvane_FileEditorComponent* ContentComp::GetActivePanel() const
{
    // Null for no panel, no active document, or an active document of another type.
    return m_panel != nullptr ? dynamic_cast<Gemvane_FileEditorComponent*>(m_panel->getActiveDocument()) : nullptr;
}

Gemvane_FileEditorComponent* ContentComp::GetControlledPanel() const
{
    if (m_panel == nullptr || m_panel->getNumDocuments() == 0) return nullptr;
    // The window's current panel is just compared by address with the open documents, so a pointer
    // to a panel that has been closed is not used: it matches nothing and the first document is
    // taken.
    for (int i = 0; i < m_panel->getNumDocuments(); ++i)
        if (auto* panel = dynamic_cast<Gemvane_FileEditorComponent*>(m_panel->getDocument(i)))
            if (panel == m_window.GetCurrentPanel()) return panel;
    return dynamic_cast<Gemvane_FileEditorComponent*>(m_panel->getDocument(0));
}

juce::String ContentComp::ObjectTypeName(Gemvane_FileEditorComponent* panel)
{
    if (panel == nullptr) return {};
    // The explicit UTF-8 pointer is needed because juce::String reads a plain char pointer as
    // ASCII.
    return juce::String(juce::CharPointer_UTF8(panel->GetViewObjectName().GetText()));
}

juce::ApplicationCommandTarget* ContentComp::getNextCommandTarget()
{
    // Commands this component does not handle go on to the nearest parent that is a command
    // target.
    return findFirstTargetParentComponent();
}

// ---- Menus

juce::StringArray ContentComp::getMenuBarNames()
{
    Gemvane_FileEditorComponent* panel = GetActivePanel();
    // Without a panel, or on a "File" object, there is nothing to edit or control, so those two
    // menus are left out.
    if (panel == nullptr || ObjectTypeName(panel) == "File") return {"File", "Options", "Tools", "Help"};
    return {"File", "Edit", "Control", "Tools", "Options", "Help"};
}

juce::PopupMenu ContentComp::getMenuForIndex(int, const juce::String& name)
{
    // Chosen by name because the index shifts between the two menu bars: "Tools" is 2 in the short
    // one and 3 in the long one.
    if (name == "File") return FileMenu();
    if (name == "Edit") return EditMenu();
    if (name == "Control") return ControlMenu();
    if (name == "Tools") return ToolsMenu();
    if (name == "Options") return OptionsMenu();
    if (name == "Help") return HelpMenu();
    return {};
}

void ContentComp::AddCommand(juce::PopupMenu& menu, int id)
{
    // The command manager supplies the item's text, shortcut and state from getCommandInfo and
    // invokes the command when the item is picked.
    menu.addCommandItem(m_window.GetCommandManager(), id);
}

juce::PopupMenu ContentComp::FileMenu()
{
    using namespace GemvaneCommand;
    juce::PopupMenu menu;
    Gemvane_FileEditorComponent* panel = GetActivePanel();
    AddCommand(menu, kNew);
    AddCommand(menu, kOpen);
    // Close needs just an active document of any type, whereas Save and the exports need a
    // document panel.
    if (m_panel != nullptr && m_panel->getActiveDocument() != nullptr) AddCommand(menu, kClose);
    if (panel != nullptr)
    {
        AddCommand(menu, kSave);
        AddCommand(menu, kSaveAs);
    }
    AddCommand(menu, kImport);
    if (panel != nullptr)
    {
        juce::PopupMenu exports;
        AddCommand(exports, kExportSynth);
        AddCommand(exports, kExportMix);
        Gemvane_FileAdaptor* adaptor = panel->GetFileAdaptor();
        // The rules exports are added just when the panel has an adaptor and that adaptor reports
        // a synth container.
        if (adaptor != nullptr && adaptor->IsInSynthContainer())
        {
            exports.addSeparator();
            AddCommand(exports, kExportRules);
            exports.addSeparator();
            AddCommand(exports, kSaveAsRules);
        }
        menu.addSubMenu("Export...", exports);
    }

    juce::RecentlyOpenedFilesList& recent = m_window.GetRecentFiles();
    // Must come before the ids are given out, since removing a file shifts the indices after it.
    recent.removeNonExistentFiles();
    if (recent.getNumFiles() > 0)
    {
        juce::PopupMenu files;
        // The id carries the index in the list, not the position in the menu. If file 1 is
        // skipped, file 2 still gets kRecentFile + 2 and menuItemSelected finds the right one.
        for (int i = 0; i < recent.getNumFiles(); ++i)
            if (recent.getFile(i).exists()) files.addItem(kRecentFile + i, recent.getFile(i).getFullPathName());
        menu.addSeparator();
        menu.addSubMenu("Recent Files", files);
    }
    menu.addSeparator();
    AddCommand(menu, m_window.IsHosted() ? kHide : kExit);
    return menu;
}

juce::PopupMenu ContentComp::EditMenu()
{
    using namespace GemvaneCommand;
    juce::PopupMenu menu;
    Gemvane_FileEditorComponent* panel = GetActivePanel();
    const juce::String type = ObjectTypeName(panel);
    // Covers the same cases in which getMenuBarNames leaves "Edit" out; the result is an empty
    // menu.
    if (panel == nullptr || type == "File") return menu;
    AddCommand(menu, kUndo);
    AddCommand(menu, kRedo);
    menu.addSeparator();
    // A piece gets no add, cut, copy or delete, just the parameter copy and paste.
    if (type == "Piece")
    {
        AddCommand(menu, kCopyParameter);
        AddCommand(menu, kPaste);
    }
    else
    {
        for (int id : {kAdd, kCut, kCopy, kCopyParameter, kPaste, kDelete}) AddCommand(menu, id);
    }
    menu.addSeparator();
    for (int id : {kDefaultParameter, kDefaultColumn, kDefaultRow}) AddCommand(menu, id);
    if (type == "Voice")
    {
        menu.addSeparator();
        AddCommand(menu, kMergeFromTemplate);
        AddCommand(menu, kMergeFromFile);
    }
    return menu;
}

juce::PopupMenu ContentComp::ControlMenu()
{
    using namespace GemvaneCommand;
    juce::PopupMenu menu;
    Gemvane_FileEditorComponent* panel = GetActivePanel();
    if (panel == nullptr) panel = GetControlledPanel();
    if (panel == nullptr) return menu;
    const bool play = !m_window.IsHosted();
    if (play) AddCommand(menu, kPlay);
    if (ObjectTypeName(panel) == "Voice")
    {
        // A hosted window has no Play item, so the separator is dropped too and the menu does not
        // begin with one. Hosted and not on a voice, the menu is empty.
        if (play) menu.addSeparator();
        for (int id : {kSoloVoice, kUnmuteAllVoices, kMuteAllVoices}) AddCommand(menu, id);
    }
    return menu;
}

juce::PopupMenu ContentComp::ToolsMenu()
{
    using namespace GemvaneCommand;
    juce::PopupMenu menu;
    AddCommand(menu, kScriptWindow);
    if (GetActivePanel() != nullptr || GetControlledPanel() != nullptr) AddCommand(menu, kMidiFileCooker);
    juce::PopupMenu folders;
    for (int id : {kMidiRecordings, kDataFolder, kSynthTgFolder, kSynthFxFolder}) AddCommand(folders, id);
    menu.addSubMenu("Show Folders", folders);
    return menu;
}

juce::PopupMenu ContentComp::OptionsMenu()
{
    using namespace GemvaneCommand;
    juce::PopupMenu menu;
    AddCommand(menu, kCheckForUpdate);
    menu.addSeparator();
    AddCommand(menu, kPreferences);
    menu.addSeparator();
    AddCommand(menu, kResetColumnWidths);
    // A hosted window ends here and gets no Devices menu.
    if (m_window.IsHosted()) return menu;
    KxContext* context = m_window.GetAppContext();
    juce::PopupMenu output, input;
    // Without a context both device menus stay empty but are still added.
    if (context != nullptr)
    {
        // Device i has the command kOutputDevice + i. The cap keeps the ids inside their block of
        // kDeviceSlots: devices beyond it are not listed. The input loop works the same way.
        for (int i = 0; i < context->GetOutputDeviceNames().GetCount() && i < kDeviceSlots; ++i)
            AddCommand(output, kOutputDevice + i);
        for (int i = 0; i < context->GetInputDeviceNames().GetCount() && i < kDeviceSlots; ++i)
            AddCommand(input, kInputDevice + i);
    }
    juce::PopupMenu devices;
    devices.addSubMenu("Output", output);
    devices.addSubMenu("Input", input);
    menu.addSeparator();
    menu.addSubMenu("Devices", devices);
    return menu;
}

juce::PopupMenu ContentComp::HelpMenu()
{
    using namespace GemvaneCommand;
    juce::PopupMenu menu;
    AddCommand(menu, kUserGuide);
    AddCommand(menu, kForum);
    AddCommand(menu, kAbout);
    menu.addSeparator();
    juce::PopupMenu tools;
    AddCommand(tools, kMixerPage);
    AddCommand(tools, kLyricGeneratorPage);
    menu.addSubMenu("More Quenvar Tools", tools);
    return menu;
}

void ContentComp::menuItemSelected(int id, int)
{
    // Lower ids are commands, which the command manager has already been given.
    if (id < GemvaneCommand::kRecentFile) return;
    const int index = id - GemvaneCommand::kRecentFile;
    juce::RecentlyOpenedFilesList& recent = m_window.GetRecentFiles();
    // The list may have become shorter since the menu was built. With two files left, kRecentFile
    // + 2 gives index 2 and is ignored.
    if (index >= recent.getNumFiles()) return;
    const juce::String path = recent.getFile(index).getFullPathName();
    // The path is passed on instead of the index, so a later change to the list cannot alter which
    // file is meant.
    if (path.isNotEmpty()) m_window.PostOpenRecent(path);
}
