#pragma once
// The editor's one top-level window, in the desktop program and (hosted mode)
// inside the plug-in. It owns the editor-wide state: preferences, recent
// files, column widths, look-and-feel, the document area and the command
// manager, and the notes the playing document reports. It mounts the built-in
// archives, names the audio devices, drives the playing panel's display with
// its timer, starts and stops playback and decides whether the program may
// quit. Files: Gemvane_Window.cpp (construction, destruction, preferences,
// folders, close and quit), Gemvane_WindowPlay.cpp (timer, play, stop, note
// feedback), Gemvane_WindowLoad.cpp (loading documents into adaptors).
//
// Threads: everything on the message thread except OnNoteEventFeedback,
// which the audio thread calls (it only relinks nodes under the feedback lock).
#include <atomic>
#include <memory>
#include <string>

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include "base/KxElementList.h"
#include "base/KxFile.h"
#include "composer/runtime/NoteEventFeedback.h"
#include "composer/script/KxLuaEngine.h"
#include "editor/look/GemvaneLookAndFeel.h"
#include "editor/panel/GemvaneRenderPublish.h"
#include "editor/prefs/GemvaneColumnWidths.h"
#include "editor/prefs/GemvanePreferenceData.h"
#include "editor/window/IKxSplashScreenListener.h"
#include "platform/KxQueuedWindowEvents.h"
#include "sound/nodes/FxPGemvane.h"

class GemvaneWindowMessage;
class ContentComp;
class IGemvaneLauncher;
class KxSplashScreen;
class Gemvane_FileAdaptor;
class Gemvane_FileEditorComponent;
class Gemvane_MultiDocumentPanel;
class Gemvane_TemplateSelector;
class KxContext;
class luaConsole;
class VosContext;

