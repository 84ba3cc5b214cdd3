/*
 * Builds and tears down the editor window, keeps its preferences, opens documents by path and
 * decides whether closing may lead to quitting. The constructor mounts archives and reads
 * preferences before it creates the document area, because that area uses both; the destructor
 * stores preferences while the area still exists, then releases things in dependency order.
 * Functions that act on documents ask the area for its panels each time, so no second list has to
 * be kept in step. Closing and quitting both store a half-typed cell value first, then look at
 * each panel's unsaved state.
 */
#include "editor/script/GemvaneWindowScriptApi.h"
#include "editor/window/Gemvane_Window.h"

#include <cerrno>
#include <cstring>

#include "base/KxContext.h"
#include "base/KxFileSystem.h"
#include "base/KxMemory.h"
#include "editor/look/Gemvane_MultiDocumentPanel.h"
#include "editor/panel/Gemvane_FileAdaptor.h"
#include "editor/panel/Gemvane_FileEditorComponent.h"
#include "editor/prefs/GemvanePreferencesFile.h"
#include "editor/table/Component_MapsToComponentCell.h"
#include "editor/templates/Gemvane_TemplateSelector.h"
#include "editor/window/ContentComp.h"
#include "editor/window/GemvaneWindowMessage.h"
#include "editor/window/KxSplashScreen.h"
#include "platform/KxFileStamp.h"
#include "platform/KxUserFolders.h"
#include "resources/GemvaneMountArchives.h"

namespace
{
// Raised in the constructor and lowered in the destructor; atomic, so the count can be read from
// any thread.
std::atomic<int> g_windowCount{0};

// The built-in logo of the document area, in the user-interface core archive.
constexpr const char* kLogoPath = "quenvar/gemvane/images/logo.png";

// A null pointer becomes an empty string, since CharPointer_UTF8 would otherwise be read through
// null.
juce::String WindowUtf8(const char* text)
{
    return juce::String(juce::CharPointer_UTF8(text != nullptr ? text : ""));
}
}  // namespace

int Gemvane_Window::GetWindowCount()
{
    return g_windowCount.load();
}

// Multiplying before dividing loses at most a fraction of a pixel per side. A 1920 by 1080 area at
// the origin gives 1280 by 720, placed at 320, 180.
juce::Rectangle<int> Gemvane_Window::DefaultBounds(juce::Rectangle<int> userArea)
{
    const int w = (2 * userArea.getWidth()) / 3;
    const int h = (2 * userArea.getHeight()) / 3;
    return juce::Rectangle<int>(w, h).withCentre(userArea.getCentre());
}

Gemvane_Window::Gemvane_Window(VosContext* sound, KxContext* application, bool hosted)
    : juce::DocumentWindow("Gemvane", juce::Colour(kBackground), juce::DocumentWindow::allButtons, true),
      m_application(application),
      m_sound(sound),
      m_hosted(hosted)
{
    m_noteFeedback.SetOwnsElements(true);
    Gemvane_FileEditorComponent::SetMainWindow(this);
    ++g_windowCount;

    // The archives must be mounted before the logo is read further down, as its path lies inside
    // one of them.
    mountBuiltInSkin(m_application);
    mountBuiltInArchives(m_application);

    // Preferences are not read yet, so the recent list is empty and the folder found here is the
    // documents folder or the quenvar/gemvane folder in it.
    const KxFile folder = GetDefaultFolder();
    if (!folder.IsEmpty() && !folder.Exists()) folder.CreateFolder();

    // Inside a plug-in the device lists are left alone.
    if (!m_hosted) FillAudioDeviceNames();

    // These defaults have to be set before ReadPreferences, which can overwrite the widths and the
    // layout mode; set afterwards, they would wipe out the stored values.
    m_columnWidths.Clear();
    KxLuaWindowApi::RegisterWindowApi(m_scriptEngine, this);
    m_tempoToShow = 0;
    m_playingPanel = m_currentPanel = nullptr;
    m_outputListOptions = 1;
    m_layoutFlag = false;
    m_layoutMode = 1;

    ReadPreferences();

    m_commandManager = std::make_unique<juce::ApplicationCommandManager>();
    setResizable(true, false);
    setResizeLimits(kMinWidth, kMinHeight, 10000, 10000);

    // The logo stays null when there is no context or no file system; the panel is then given null
    // with size 0.
    int32_t logoSize = 0;
    unsigned char* logo = nullptr;
    if (KxFileSystem* files = m_application != nullptr ? m_application->GetFileSystem() : nullptr)
        logo = files->ReadFile(kLogoPath, &logoSize, false);
    auto panel = std::make_unique<Gemvane_MultiDocumentPanel>(logo, logo != nullptr ? static_cast<size_t>(logoSize) : 0);
    KxFree(logo);
    // Mode 0 means floating windows and any other value means tabs; WritePreferences maps the
    // panel's mode back to 0 or 1.
    panel->setLayoutMode(m_layoutMode == 0 ? juce::MultiDocumentPanel::FloatingWindows
                                           : juce::MultiDocumentPanel::MaximisedWindowsWithTabs);
    panel->setBackgroundColour(juce::Colour(kBackground));
    // A floating window's close button asks as Close does.
    panel->onCloseRequest = [this](juce::Component* document) { return AgreeToClose(document); };
    // A tab's close button closes its document as Close does, after the click.
    panel->onTabClose = [this](juce::Component* document) { PostWindowMessage(GemvaneWindowMessage::kClose, document); };
    // A plain pointer is kept because ownership moves to the content component two steps below.
    // The destructor must null it before the content is deleted.
    m_panel = panel.get();

    m_content = new ContentComp(*this);
    m_content->SetPanel(std::move(panel));
    m_content->setSize(getWidth(), getHeight());
    m_content->resized();

    m_commandManager->registerAllCommandsForTarget(m_content);
    if (auto* app = juce::JUCEApplication::getInstance()) m_commandManager->registerAllCommandsForTarget(app);
    addKeyListener(m_commandManager->getKeyMappings());
    // From here the DocumentWindow deletes the content, so m_content must not be deleted by hand.
    // The false keeps the window from resizing itself to fit the content.
    setContentOwned(m_content, false);
    // Commands reach the content whatever holds the keyboard focus.
    m_commandManager->setFirstCommandTarget(m_content);
    setMenuBar(m_content);
    m_content->setApplicationCommandManagerToWatch(m_commandManager.get());
    // The bar's names follow the active document.
    m_panel->onActiveDocumentChanged = [this] {
        if (m_content != nullptr) m_content->menuItemsChanged();
    };

    setVisible(true);
    startTimer(kStartTimerMs);
    setVisible(true);
}

