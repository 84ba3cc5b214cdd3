#pragma once
// The editor panel of one open document: the transport strip across the top,
// the parameter-group list down the left, the network view and the parameter
// table beside it, and two combo boxes for the MIDI devices laid over the
// strip's device lists. It owns the document model (and through it the
// document's adaptor), binds the document, plays and stops it through the
// window, keeps the transport display up to date while it plays, and saves
// the document as a JUCE file-based document. The main window creates one
// per open document and sees it through the virtual operations below.
// Files: Gemvane_FileEditorComponent.cpp (construction, layout, binding,
// views, keys, listeners), Gemvane_FileEditorTransport.cpp (devices, play,
// stop, display, check boxes, the thread-side notifications),
// Gemvane_FileEditorSave.cpp (saving, recorded MIDI files),
// Gemvane_FileEditorCommands.cpp (the editing commands, merging, undo).
//
// Threads: the message thread, except OnStreamEnded (audio render thread),
// OnMidiStart and OnMidiStop (the MIDI thread) and OnMidiRecorded (any
// thread), which only post to the message thread.
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include "base/KxElementList.h"
#include "base/KxString.h"
#include "platform/KxFileStamp.h"
#include "composer/document/IGemvaneUndoManagerChangeListener.h"
#include "composer/runtime/NoteEventFeedback.h"
#include "editor/dialogs/IGemvaneParameterGroupPanelDialog_Observer.h"
#include "editor/dialogs/IGemvaneTransportPanelDialog_Observer.h"
#include "editor/document/IGemvaneDocumentModelObserver.h"
#include "editor/document/IGemvaneParameterInstanceChangedListener.h"
#include "editor/playback/IMidiSyncListener.h"
#include "sound/streams/VosAppLibGenericstream.h"

class Gemvane_File;
class Gemvane_File_Object;
class Gemvane_File_ObjectInstance;
class Gemvane_File_ParameterInstance;
class Gemvane_FileAdaptor;
class Gemvane_Window;
class GemvaneDocumentModel;
class GemvaneTableComponent;
class GemvaneTransportPanelDialog;
class IGemvanePanelDialogFactory;
class IGemvanePlayThisFileListener;
class KxContext;
class KxGadget;
class KxGadget_List;
class KxSafeFile;
class KxWidget;
class KxWidgetJuceComponentAdaptor_GemvaneNetworkView;
class KxWidgetJuceComponentAdaptor_GemvaneParameterGroupDialog;
class KxWidgetJuceComponentAdaptor_GemvaneTransportDialog;

