#pragma once
// Told when the MIDI clock of the input device starts or stops playback (the
// document panel). Called on the "MidiInputOutputAdaptor" thread: the
// listener only posts a message to the window, which acts on the message thread.
class IMidiSyncListener
{
public:
    virtual ~IMidiSyncListener() = default;
    virtual void OnMidiStart() = 0;
    virtual void OnMidiStop() = 0;
};