Gemvane_Window::~Gemvane_Window()
{
    // Stopped first, so that no tick reaches members that are being taken apart below.
    stopTimer();
    if (m_splash != nullptr)
    {
        // Its parent goes with the content: it must not outlive it, nor tell a window that is going.
        m_splash->ForgetListener();
        m_splash->Close();
        m_splash = nullptr;
    }
    --g_windowCount;
    // Must run while m_panel is still set, because the layout mode to store is read from the
    // panel.
    WritePreferences();
    // The menu bar uses the content as its model and the key listener belongs to the command
    // manager, so both are detached before those objects go.
    setMenuBar(nullptr);
    removeKeyListener(m_commandManager->getKeyMappings());
    m_playingPanel = m_currentPanel = nullptr;
    m_publish.Detach();
    // The three callbacks capture this window; cleared here, they cannot call into it while the
    // documents are deleted.
    if (m_panel != nullptr) m_panel->onActiveDocumentChanged = nullptr;
    if (m_panel != nullptr) m_panel->onCloseRequest = nullptr;
    if (m_panel != nullptr) m_panel->onTabClose = nullptr;
    // With this null, GetDocumentPanels returns an empty list, so nothing called during the
    // teardown walks over panels that are half gone.
    m_panel = nullptr;
    clearContentComponent();  // deletes the content, the document area and its panels
    m_content = nullptr;
    // Released only after the content, which as a menu model is registered with this manager and
    // unregisters itself when destroyed.
    m_commandManager.reset();
    KxLuaWindowApi::UnregisterWindowApi(m_scriptEngine);
    {
        // The audio thread moves notes into this list under the same lock.
        const juce::ScopedLock lock(m_feedbackLock);
        m_noteFeedback.Clear();
    }
    // Another window may have registered itself since; its registration is kept.
    if (Gemvane_FileEditorComponent::GetMainWindow() == this) Gemvane_FileEditorComponent::SetMainWindow(nullptr);
    m_pendingTemplate.reset();
}

// Does nothing without an application context. The names selected are the same two that are added
// to the lists.
void Gemvane_Window::FillAudioDeviceNames()
{
    if (m_application == nullptr) return;
    m_application->GetOutputDeviceNames().Append(KxString(kWaveOut));
    m_application->GetInputDeviceNames().Append(KxString(kWaveIn));
    m_application->GetOutputDeviceName().Assign(kWaveOut);
    m_application->GetInputDeviceName().Assign(kWaveIn);
}

// Hands out pointers to the window's own members, so reading fills them in place and writing sees
// their current values. The result must not outlive the window.
GemvanePreferenceState Gemvane_Window::PreferenceState()
{
    GemvanePreferenceState state;
    state.data = &m_preferences;
    state.widths = &m_columnWidths;
    state.recent = &m_recentFiles;
    state.layoutMode = &m_layoutMode;
    state.checkForUpdate = &m_checkForUpdate;
    state.context = m_application;
    state.hosted = m_hosted;
    return state;
}