class Gemvane_Window : public juce::DocumentWindow,
                       public juce::Timer,
                       public NoteEventFeedbackListener,
                       public juce::MessageListener,
                       public IKxSplashScreenListener,
                       public IGemvaneTableColumnWidthPreferenceSupplier
{
public:
    static constexpr juce::uint32 kBackground = 0xff3399ff;
    static constexpr int kStartTimerMs = 10;
    static constexpr int kPlayTimerMs = 250;
    static constexpr int kMinWidth = 500;
    static constexpr int kMinHeight = 400;
    // The audio device names the desktop program offers.
    static constexpr const char* kWaveOut = "Wave Out";
    static constexpr const char* kWaveIn = "Wave In";
    // Folders under this marker belong to the synth product's sandbox and are
    // never offered as the default folder.
    static constexpr const char* kSynthContainerMarker = "Containers/org.sylbrin.sylbrin";

    // hosted: false in the desktop program, true inside the plug-in.
    Gemvane_Window(VosContext* sound, KxContext* application, bool hosted = false);
    ~Gemvane_Window() override;

    // The window the program is built around, and how many exist.
    static int GetWindowCount();

    // The window's bounds on a display's user area: two thirds of each side, centred.
    static juce::Rectangle<int> DefaultBounds(juce::Rectangle<int> userArea);

    // Playback of a document panel (acting on the current window).
    void PlayPanel(Gemvane_FileEditorComponent* panel, const juce::String& output, const juce::String& input,
                   bool sync);
    void StopPanel(Gemvane_FileEditorComponent* panel);

    // Audio thread: moves the reported notes to the window's list.
    void OnNoteEventFeedback(TKxElementList<NoteEventFeedback>* notes) override;
    void OnSplashClosed() override;

    // Load operations: a new document adaptor bound to the document's
    // player, with the window's preference data, or null (after a warning
    // when the content does not load; a file that cannot be read, an empty
    // template and a missing stream stay silent).
    Gemvane_FileAdaptor* LoadFile(const juce::String& path);
    // The largest document file LoadFile reads (a larger one is refused before
    // it is read); a window hosted in another program may set its own.
    virtual int64_t GetDocumentFileMaxBytes() const;
    Gemvane_FileAdaptor* NewFromTemplate(juce::InputStream* stream);
    Gemvane_FileAdaptor* ImportFromClipboard();
    Gemvane_FileAdaptor* NewSimpleFile();
    // A warning message box, shown while always-on-top is suspended (virtual:
    // the plug-in's window logs it while a host restores a project).
    virtual void ShowWarning(const juce::String& title, const juce::String& text);

    // Opens a document file in a new panel; null when it names a switch, no
    // readable file, or a file that does not load.
    virtual Gemvane_FileEditorComponent* OpenPath(const juce::String& path);
    // OpenPath for a path the user named (command line, second start, recent
    // file): one that is missing or cannot be read is told, as File > Open does.
    Gemvane_FileEditorComponent* OpenNamedPath(const juce::String& path);
    // True after telling the user that `path` is missing or cannot be read;
    // false when it is a regular file this process may read.
    bool TellIfUnreadable(const juce::String& path);
    // The typed but unconfirmed value of the cell holding the keyboard focus
    // is stored, as leaving the cell does: a save, a close or a quit first
    // takes it, so it is saved or asked about.
    void TakeEditInProgress();
    // Whether the program may quit: false, with a message, while a document
    // panel has unsaved changes.
    bool QuitCheck();
    // The program's quit request (the Exit command, after QuitCheck).
    void RequestProgramQuit() { RequestQuit(); }
    KxFile GetDefaultFolder();
    // Called for every new or opened document panel once it is in the area
    // (the plug-in's window also gives it its listener there).
    virtual void UpdatePlayThisFile(Gemvane_FileEditorComponent* panel);

    // Always-on-top is off while a modal box of the window shows. Suspend
    // answers whether the window was on top; Resume(true) puts it back (the
    // form without an argument uses the answer of the last Suspend).
    bool SuspendAlwaysOnTop();
    void ResumeAlwaysOnTop(bool wasOnTop);
    void ResumeAlwaysOnTop();
    // The pointer when it is one of the document area's document panels, else null.
    Gemvane_FileEditorComponent* FindDocumentPanel(const void* pointer) const;

    // ---- Posting (any thread; handled in order on the message thread)
    void PostWindowMessage(int id, void* pointer = nullptr);
    // What the message does, now (message thread): a command's key runs it
    // here, before the keys typed after it.
    void RunWindowMessage(const GemvaneWindowMessage& message);
    // Opens a recent file later (the message carries its own copy of the path).
    void PostOpenRecent(const juce::String& path);
    // The end of a piece (13 to play again, 14 to stop) and MIDI clock (15 start, 16 stop).
    void PostPlayOrStop(Gemvane_FileEditorComponent* panel, bool play);
    void PostMidiSync(Gemvane_FileEditorComponent* panel, bool start);

    // ---- Document operations (Gemvane_WindowDocuments.cpp)
    // A file chosen by the user in a new panel; null when none was chosen or it did not load.
    Gemvane_FileEditorComponent* Open();
    // Closes a document of the area: a changed document panel asks first.
    void Close(juce::Component* document);
    // The script console (message 28): the open one shown, else a new one added; null when refused.
    luaConsole* ShowScriptConsole();
    // Tells the log, and the script console when one is open, of network
    // markers the synthesizer refused for their size since the last call.
    void TellRefusedMarkers();
    // A new untitled document from the template the selector holds, else
    // (null, or "Simple file") the built-in simple document; a template that
    // does not load falls back to the simple document after its warning.
    // Null when none could be made, when the template could not be read, or
    // when the selector is not the one the last choice left pending.
    // Deletes the selector.
    Gemvane_FileEditorComponent* NewFromTemplateSelection(void* selector);
    // Shows the template selector; a choice posts the selector with message 19.
    void ChooseTemplate();
    // The load alert of a document file that cannot be read or is no document.
    static constexpr const char* kLoadAlertTitle = "Could not load file";
    static constexpr const char* kLoadAlertText = "Was the selected file a valid Gemvane file?";
    // The load alert's text for a file this user may not read.
    static juce::String UnreadableFileText(const juce::String& path)
    {
        return "The file " + path + " cannot be read - do you have permission to read it?";
    }
    // Why a chosen path cannot be opened as a document (not a regular file,
    // too large, unreadable), found without reading it; empty when it can be read.
    static juce::String RefusedFileText(const juce::String& path);
    // JUCE's file chooser reads the user-folders file whole and blocking:
    // false, after telling the user why, when that file is hostile.
    bool MayShowFileChooser();
    // Why no file chooser is shown: the user-folders file it reads is hostile.
    static constexpr const char* kChooserRefusedTitle = "Cannot show the file chooser";
    static constexpr const char* kChooserRefusedText =
        "The file ~/.config/user-dirs.dirs is not an ordinary text file (it is a pipe, a device or a very large "
        "file), so your folders cannot be listed. Replace it with an ordinary file and try again.";
    // The load alert's text for a file that cannot be read, from the system's error number.
    static juce::String CannotReadText(const juce::String& path, int error);
    static constexpr const char* kNewTemplateTitle = "Select Template from which to create your new file...";
    // The clipboard's document in a new untitled panel; null after the loader's message.
    Gemvane_FileEditorComponent* ImportClipboardDocument();
    // Saves under the panel's file, or, for a document never saved, under
    // the name the user chooses.
    juce::FileBasedDocument::SaveResult Save(Gemvane_FileEditorComponent* panel);
    void SaveAs(Gemvane_FileEditorComponent* panel);
    // The composer part alone under a name the user chooses; the document stays changed.
    void SaveAsRules(Gemvane_FileEditorComponent* panel);
    void ExportSynthToClipboard(Gemvane_FileEditorComponent* panel);
    void ExportRulesToClipboard(Gemvane_FileEditorComponent* panel);
    // The document as a one-cell mix: on the clipboard, or in a new mail.
    void ExportMix(Gemvane_FileEditorComponent* panel, bool byMail);
    // The preferences dialog, modally (message 29); virtual so tests need no modal loop.
    virtual void ShowPreferences();
    // Asks, then forgets the stored column widths.
    void ConfirmResetColumnWidths();
    // Messages 33 to 36: a folder in the file manager.
    void ShowFolder(int messageId);
    // An information message box, shown while always-on-top is suspended.
    void ShowInformation(const juce::String& title, const juce::String& text);

    // Web pages, folders and mail go through this (the system's by default).
    void SetLauncher(IGemvaneLauncher* launcher) { m_launcher = launcher; }
    IGemvaneLauncher& GetLauncher();
    // A page of the maker's web site over https (nothing when the host setting is unusable).
    bool OpenWebPage(const char* path);

    // Column widths of the parameter tables.
    int GetColumnWidth(int view, int column) override { return m_columnWidths.GetColumnWidth(view, column); }
    void SetColumnWidth(int view, int column, int width) override
    {
        m_columnWidths.SetColumnWidth(view, column, width);
    }
    void ResetColumnWidths();

    void ReadPreferences();
    void WritePreferences();

    void closeButtonPressed() override;
    void timerCallback() override;
    void handleMessage(const juce::Message& message) override;

    // Accessors.
    KxContext* GetAppContext() const { return m_application; }
    VosContext* GetSoundContext() const { return m_sound; }
    bool IsHosted() const { return m_hosted; }
    Gemvane_MultiDocumentPanel* GetMultiDocumentPanel() const { return m_panel; }
    ContentComp* GetContentComp() const { return m_content; }
    juce::ApplicationCommandManager* GetCommandManager() const { return m_commandManager.get(); }
    GemvanePreferenceData& GetPreferenceData() { return m_preferences; }
    juce::RecentlyOpenedFilesList& GetRecentFiles() { return m_recentFiles; }
    const juce::File& GetPreferencesFile() const { return m_preferencesFile; }
    GemvaneLookAndFeel& GetLookAndFeel() { return m_lookAndFeel; }
    Gemvane_FileEditorComponent* GetPlayingPanel() const { return m_playingPanel; }
    // What the render publishes of the playing document (not hosted).
    GemvaneRenderPublish& GetRenderPublish() { return m_publish; }
    Gemvane_FileEditorComponent* GetCurrentPanel() const { return m_currentPanel; }
    // Whether a document (panel or console) may close: a changed panel asks
    // as Close does; a panel that may close stops being the current one.
    bool AgreeToClose(juce::Component* document);
    // A panel that goes is no longer the current or the playing one.
    void ForgetPanel(Gemvane_FileEditorComponent* panel);
    int GetPendingTransportRequest() const { return m_pendingTransport; }
    void SetPendingTransportRequest(int request) { m_pendingTransport = request; }
    int GetOutputListOptions() const { return m_outputListOptions; }
    // The MIDI output choices new document panels offer (MidiDeviceNames options).
    void SetOutputListOptions(int options) { m_outputListOptions = options; }
    bool IsSplashShown() const { return m_splashShown; }
    // The splash screen over the content, or null; the content component opens it.
    KxSplashScreen* GetSplash() const { return m_splash; }
    void SetSplash(KxSplashScreen* splash) { m_splash = splash; }
    bool GetLayoutFlag() const { return m_layoutFlag; }
    void SetLayoutFlag(bool flag) { m_layoutFlag = flag; }
    int GetLayoutMode() const { return m_layoutMode; }
    bool GetCheckForUpdateAtStart() const { return m_checkForUpdate; }
    void SetCheckForUpdateAtStart(bool on) { m_checkForUpdate = on; }
    // Hosted mode: a tempo the plug-in shell gives the playing panel's display.
    void SetTempoToShow(int tempo) { m_tempoToShow.store(tempo); }
    // Notes waiting for the next tick (takes the feedback lock).
    int GetPendingNoteCount();
    KxLuaEngine& GetScriptEngine() { return m_scriptEngine; }

protected:
    // Asks the user for a file with JUCE's own chooser; an empty file when
    // cancelled. Tests answer themselves.
    virtual juce::File ChooseFile(bool forSaving, const juce::String& title, const juce::File& start,
                                  const juce::String& patterns);
    // Puts a text on the clipboard; 0, or -1 when the clipboard refuses it.
    virtual int PutOnClipboard(const char* text);
    // Asks the program to quit (the application's quit request); the plug-in
    // and tests answer otherwise.
    virtual void RequestQuit();
    // Shows the selector in the modal template dialog (closed by a choice,
    // its close button or Escape) and returns when it has ended. Tests answer
    // themselves.
    virtual void RunTemplateDialog(Gemvane_TemplateSelector* selector, const juce::String& title);

private:
    void FillAudioDeviceNames();
    Gemvane_FileAdaptor* AdaptorFor(const uint8_t* bytes, int64_t length);
    void StartFeedback(Gemvane_FileEditorComponent* panel);
    void EndFeedback();
    // Adds an untitled document panel for the adaptor (which it takes).
    Gemvane_FileEditorComponent* AddUntitledPanel(Gemvane_FileAdaptor* adaptor, const char* fileName);
    // Writes the document into a text: the synth container (synth) or the
    // composer document alone; empty when nothing was written.
    std::string WriteDocumentText(Gemvane_FileEditorComponent* panel, bool synth, bool& adaptorFailed);
    // Line "1363" of the mixer's catalogue, which the mix mail carries.
    juce::String MixMailLine();
    // The save as after the user chose a file (composerOnly: the composer part alone).
    juce::FileBasedDocument::SaveResult SaveAsChosenFile(Gemvane_FileEditorComponent* panel, bool composerOnly = false);
    // The document panels of the document area, in panel order.
    juce::Array<Gemvane_FileEditorComponent*> GetDocumentPanels() const;
    struct GemvanePreferenceState PreferenceState();

    KxContext* m_application;
    VosContext* m_sound;
    bool m_splashShown = false;
    int64_t m_refusedMarkersSeen = 0;  // network markers refused for their size, already told
    KxSplashScreen* m_splash = nullptr;  // deletes itself; told to forget us when we go first
    ContentComp* m_content = nullptr;  // owned by the DocumentWindow
    KxLuaEngine m_scriptEngine;
    const bool m_hosted;
    int m_outputListOptions = 1;
    int m_pendingTransport = 0;
    bool m_layoutFlag = false;
    int m_layoutMode = 1;
    bool m_checkForUpdate = true;
    GemvaneLookAndFeel m_lookAndFeel;
    GemvanePreferenceData m_preferences;
    std::unique_ptr<juce::ApplicationCommandManager> m_commandManager;
    Gemvane_MultiDocumentPanel* m_panel = nullptr;  // owned by the content component
    juce::File m_preferencesFile;
    juce::RecentlyOpenedFilesList m_recentFiles;
    juce::CriticalSection m_feedbackLock;
    TKxElementList<NoteEventFeedback> m_noteFeedback;
    Gemvane_FileEditorComponent* m_playingPanel = nullptr;
    Gemvane_FileEditorComponent* m_currentPanel = nullptr;
    std::atomic<int> m_tempoToShow{0};
    GemvaneRenderPublish m_publish;
    GemvaneColumnWidths m_columnWidths;
    bool m_wasAlwaysOnTop = false;
    IGemvaneLauncher* m_launcher = nullptr;
    // The selector a choice posted with message 19, until the message is handled.
    std::unique_ptr<Gemvane_TemplateSelector> m_pendingTemplate;
    KxQueuedWindowEvents m_queuedEvents;
};
