#pragma once
// The plug-in's document list, which the deliverable uses while no editor
// registers a hosted window: the documents a saved state names, each loaded
// from its file into the editor's document adaptor, with the
// editor's play-flag rules (a new document is ticked when it is the only
// one) and its MIDI choices (the output the document remembers, else "None",
// as a window's panel binds it). A file that does not open stays listed,
// unplayed, keeps why and is saved back; the entries a restore's host call
// leaves open after it (GemvanePluginRestore). It has no screen of its own.
// Message thread, except what the
// processor calls on the audio thread (Play, Stop, TakeTransportRequest).
#include <atomic>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include <juce_events/juce_events.h>

#include "plugin/GemvanePluginBudget.h"
#include "plugin/GemvanePluginEditor.h"
#include "plugin/GemvanePluginRestore.h"
#include "sound/streams/VosAppLibGenericstream.h"

class GemvanePluginFileAdaptor;

// Whether a state's entry names the open document at `open`: the same path,
// or a relative entry that `open` ends in (folder by folder).
bool GemvanePluginPathNames(const std::string& open, const std::string& entry);

class GemvanePluginDocuments : public IGemvanePluginWindow,
                               public VosGenericStreamEndObserver,
                               private juce::Timer
{
public:
    GemvanePluginDocuments(VosContext* sound, KxContext* application);
    ~GemvanePluginDocuments() override;

    juce::Component* GetComponent() override { return nullptr; }
    void SetEditorListener(IGemvanePluginEditorListener* listener) override { m_listener = listener; }
    void SetMidiListMode(int32_t) override {}
    void DescribePlayingEditor(GemvanePluginSelection* selection) override;
    void SetExclusivePlayFlag(Gemvane_FileEditorComponent* editor, bool onlyIfSingle) override;
    void SetCurrentDocument(Gemvane_FileEditorComponent*) override {}
    void DocumentStarted(Gemvane_FileEditorComponent*) override {}
    void DocumentStopped(Gemvane_FileEditorComponent*) override {}
    void SetTempoDisplay(int32_t) override {}
    int32_t TakeTransportRequest() override { return m_request.exchange(0); }
    bool GetBoolPreference(const char*) override { return false; }
    void ShowHosted() override {}
    std::unique_ptr<juce::XmlElement> SavePluginState() override;
    using IGemvanePluginWindow::RestorePluginState;
    void RestorePluginState(const juce::XmlElement& state, std::chrono::steady_clock::time_point deadline) override;

    // The render thread: a playing document reached its end. The next block
    // of a running host restarts it, as the window's request does.
    void OnStreamEnded() override;

    // Opens a document file; a file that cannot be read or loaded, a relative
    // path and a document over the budget are listed as missing (nothing
    // plays them) and logged. False when it did not open.
    bool Open(const std::string& path);
    // The documents listed, missing ones included.
    size_t GetCount() const { return m_documents.size(); }
    // The handle of the document at `index` in listing order, or null.
    Gemvane_FileEditorComponent* GetEditor(size_t index)
    {
        return index < m_documents.size() ? m_documents[index]->Handle() : nullptr;
    }
    // Whether the document at `index` did not open (or has not yet), and why
    // not (empty while it is still to open).
    bool IsMissing(size_t index) const { return index < m_documents.size() && !m_documents[index]->adaptor; }
    std::string GetWhyMissing(size_t index) const { return index < m_documents.size() ? m_documents[index]->why : ""; }
    // Whether entries of the last state are still to open.
    bool IsRestoring() const { return !m_pending.empty(); }
    bool OpensWhatPlays() const override;
    const GemvanePluginBudget& GetBudget() const { return m_budget; }

private:
    // The players' end-of-file work while they play, as the window's timer does it.
    void timerCallback() override;

    struct Document
    {
        std::string path;
        std::unique_ptr<GemvanePluginFileAdaptor> adaptor;  // null: the file did not open
        bool play = false;
        bool pending = false;    // a restored entry still to open
        std::string why;         // why it is not open
        std::string midiOutput;  // the output the document remembers, else "None"
        size_t cost = 0;         // charged to the budget while loaded
        Gemvane_FileEditorComponent* Handle() { return reinterpret_cast<Gemvane_FileEditorComponent*>(this); }
    };
    // Hands a document's adaptor to the listener (which keeps one it plays) or deletes it.
    void Release(Document& document);
    // Loads a listed document (`ticked`: the entry the state ticks); false (its
    // reason kept) when it does not open.
    bool Load(Document& document, GemvanePluginRestore& restore, bool ticked);
    // Opens the restore's next pending entry; false when none remains.
    bool OpenNextPending();
    // Ticks the first open document when no entry is ticked.
    void TickFirstIfNone();
    // The running transport starts what is now selected when it is not `before`
    // (the previous document's notes end as it stops).
    void PlayIfSelectionChanged(Gemvane_FileEditorComponent* before);

    VosContext* m_sound;
    KxContext* m_application;
    IGemvanePluginEditorListener* m_listener = nullptr;
    std::vector<std::unique_ptr<Document>> m_documents;
    std::atomic<int32_t> m_request{0};
    GemvanePluginBudget m_budget;
    GemvanePluginFileBytes m_bytes;  // the file being opened, its memory kept while a restore runs
    std::unique_ptr<GemvanePluginRestore> m_restore;  // the last state's, while entries are to open
    std::deque<Document*> m_pending;
    Document* m_ticked = nullptr;  // the entry the last state ticks, while it is restoring
    bool m_inHostCall = false;
    GemvanePluginRestoreLoader m_loader{[this] { return OpenNextPending(); }};  // last: stops first
};

// The factory the deliverable registers: mounts the built-in archives into the
// processor's context and makes the document list and the processor's own
// (empty) document adaptor.
class GemvanePluginDocumentsFactory : public IGemvanePluginEditorFactory
{
public:
    IGemvanePluginWindow* CreateWindow(VosContext* sound, KxContext* application) override;
    IGemvanePluginAdaptor* CreateAdaptor(KxContext* application) override;
};