// The path is remembered because WritePreferences stores to the same file.
void Gemvane_Window::ReadPreferences()
{
    m_preferencesFile = GemvanePreferencesFile();
    GemvaneReadPreferences(m_preferencesFile, GemvaneOldPreferencesFile(), PreferenceState());
}

void Gemvane_Window::WritePreferences()
{
    // The panel's own layout mode is what the user sees last.
    if (m_panel != nullptr)
        m_layoutMode = m_panel->getLayoutMode() == juce::MultiDocumentPanel::FloatingWindows ? 0 : 1;
    GemvaneWritePreferences(m_preferencesFile, PreferenceState());
}

// Clears the stored widths before the open panels are told, so a panel that asks for a width again
// does not get an old one.
void Gemvane_Window::ResetColumnWidths()
{
    m_columnWidths.Clear();
    for (Gemvane_FileEditorComponent* panel : GetDocumentPanels()) panel->ResetColumnWidths();
}

// Documents of other types, such as the script console, are left out, so the result can be shorter
// than the area's document count.
juce::Array<Gemvane_FileEditorComponent*> Gemvane_Window::GetDocumentPanels() const
{
    juce::Array<Gemvane_FileEditorComponent*> panels;
    if (m_panel == nullptr) return panels;
    for (int i = 0; i < m_panel->getNumDocuments(); ++i)
        if (auto* panel = dynamic_cast<Gemvane_FileEditorComponent*>(m_panel->getDocument(i))) panels.add(panel);
    return panels;
}

// The last candidate that fits wins: the documents folder, then its quenvar/gemvane subfolder if
// it exists, then the folder of the newest recent file. With /home/u/songs/a as newest file the
// result is /home/u/songs, unless the path contains the synth marker.
KxFile Gemvane_Window::GetDefaultFolder()
{
    const juce::String documents = WindowUtf8(KxPlatformDocumentsFolder().c_str());
    juce::String result = documents;
    if (juce::File::isAbsolutePath(documents))
    {
        const juce::File own = juce::File(documents).getChildFile("quenvar").getChildFile("gemvane");
        if (own.isDirectory()) result = own.getFullPathName();
    }
    // This prunes the window's real list, so the missing files are also gone from the next
    // preferences written. It ensures that entry 0 is a file that exists.
    m_recentFiles.removeNonExistentFiles();
    if (m_recentFiles.getNumFiles() > 0)
    {
        const juce::String folder = m_recentFiles.getFile(0).getParentDirectory().getFullPathName();
        if (!folder.contains(kSynthContainerMarker)) result = folder;
    }
    return KxFile(m_application, result.toRawUTF8());
}

Gemvane_FileEditorComponent* Gemvane_Window::OpenPath(const juce::String& path)
{
    if (path.isEmpty() || path[0] == '-') return nullptr;
    if (!juce::File::isAbsolutePath(path) || !juce::File(path).existsAsFile()) return nullptr;
    // Taken before the read: a save asks when another writer came since.
    const KxFileStamp stamp = KxFileStamp::Of(path.toStdString());
    std::unique_ptr<Gemvane_FileAdaptor> adaptor(LoadFile(path));
    if (adaptor == nullptr || m_panel == nullptr) return nullptr;
    auto* panel = new Gemvane_FileEditorComponent(m_application, this);
    panel->setSize(m_panel->getWidth(), m_panel->getHeight());
    // The adaptor is released into the call, so this function no longer frees it, whatever the
    // outcome. Only a panel that failed to open is deleted here.
    if (!panel->OpenDocument(path, adaptor.release()))
    {
        delete panel;
        return nullptr;
    }
    // Comes before the unsaved flag is cleared, so that any change it marks does not make a
    // freshly opened file look edited.
    UpdatePlayThisFile(panel);
    panel->ClearUnsavedChanges();
    // Loaded from a file: Save writes there without asking.
    panel->SetSavedToFile(true);
    panel->SetDiskStamp(stamp);
    if (m_content != nullptr) m_content->menuItemsChanged();
    return panel;
}

// Acts only when the area holds exactly one document panel: it is checked if it is the given one,
// otherwise unchecked. With two or more, the existing choice stays.
void Gemvane_Window::UpdatePlayThisFile(Gemvane_FileEditorComponent* panel)
{
    const juce::Array<Gemvane_FileEditorComponent*> panels = GetDocumentPanels();
    if (panels.size() == 1) panels[0]->SetPlayThisFileChecked(panels[0] == panel);
}

bool Gemvane_Window::SuspendAlwaysOnTop()
{
    const bool wasOnTop = isAlwaysOnTop();
    // A window peer that cannot change the flag (X11) would be made again as
    // a new window, and a host keeping the editor's window would lose it:
    // the flag stays, and JUCE puts dialogs opened meanwhile on top too.
    if (wasOnTop && (getPeer() == nullptr || getPeer()->setAlwaysOnTop(false))) setAlwaysOnTop(false);
    m_wasAlwaysOnTop = wasOnTop;
    return wasOnTop;
}

