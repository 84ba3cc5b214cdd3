#pragma once
// What the plug-in processor needs of the composer editor, declared here so
// that the processor builds and runs on its own: the hosted editor window,
// the document adaptors it plays, and the factory that makes both. The
// editor registers its factory at the plug-in's start-up; without one the
// processor has no window and plays nothing.
//
// Threads: every call on the window is made on the message thread, except
// TakeTransportRequest (any thread). Adaptors are played and stopped on the
// host's audio thread inside the processor's lock, and deleted on the
// message thread; a restart the processor prepares is built and stopped on
// the message thread, started and silenced on the audio thread.
#include <chrono>
#include <cstdint>
#include <memory>

class Gemvane_File;
class Gemvane_FileEditorComponent;  // the editor's document editor; only its address is used here
class IMomMidiEventObserver;
class KxContext;
class NoteEventFeedbackListener;
class VosContext;

namespace juce {
class Component;
class XmlElement;
}  // namespace juce

// One document bound to the engine (the editor's document adaptor).
class IGemvanePluginAdaptor
{
public:
    virtual ~IGemvanePluginAdaptor() = default;
    // The document, or null while none is loaded.
    virtual Gemvane_File* GetDocument() = 0;
    // Starts the document's player: its MIDI goes to `observer` instead of the
    // adaptor's own output while one is given. False without a loaded player.
    virtual bool Play(const char* outputName, IMomMidiEventObserver* observer, const char* inputName,
                      NoteEventFeedbackListener* feedback, bool listen) = 0;
    virtual void Stop() = 0;
    // A restart built off the audio thread: Prepare does all Play does (the
    // document's playing state is built) on the calling thread, but nothing
    // of the document sounds or reaches `observer` until StartPrepared, which
    // the audio thread calls at the start of a block. False (nothing done)
    // where only Play works. Not on the audio thread.
    virtual bool Prepare(const char*, IMomMidiEventObserver*, const char*, NoteEventFeedbackListener*, bool)
    {
        return false;
    }
    virtual void StartPrepared() {}
    // The document falls silent at once: nothing more of it renders. Stop,
    // which frees its playing state, comes later from another thread.
    // Audio thread; allocates and frees nothing.
    virtual void Silence() {}
    virtual void SetTempo(double beatsPerMinute) = 0;
    virtual void SetTicksPerBeat(double ticks) = 0;
    // Whether the next Play records the document's MIDI, for `editor`.
    virtual void SetRecordMidi(bool record, Gemvane_FileEditorComponent* editor) = 0;
    // The document editor closes and the processor keeps this adaptor: from
    // now on it reports nothing to the editor (a running recording, which the
    // editor writes, ends now). Called inside the processor's lock.
    virtual void ReleaseEditor() {}
    // While the document's render hands an event to the MIDI observer: the
    // frame of the engine block at which the event sounds (0 when not known).
    // Audio thread.
    virtual int32_t GetEventFrame() { return 0; }
    // The host jumped: what the document's synthesizer made ahead for the
    // place it left (note-ons queued for later, the rest of its last tick)
    // is dropped. Audio thread.
    virtual void DropWhatWasAhead() {}
};

// The document editor the processor would play and the choices made in its
// transport panel, as the window sees them on the message thread.
struct GemvanePluginSelection
{
    static constexpr int32_t kNameBytes = 128;

    Gemvane_FileEditorComponent* editor = nullptr;  // null: no document editor is open
    IGemvanePluginAdaptor* adaptor = nullptr;       // the editor's adaptor, or null
    char midiOutputName[kNameBytes] = {};           // its "midioutputlist" text
    bool midiOutputIsDevice = false;                // that text names a MIDI output device of the system
    char midiInputName[kNameBytes] = {};            // its "midiinputlist" text
    bool midiInputIsDevice = false;
    bool listen = false;                            // its "listencheckbox"
    bool autoRecordMidi = false;                    // the window's "autorecordmidi" preference
    NoteEventFeedbackListener* feedback = nullptr;  // the window's note-feedback listener
};

