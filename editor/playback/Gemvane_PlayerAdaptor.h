#pragma once
// The playback adaptor of one document adaptor: opens the chosen MIDI output
// and input devices, runs the "MidiInputOutputAdaptor" thread between Start
// and Stop, and keeps the metronome (tempo and MIDI clock position).
//
// Threads: Start, Stop and the setters on the message thread (Stop also from
// the MIDI thread itself, which then does not wait for itself);
// QueueOutgoing on the audio render thread.
#include <juce_core/juce_core.h>

#include "editor/playback/Metronome.h"
#include "editor/playback/MidiInputOutputAdaptor.h"

class Gemvane_FileAdaptor;
class GemvanePreferenceData;
class IMidiSyncListener;
struct VosMomEvent;

class Gemvane_PlayerAdaptor
{
public:
    static constexpr int kStopWaitMs = 10000;

    explicit Gemvane_PlayerAdaptor(Gemvane_FileAdaptor* owner);
    // Stops first.
    virtual ~Gemvane_PlayerAdaptor();

    // Stops a previous run, opens the devices, sends the panic to the output
    // (not for the forced-thread name) and starts the metronome and the
    // thread. Sync counts only when an input device opened. Always true.
    bool Start(const char* outputName, const char* inputName, bool listen, bool sync);
    // Stops the thread (waiting up to 10 s, not when called on it), closes
    // the output and the input, stops the metronome.
    void Stop();
    // Audio thread: the event's MIDI bytes for the output (dropped without one).
    void QueueOutgoing(const VosMomEvent* event);

    void SetPreferenceData(GemvanePreferenceData* data) { m_preferences = data; }
    void SetListen(bool listen) { m_midi.SetListen(listen); }
    void SetMidiSyncListener(IMidiSyncListener* listener) { m_midi.SetMidiSyncListener(listener); }

    Metronome& GetMetronome() { return m_metronome; }
    MidiInputOutputAdaptor& GetMidiAdaptor() { return m_midi; }
    double GetTempo() const { return m_tempo; }

private:
    Gemvane_FileAdaptor* m_owner;
    Metronome m_metronome;
    juce::CriticalSection m_outputLock;
    MidiInputOutputAdaptor m_midi;
    double m_tempo = 0;
    GemvanePreferenceData* m_preferences = nullptr;  // not owned
};