class Gemvane_FileEditorComponent : public juce::Component,
                                    public juce::KeyListener,
                                    public juce::FileBasedDocument,
                                    public juce::Button::Listener,
                                    public juce::ComboBox::Listener,
                                    public juce::FocusChangeListener,
                                    public IGemvaneUndoManagerChangeListener,
                                    public VosGenericStreamEndObserver,
                                    public IMidiSyncListener,
                                    public IGemvaneParameterInstanceChangedListener,
                                    public IGemvaneParameterGroupPanelDialog_Observer,
                                    public IGemvaneTransportPanelDialog_Observer,
                                    public IGemvaneDocumentModelObserver,
                                    private juce::AsyncUpdater
{
public:
    // How the save question ended.
    enum class SaveAnswer
    {
        kSaved,      // saved, or the user chose not to save
        kCancelled,  // the user cancelled
        kFailed,     // the save failed
    };

    static constexpr juce::uint32 kBackground = 0xFFD4EDF7;
    static constexpr juce::uint32 kDocumentAreaBackground = 0xFFCBE5FF;
    static constexpr int kDesignWidth = 800;
    static constexpr int kDesignHeight = 600;
    static constexpr int kTransportHeight = 96;
    static constexpr int kGroupListWidth = 184;
    static constexpr const char* kTimeAtStart = "1:01:000";

    // The empty panel of `window` (null: the process's main window); it shows
    // no document until one is bound.
    explicit Gemvane_FileEditorComponent(KxContext* context, Gemvane_Window* window = nullptr);
    ~Gemvane_FileEditorComponent() override;

    // The process's main window (the last one made): the window of panels
    // made without one.
    static void SetMainWindow(Gemvane_Window* window);
    static Gemvane_Window* GetMainWindow();
    // The window this panel and its transport callbacks report to (each
    // plug-in instance has its own).
    Gemvane_Window* GetWindow() const { return m_window; }

    // ---- binding
    // Shows the document the adaptor holds (the panel owns it from now on)
    // under `path`; recentFiles may be null.
    void BindDocument(const juce::String& path, Gemvane_FileAdaptor* adaptor, juce::RecentlyOpenedFilesList* recentFiles);
    // An opened file: binds it with the window's recent files, names the
    // panel, adds it to the window's document area and the path to the recent
    // files. False when the area refuses it (the caller then deletes the panel).
    bool OpenDocument(const juce::String& path, Gemvane_FileAdaptor* adaptor);
    // The window's load of `path` into a new adaptor, or null.
    Gemvane_FileAdaptor* LoadDocumentAdaptor(const juce::String& path);
    Gemvane_FileAdaptor* GetDocumentAdaptor() const;
    Gemvane_File* GetGemvaneFile() const;
    const KxString& GetDocumentPath() const { return m_documentPath; }
    // The title JUCE's save questions show ("Untitled" for a new document).
    void SetDocumentTitle(const juce::String& title) { m_documentTitle = title; }

    // ---- what the window asks (virtual: the window's tests stand in for the panel)
    virtual Gemvane_FileAdaptor* GetFileAdaptor() { return GetDocumentAdaptor(); }
    virtual IMidiSyncListener* GetMidiSyncListener() { return this; }
    virtual bool IsListenChecked();
    virtual void FollowTempo();
    virtual void ShowTempo(int tempo);
    virtual void UpdateTransportDisplay();
    // The table's text cells show what the playing document's scripts set.
    virtual void ShowPublishedValues();
    virtual void ResetTransportDisplay();
    virtual void ResetRecordingDisplay();
    virtual void FocusTransport();
    // The notes produced since the last tick (the window clears the list).
    virtual void PassNoteFeedback(TKxElementList<NoteEventFeedback>& notes);
    virtual void SetPlayThisFileChecked(bool checked);
    bool IsPlayThisFileChecked();
    // A finished recording: queued here from any thread, written as a file on
    // the message thread (see WriteRecordedMidi).
    virtual void QueueRecordedMidi(const uint8_t* data, size_t length);
    // Changed since saved, or an open sound editor holds a change that a
    // close would lose (the editor writes into the document live).
    virtual bool HasUnsavedChanges() { return hasChangedSinceSaved() || HasUnsavedSoundEdit(); }
    virtual void ClearUnsavedChanges();
    bool HasUnsavedSoundEdit() const;
    // Asks whether to save a changed document (saving when told to).
    virtual SaveAnswer SaveIfNeededAndUserAgrees();

    // ---- transport
    void Play();
    void Stop();
    bool IsPlaying();
    // Writes a recording as "<doc>_<local time>_<tick>.mid" in the recording
    // folder; the path written, or empty when it could not be written.
    juce::String WriteRecordedMidi(const uint8_t* data, size_t length);
    // "<folder>/<document name>_<local time>_<tick>.mid"; any thread.
    static juce::String RecordingFilePath(const juce::String& folder, const juce::String& documentPath);
    bool IsSylbrinChecked();
    bool IsSyncChecked();
    void SetSylbrinChecked(bool checked);
    void SetSyncChecked(bool checked);
    void SetListenChecked(bool checked);
    juce::String GetMidiOutputName();
    juce::String GetMidiInputName();
    void SelectMidiOutput(const juce::String& name);
    void SelectMidiInput(const juce::String& name);
    void SetPlayThisFileListener(IGemvanePlayThisFileListener* listener) { m_playThisFileListener = listener; }

    // ---- views
    void ApplyParameterGroupView();
    KxString GetViewObjectName();
    Gemvane_File_Object* GetViewObject();
    void SelectViewForObject();

    // ---- editing commands of the Edit and Control menus (each one that
    // changes the document marks it changed first). The bool operations
    // answer whether they did their work.
    // A new instance of the view's object (not File or Piece) after the
    // selected one, selected; clears the undo history.
    bool AddNewInstance();
    // The selected instance of the view's object onto the clipboard.
    bool CopyInstance();
    // Copy, then delete; refused ("Sorry...") when the table shows one instance or none.
    bool CutInstance();
    // Deletes the selected instance; refused ("Sorry...") when the table shows one instance or none.
    bool DeleteInstance();
    // The selected parameter value onto the clipboard.
    bool CopyParameter();
    // An instance from the clipboard after the selected one (switching the
    // table to its object), or a value onto the selected value of the same parameter.
    bool Paste();
    // The selected value, every value of the selected row, or the selected
    // column in every row back to its default (undo steps).
    bool DefaultParameter();
    bool DefaultRow();
    bool DefaultColumn();
    // Merges the template the selector gives (false without a selector or a
    // choice; "Simple file", which holds nothing to merge, says so).
    bool MergeInFromTemplate();
    static constexpr const char* kMergeTemplateTitle = "Select Template from which to Merge-in the Gemvane data...";
    static constexpr const char* kNothingMergedTitle = "Nothing merged";
    static constexpr const char* kNothingMergedText = "\"Simple file\" holds no Gemvane data: nothing was merged.";
    // Merges a "*.gemvane" file the user chooses.
    bool MergeInFromFile();
    // Merges the document file at `path` (what MergeInFromFile does once a file is chosen).
    bool MergeInFromPath(const juce::String& path);
    // Copies the source's instances into the panel's document: voices always
    // (renamed "<name> <n>" when the name is taken), other instances when
    // their name is free. Renames voices inside `source`.
    bool MergeIn(Gemvane_File* source);
    // "Mute" of every voice: the selected voice "No" and the others "Yes"
    // (only on the Voice view with a voice selected); all "No"; all "Yes".
    void SoloVoice();
    void UnmuteAllVoices();
    void MuteAllVoices();
    // One step of the document's undo history back or forward.
    void Undo();
    void Redo();
    // The MIDI file renderer in a modal dialog (nothing without its factory).
    void ShowMidiFileCooker();
    // Every column sized to its content.
    void ResetColumnWidths();
    // Where the template selector and the MIDI file renderer come from; null clears.
    static void SetPanelDialogFactory(IGemvanePanelDialogFactory* factory);
    // Runs the content in the panels' modal dialog window over `window` (null:
    // the process's main window); answers the modal result.
    static int RunModalDialog(const juce::String& title, juce::Component* content, Gemvane_Window* window = nullptr);

    // ---- selection (the table's)
    Gemvane_File_ObjectInstance* GetSelectedInstance();
    void GetSelectedInstanceName(KxString& out);
    Gemvane_File_ParameterInstance* GetSelectedParameterInstance();
    void GetSelectedParameterName(KxString& out);

    // ---- saving
    bool IsSavedToFile() const { return m_savedToFile; }
    // The file as it was when the document was read from it (taken before the read).
    void SetDiskStamp(const KxFileStamp& stamp) { m_diskStamp = stamp; }
    void SetSavedToFile(bool saved) { m_savedToFile = saved; }
    // The chooser's suggestion then takes the composer part's extension.
    void SetSaveComposerOnly(bool only) { m_saveComposerOnly = only; }
    // The file a save under `chosen` writes: the composer part alone as
    // .gemvane, a document with synthesizer sounds as .sylbrin, any other
    // under the name chosen.
    juce::File GetSaveTarget(const juce::File& chosen, bool composerOnly);
    // Whether writing `target` for a save under `chosen` asks first: a file
    // of that name exists that is not this document's own. `chosenNow`: the
    // user has just chosen the name, so any file there is asked about.
    bool NeedsReplaceQuestion(const juce::File& chosen, const juce::File& target, bool chosenNow) const;
    // Saves the whole document under `chosen`, after the overwrite question
    // when it needs one; the document takes the written file's name and
    // loses its changed mark. The user is told when the name written
    // differs from the one chosen.
    juce::FileBasedDocument::SaveResult SaveWholeDocument(const juce::File& chosen, bool chosenNow);
    // Writes the composer part alone under `chosen` (as .gemvane), after the
    // overwrite question when that file exists. The document keeps its file,
    // name and changed mark: the file does not hold it all.
    juce::FileBasedDocument::SaveResult SaveComposerPart(const juce::File& chosen);
    // A writer for `path` (written beside it and renamed over it on commit),
    // or null after the "File could not be replaced" warning (shown over
    // `window`, null: the process's main window).
    static std::unique_ptr<KxSafeFile> OpenFileForReplace(const juce::String& path, Gemvane_Window* window = nullptr);

    // ---- parts, for the window and tests
    GemvaneTableComponent* GetTable() const { return m_table.get(); }
    GemvaneDocumentModel* GetDocumentModel() const { return m_model.get(); }
    juce::ComboBox& GetOutputCombo() { return m_outputCombo; }
    juce::ComboBox& GetInputCombo() { return m_inputCombo; }
    GemvaneTransportPanelDialog* GetTransport() const;
    KxWidgetJuceComponentAdaptor_GemvaneTransportDialog* GetTransportHost() const { return m_transportHost.get(); }
    KxWidgetJuceComponentAdaptor_GemvaneParameterGroupDialog* GetGroupHost() const { return m_groupHost.get(); }
    KxWidgetJuceComponentAdaptor_GemvaneNetworkView* GetNetworkHost() const { return m_networkHost.get(); }
    int32_t GetLastPercentShown() const { return m_lastPercentShown; }
    int32_t GetLastTempoShown() const { return m_lastTempoShown; }
    // Labels rewritten by the display updates since construction.
    int GetLabelWrites() const { return m_labelWrites; }
    // Recordings dropped because the queue was full or one was too large.
    int GetDroppedRecordings() const { return m_droppedRecordings.load(); }
    const juce::String& GetLastRecordingPath() const { return m_lastRecordingPath; }

    // ---- juce::Component, juce::KeyListener
    void paint(juce::Graphics& g) override;
    void resized() override;
    bool keyPressed(const juce::KeyPress& key, juce::Component* origin) override;
    using juce::Component::keyPressed;

    // ---- juce::FileBasedDocument
    juce::String getDocumentTitle() override { return m_documentTitle; }
    juce::Result loadDocument(const juce::File& file) override;
    juce::Result saveDocument(const juce::File& file) override;
    juce::File getLastDocumentOpened() override;
    void setLastDocumentOpened(const juce::File& file) override;
    juce::File getSuggestedSaveAsFile(const juce::File& defaultFile) override;

    // ---- listeners
    void buttonClicked(juce::Button*) override {}
    void buttonStateChanged(juce::Button*) override {}
    void comboBoxChanged(juce::ComboBox* box) override;
    void globalFocusChanged(juce::Component* focused) override;
    void OnUndoManagerChange(Gemvane_File_ParameterInstance* value) override;
    // Audio render thread: the piece ended.
    void OnStreamEnded() override;
    // MIDI thread: a clock start or stop.
    void OnMidiStart() override;
    void OnMidiStop() override;
    void OnParameterInstanceChanged(Gemvane_File_ParameterInstance* value) override;
    void OnParameterGroupChosen(const KxString& text) override;
    void OnTransportButton(const char* name) override;
    void OnTransportList(const char* name, const KxString& text) override;
    void OnTransportCheckbox(const char* name, bool checked) override;
    void OnParameterChangedForAllVoices(int32_t parameterId) override;
    void OnDocumentChanged() override;
    void OnStructureChanged() override;

private:
    void handleAsyncUpdate() override;
    void PostToWindow(int id);
    void RefreshNetworkView();
    void FillDeviceLists(const char* rememberedOutput, const char* rememberedInput);
    void SetCheckbox(KxGadget* box, bool checked);
    bool IsCheckboxChecked(KxGadget* box);
    void ShowPlayButton(bool play);
    void SetNetworkSylbrin(bool on);
    juce::String ListSelectedText(KxGadget_List* list);
    void SelectListText(KxGadget_List* list, const juce::String& text);
    juce::Rectangle<int> GadgetBounds(KxWidget* gadget);
    void StoreFileSettings();
    // Writes the document (or its composer part alone) into `target`,
    // replacing it whole or not at all.
    juce::Result WriteDocumentFile(const juce::File& target, bool composerOnly);
    // "There's already a file called ...", or for this document's own file
    // "has changed on disk since ...": true when the user agrees to overwrite.
    // A file nobody may write (its permissions) is asked about the same way.
    bool AgreeToReplace(const juce::File& target, bool changedOnDisk);
    // A warning question with `button` and Cancel: true when the user agrees.
    bool AgreeToSave(const juce::String& title, const juce::String& text, const juce::String& button);
    // Whether the document's own file is not as this panel last read or wrote it.
    bool ChangedOnDisk(const juce::File& target) const;
    // The one box of a failed save, naming its cause.
    void ShowSaveFailure(const juce::String& text);
    // Tells the user which file a save wrote when it is not the one chosen.
    void TellWrittenName(const juce::File& chosen, const juce::File& target, bool composerOnly);
    // The table's rows again from the document (after an undo or redo).
    void RefreshTableRows();
    // The refusals' warning, titled "Sorry...".
    void ShowSorry(const juce::String& text);
    // Shows the table's object again (its group kept) and selects the instance's row.
    void ShowInstance(Gemvane_File_ObjectInstance* instance, int column);
    // The table shows the object of that type, its group list following.
    void SwitchTableToType(int32_t type);
    // The row of an instance in the table's object, or -1.
    int RowOf(Gemvane_File_ObjectInstance* instance);
    // Whether the instance is one of the view object's.
    bool BelongsToViewObject(Gemvane_File_ObjectInstance* instance);

    KxContext* m_context;
    Gemvane_Window* m_window;
    KxString m_documentPath;
    juce::String m_documentTitle;
    // The device lists' selections as the document left them: a save writes
    // a device name only when the user chose another (a stored name of a
    // device this machine lacks is kept).
    juce::String m_boundOutputSelection;
    juce::String m_boundInputSelection;
    std::unique_ptr<GemvaneDocumentModel> m_model;
    juce::RecentlyOpenedFilesList* m_recentFiles = nullptr;
    IGemvanePlayThisFileListener* m_playThisFileListener = nullptr;
    bool m_playing = false;
    bool m_savedToFile = false;
    bool m_saveComposerOnly = false;
    // The file the user agreed to replace for the save under way.
    juce::File m_agreedReplace;
    // The close question already told of the open sound editor: its save asks no more.
    bool m_soundEditorAgreed = false;
    // The document's file as this panel last read or wrote it.
    KxFileStamp m_diskStamp;
    // Why the last save through JUCE's document failed.
    juce::String m_lastSaveError;
    bool m_networkSylbrin = false;
    int32_t m_lastPercentShown = 0;
    int32_t m_lastTempoShown = 0;
    int m_labelWrites = 0;
    juce::String m_lastTimeShown;
    juce::String m_lastRecordingShown;
    juce::ComboBox m_outputCombo;
    juce::ComboBox m_inputCombo;
    std::unique_ptr<GemvaneTableComponent> m_table;
    std::unique_ptr<KxWidgetJuceComponentAdaptor_GemvaneNetworkView> m_networkHost;
    std::unique_ptr<KxWidgetJuceComponentAdaptor_GemvaneParameterGroupDialog> m_groupHost;
    std::unique_ptr<KxWidgetJuceComponentAdaptor_GemvaneTransportDialog> m_transportHost;

    // Finished recordings on their way to the message thread.
    juce::SpinLock m_recordingLock;
    std::deque<std::vector<uint8_t>> m_recordings;
    std::atomic<int> m_droppedRecordings{0};
    juce::String m_lastRecordingPath;
};