// How the window's document editors report to the processor (message thread).
class IGemvanePluginEditorListener
{
public:
    virtual ~IGemvanePluginEditorListener() = default;
    // The editor's play check box was switched, either way.
    virtual void OnPlayFlagChanged(Gemvane_FileEditorComponent* editor) = 0;
    // The editor is closing and its adaptor would go with it. Answers true when
    // the listener takes the adaptor over (and deletes it later).
    virtual bool OnAdaptorReleased(Gemvane_FileEditorComponent* editor, IGemvanePluginAdaptor* adaptor) = 0;
    // A restored state's document opened after the host's call returned: the
    // listener takes the window's new selection before the window asks the
    // running transport to start it (never under the sound lock).
    virtual void OnDocumentsOpened() {}
};

// The editor window in hosted mode.
class IGemvanePluginWindow
{
public:
    virtual ~IGemvanePluginWindow() = default;
    virtual juce::Component* GetComponent() = 0;
    // The listener every document editor gets, and the MIDI list mode (2: the
    // output lists offer "None", "Sequencer MIDI pipeline" and the devices).
    virtual void SetEditorListener(IGemvanePluginEditorListener* listener) = 0;
    virtual void SetMidiListMode(int32_t mode) = 0;
    // The first editor whose play flag is set, else the first editor, with its
    // transport choices; `editor` stays null when no editor is open.
    virtual void DescribePlayingEditor(GemvanePluginSelection* selection) = 0;
    // Ticks the editor's play flag and clears the others'; with onlyIfSingle
    // only when it is the one editor open.
    virtual void SetExclusivePlayFlag(Gemvane_FileEditorComponent* editor, bool onlyIfSingle) = 0;
    // The document editor now playing (clears the note-feedback list, restarts
    // the display timer); an editor the window no longer has is ignored.
    virtual void SetCurrentDocument(Gemvane_FileEditorComponent* editor) = 0;
    virtual void DocumentStarted(Gemvane_FileEditorComponent* editor) = 0;
    virtual void DocumentStopped(Gemvane_FileEditorComponent* editor) = 0;
    // The transport display's tempo.
    virtual void SetTempoDisplay(int32_t beatsPerMinute) = 0;
    // The pending transport request (13 play, 14 stop, 0 none), taken and
    // cleared in one step. Any thread.
    virtual int32_t TakeTransportRequest() = 0;
    virtual bool GetBoolPreference(const char* name) = 0;
    // Starts the editor's update check (at window creation, when its preference is set).
    virtual void CheckForUpdate() {}
    // Visible, always on top, with the keyboard focus.
    virtual void ShowHosted() = 0;
    // The saved plug-in state: a new element listing the open documents, and
    // reopening the documents an element lists: those not open by `deadline`
    // (GemvanePluginRestoreDeadline; the form without one has none) open
    // after the call, on the message thread (GemvanePluginRestoreLoader).
    virtual std::unique_ptr<juce::XmlElement> SavePluginState() = 0;
    virtual void RestorePluginState(const juce::XmlElement& state, std::chrono::steady_clock::time_point deadline) = 0;
    void RestorePluginState(const juce::XmlElement& state);
    // Whether a restore is still to open the document that plays: the entry
    // its state ticks, or, with none ticked, any entry while none is open.
    virtual bool OpensWhatPlays() const { return false; }
};

// Makes the window and the processor's own adaptor. Message thread.
class IGemvanePluginEditorFactory
{
public:
    virtual ~IGemvanePluginEditorFactory() = default;
    virtual IGemvanePluginWindow* CreateWindow(VosContext* sound, KxContext* application) = 0;
    virtual IGemvanePluginAdaptor* CreateAdaptor(KxContext* application) = 0;
};

// Registered once at start-up (null removes it). The factory is not owned.
void GemvaneSetPluginEditorFactory(IGemvanePluginEditorFactory* factory);
IGemvanePluginEditorFactory* GemvaneGetPluginEditorFactory();
