#pragma once
// The composer editor's window in hosted mode as the plug-in's window: the
// document panels' play flags, MIDI choices and listen boxes as the processor
// reads them, the current document it plays, the transport request a
// finished piece leaves, and the saved state (the open documents' paths and
// play flags). Every panel the window makes (new, opened, restored) reports
// its play flag and its closing to the processor; a closing panel's adaptor
// that the processor plays is handed over to it. The window never quits
// the host: close and "Hide" only hide it.
//
// Threads: the message thread, except TakeTransportRequest (any thread).
// The processor plays the panels' adaptors on the host's audio thread
// through the wrappers made here, which live as long as their panel (or,
// handed over, as long as the processor keeps them).
#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "editor/hosting/GemvaneHostSkins.h"
#include "editor/panel/IGemvanePlayThisFileListener.h"
#include "editor/window/Gemvane_Window.h"
#include "plugin/GemvanePluginBudget.h"
#include "plugin/GemvanePluginEditor.h"
#include "plugin/GemvanePluginLimits.h"
#include "plugin/GemvanePluginRestore.h"

class Gemvane_File;
class GemvanePluginFileAdaptor;
class GemvaneUpdateCheck;
class KxNda;
class VosToolkitServices;

// What the window's panels need of the toolkit in the processor's context:
// the sound services, their registration and the panels' host skin (the
// toolkit's own skin over the built-in skin folder; the plug-in has no
// mixer). A base of the window made before it and gone after its panels.
// The editor's parts that live in later libraries, registered once per process
// as the desktop program registers them: the mixer's skin and node buttons (the
// network view's cells), the mixer behind "Export as mix" and the sound-design
// dialogs (the network view's sound editors).
void GemvanePluginRegisterEditorParts();

class GemvanePluginToolkit
{
public:
    GemvanePluginToolkit(VosContext* sound, KxContext* application);
    ~GemvanePluginToolkit();
    GemvanePluginToolkit(const GemvanePluginToolkit&) = delete;
    GemvanePluginToolkit& operator=(const GemvanePluginToolkit&) = delete;

private:
    std::unique_ptr<VosToolkitServices> m_services;
    KxNda* m_registration = nullptr;
    std::unique_ptr<IGemvaneHostSkinFactory> m_skinFactory;
    std::unique_ptr<GemvaneHostSkins> m_skins;
};

