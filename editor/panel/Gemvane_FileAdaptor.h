#pragma once
// What the window asks of a document's adaptor to the engine when a panel
// plays or stops. The adaptor itself (loading, routing, MIDI devices) builds
// on this. Message thread.
#include <juce_core/juce_core.h>

class NoteEventFeedbackListener;

class Gemvane_FileAdaptor
{
public:
    virtual ~Gemvane_FileAdaptor() = default;

    // Who hears MIDI clock starts and stops of the playing document.
    virtual void SetMidiSyncListener(void* listener) = 0;
    // Whether the played MIDI is recorded, and the panel that shows it.
    virtual void SetMidiRecording(bool record, void* context) = 0;
    // Plays on the named devices; the listener gets the notes the document
    // produces (on the audio thread).
    virtual bool Play(const juce::String& output, void* forwardObserver, const juce::String& input,
                      NoteEventFeedbackListener* feedback, bool listen, bool sync, bool allowMidiThread) = 0;
    virtual void Stop() = 0;
};