// The flag may never have been taken off, in which case there is nothing to restore.
void Gemvane_Window::ResumeAlwaysOnTop(bool wasOnTop)
{
    if (wasOnTop && !isAlwaysOnTop()) setAlwaysOnTop(true);
}

void Gemvane_Window::ResumeAlwaysOnTop()
{
    ResumeAlwaysOnTop(m_wasAlwaysOnTop);
}

// The pointer is only compared, never dereferenced, so a queued message may name a panel that has
// been deleted meanwhile.
Gemvane_FileEditorComponent* Gemvane_Window::FindDocumentPanel(const void* pointer) const
{
    if (pointer == nullptr) return nullptr;
    for (Gemvane_FileEditorComponent* panel : GetDocumentPanels())
        if (panel == pointer) return panel;
    return nullptr;
}

// Permission errors get the question about permission; others name the cause, so EISDIR on /tmp/x
// gives "The file /tmp/x cannot be read: it is not a file."
juce::String Gemvane_Window::CannotReadText(const juce::String& path, int error)
{
    if (error == EACCES || error == EPERM) return UnreadableFileText(path);
    const juce::String cause =
        error == EISDIR ? juce::String("it is not a file") : juce::String(juce::CharPointer_UTF8(std::strerror(error)));
    return "The file " + path + " cannot be read: " + cause + ".";
}

bool Gemvane_Window::TellIfUnreadable(const juce::String& path)
{
    // A switch is no path; a share link never comes here.
    if (path.isEmpty() || path[0] == '-') return false;
    // A relative path is not probed but reported as missing, matching OpenPath, which refuses it.
    const int error = juce::File::isAbsolutePath(path) ? KxProbeReadableFile(path.toStdString()) : ENOENT;
    if (error == 0) return false;
    ShowWarning(kLoadAlertTitle, CannotReadText(path, error));
    return true;
}

Gemvane_FileEditorComponent* Gemvane_Window::OpenNamedPath(const juce::String& path)
{
    if (Gemvane_FileEditorComponent* panel = OpenPath(path)) return panel;
    // A file that loads but is no document was told by the load itself.
    TellIfUnreadable(path);
    return nullptr;
}

// Walks from the focused component up to this window and stops at the first table cell. Focus
// outside the window, or in no cell, changes nothing.
void Gemvane_Window::TakeEditInProgress()
{
    juce::Component* focused = juce::Component::getCurrentlyFocusedComponent();
    if (focused == nullptr || !isParentOf(focused)) return;
    // The focus may be in a cell's own text box (a number's, a choice's).
    for (juce::Component* c = focused; c != nullptr && c != this; c = c->getParentComponent())
        if (auto* cell = dynamic_cast<Component_MapsToComponentCell*>(c))
        {
            cell->TakeTypedValue();
            return;
        }
}

bool Gemvane_Window::QuitCheck()
{
    // Must precede the loop: a value still being typed may be what makes a document changed.
    TakeEditInProgress();
    for (Gemvane_FileEditorComponent* panel : GetDocumentPanels())
        if (panel->HasUnsavedChanges())
        {
            // The window's own box: closed, it gives the keyboard back to the cell.
            ShowWarning("You have unsaved changes.",
                        "Before quitting Gemvane, you must first save or close your unsaved documents.");
            return false;
        }
    return true;
}

void Gemvane_Window::closeButtonPressed()
{
    // In a host the window is only hidden; its documents stay open and nobody is asked to save.
    if (m_hosted)
    {
        setVisible(false);
        return;
    }
    TakeEditInProgress();
    for (Gemvane_FileEditorComponent* panel : GetDocumentPanels())
    {
        if (!panel->HasUnsavedChanges()) continue;
        SuspendAlwaysOnTop();
        const Gemvane_FileEditorComponent::SaveAnswer answer = panel->SaveIfNeededAndUserAgrees();
        ResumeAlwaysOnTop();
        // Any other answer abandons the whole close. Documents already handled in this loop stay
        // saved, or marked unchanged if discarded.
        if (answer != Gemvane_FileEditorComponent::SaveAnswer::kSaved) return;
        // "Discard" also answers saved but leaves the document changed: the
        // user chose to lose those changes, so the quit check must not refuse.
        if (panel->HasUnsavedChanges()) panel->ClearUnsavedChanges();
    }
    RequestQuit();
}

void Gemvane_Window::RequestQuit()
{
    // Does nothing when no JUCE application object exists.
    if (auto* app = juce::JUCEApplicationBase::getInstance()) app->systemRequestedQuit();
}