class GemvanePluginHostedWindow : private GemvanePluginToolkit,
                                  public Gemvane_Window,
                                  public IGemvanePluginWindow,
                                  public IGemvanePlayThisFileListener
{
public:
    GemvanePluginHostedWindow(VosContext* sound, KxContext* application);
    ~GemvanePluginHostedWindow() override;

    // The first panel whose play flag is set, else the first panel; its
    // adaptor (null with no panel or no document) and the panel in `editor`.
    IGemvanePluginAdaptor* FindPlayingEditor(Gemvane_FileEditorComponent** editor);
    // The transport choices of the panel showing `document`; empty or false without one.
    juce::String GetMidiOutputName(Gemvane_File* document);
    juce::String GetMidiInputName(Gemvane_File* document);
    bool GetSyncFlag(Gemvane_File* document);
    bool GetListenFlag(Gemvane_File* document);
    // Stores a piece's end (13 play again, 14 stop) for the processor's next block.
    void RequestTransport(int32_t request) { m_request.store(request); }

    // IGemvanePluginWindow
    juce::Component* GetComponent() override { return this; }
    void SetEditorListener(IGemvanePluginEditorListener* listener) override { m_listener = listener; }
    void SetMidiListMode(int32_t mode) override { SetOutputListOptions(mode); }
    void DescribePlayingEditor(GemvanePluginSelection* selection) override;
    void SetExclusivePlayFlag(Gemvane_FileEditorComponent* editor, bool onlyIfSingle) override;
    void SetCurrentDocument(Gemvane_FileEditorComponent* editor) override;
    void DocumentStarted(Gemvane_FileEditorComponent* editor) override;
    void DocumentStopped(Gemvane_FileEditorComponent* editor) override;
    void SetTempoDisplay(int32_t beatsPerMinute) override { SetTempoToShow(beatsPerMinute); }
    int32_t TakeTransportRequest() override { return m_request.exchange(0); }
    bool GetBoolPreference(const char* name) override;
    void CheckForUpdate() override;
    void ShowHosted() override;
    std::unique_ptr<juce::XmlElement> SavePluginState() override;
    using IGemvanePluginWindow::RestorePluginState;
    void RestorePluginState(const juce::XmlElement& state, std::chrono::steady_clock::time_point deadline) override;

    // IGemvanePlayThisFileListener
    void OnPlayThisFileChanged(Gemvane_FileEditorComponent* panel, bool checked) override;
    bool OnPanelClosing(Gemvane_FileEditorComponent* panel, Gemvane_FileAdaptor* adaptor) override;

    // Gemvane_Window
    void UpdatePlayThisFile(Gemvane_FileEditorComponent* panel) override;
    void handleMessage(const juce::Message& message) override;
    void timerCallback() override;

    // The update check against the version file at `address`; false when none started.
    bool StartUpdateCheck(const std::string& address);
    GemvaneUpdateCheck* GetUpdateCheck() const { return m_updateCheck.get(); }

    // The document panels in panel order.
    juce::Array<Gemvane_FileEditorComponent*> GetPanels() const;
    // The paths of the last restored state that did not open; saved back in
    // their place until a later state no longer names them or the file is opened.
    // Documents a state loads share the instance's budget (GemvanePluginBudget).
    std::vector<std::string> GetMissingPaths() const;
    // The entries of the last restored state that did not open, each with why
    // (what the window shows the user), and whether some are still to open.
    std::vector<std::pair<std::string, std::string>> GetUnopenedEntries() const;
    bool IsRestoring() const;
    bool OpensWhatPlays() const override;
    // The note the window shows when the user next opens it (empty: none).
    juce::String GetPendingNote() const { return m_deferredWarning.second; }

protected:
    void RequestQuit() override { setVisible(false); }
    // The plug-in reads a document no larger with its window than without.
    int64_t GetDocumentFileMaxBytes() const override { return static_cast<int64_t>(kGemvaneMaxPluginDocumentFileBytes); }
    void ShowWarning(const juce::String& title, const juce::String& text) override;

private:
    static constexpr const char* kTitle = "Gemvane";
    // The title names the open documents (but `closing`).
    void UpdateTitle(Gemvane_FileEditorComponent* closing = nullptr);
    Gemvane_FileEditorComponent* FindPanelOf(Gemvane_File* document) const;
    // The processor's view of a panel's adaptor, made on first use.
    IGemvanePluginAdaptor* AdaptorOf(Gemvane_FileEditorComponent* panel);

    // An entry of the last restored state, in its order: its panel, or (null)
    // the path that did not open, saved back in its place.
    struct StateEntry
    {
        Gemvane_FileEditorComponent* panel;
        std::string path;
        bool play;
        bool pending = false;  // still to open
        std::string why;       // why it did not open
        bool first = false;    // the entry the state ticks: it opens first
    };
    // Opens a state's entry within the budget and the restore's bounds; null
    // (logged, and why kept) when it does not open.
    Gemvane_FileEditorComponent* OpenEntry(StateEntry& entry, GemvanePluginRestore& restore);
    // Opens the restore's next pending entry; false when none remains.
    bool OpenNextPending();
    // Ends a restore: the first panel ticked when none is, the title, and the
    // entries that did not open told to the user.
    void FinishRestore();
    // The running transport starts what is now selected when it is not
    // `before` or that panel closed (the previous document's notes end as it stops).
    void PlayIfSelectionChanged(Gemvane_FileEditorComponent* before, bool beforeClosed = false);

    IGemvanePluginEditorListener* m_listener = nullptr;
    std::vector<StateEntry> m_entries;
    GemvanePluginBudget m_budget;
    std::map<Gemvane_FileEditorComponent*, size_t> m_costs;  // what each loaded panel was charged
    bool m_restoring = false;
    // The state ticks an entry and the user has not ticked a panel since: while
    // that entry is not open its tick is saved, not that of the panel playing in its stead.
    bool m_tickHeld = false;
    std::pair<juce::String, juce::String> m_deferredWarning;  // title and text
    std::map<Gemvane_FileEditorComponent*, std::unique_ptr<GemvanePluginFileAdaptor>> m_adaptors;
    std::atomic<int32_t> m_request{0};
    std::unique_ptr<GemvaneUpdateCheck> m_updateCheck;
    std::unique_ptr<GemvanePluginRestore> m_restore;  // the last state's, while entries are to open
    bool m_inHostCall = false;
    GemvanePluginRestoreLoader m_loader{[this] { return OpenNextPending(); }};  // last: stops first
};

// The factory the deliverable registers: the hosted editor window when the
// framework has a display, else the document list without a screen (a host
// that runs without one); the processor's own empty adaptor either way.
class GemvanePluginWindowFactory : public IGemvanePluginEditorFactory
{
public:
    IGemvanePluginWindow* CreateWindow(VosContext* sound, KxContext* application) override;
    IGemvanePluginAdaptor* CreateAdaptor(KxContext* application) override;
};
