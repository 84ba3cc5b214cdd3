#pragma once
// What the main window needs of a document panel: its adaptor, its transport
// display, its note feedback, its play-this-file box and its unsaved state.
// The document panel implements these; the window never reaches further.
// Message thread.
#include <juce_gui_basics/juce_gui_basics.h>

#include "base/KxElementList.h"
#include "composer/runtime/NoteEventFeedback.h"

class Gemvane_FileAdaptor;
class IMidiSyncListener;
class Gemvane_Window;

class Gemvane_FileEditorComponent : public juce::Component
{
public:
    // How the save question ended.
    enum class SaveAnswer
    {
        kSaved,      // saved, or the user chose not to save
        kCancelled,  // the user cancelled
        kFailed,     // the save failed
    };

    ~Gemvane_FileEditorComponent() override = default;

    // The window the panels and the transport callbacks report to.
    static void SetMainWindow(Gemvane_Window* window);
    static Gemvane_Window* GetMainWindow();

    virtual Gemvane_FileAdaptor* GetFileAdaptor() = 0;
    virtual IMidiSyncListener* GetMidiSyncListener() { return nullptr; }
    virtual bool IsListenChecked() { return false; }

    virtual void FollowTempo() {}
    virtual void ShowTempo(int tempo) { (void)tempo; }
    virtual void UpdateTransportDisplay() {}
    virtual void ResetTransportDisplay() {}
    virtual void ResetRecordingDisplay() {}
    virtual void FocusTransport() {}
    // The notes produced since the last tick (the list is cleared afterwards).
    virtual void PassNoteFeedback(TKxElementList<NoteEventFeedback>& notes) { (void)notes; }
    virtual void SetPlayThisFileChecked(bool checked) { (void)checked; }
    // A finished automatic MIDI recording of the panel's document.
    virtual void WriteRecordedMidi(const uint8_t* data, size_t length)
    {
        (void)data;
        (void)length;
    }

    virtual bool HasUnsavedChanges() = 0;
    virtual void ClearUnsavedChanges() = 0;
    // Asks whether to save a changed document (saving when told to).
    virtual SaveAnswer SaveIfNeededAndUserAgrees() = 0;
};
