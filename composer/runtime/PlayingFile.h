#pragma once
// The playing state of one document: owns the Composer, the output list of events made
// outside a tick, the listener lists of MIDI-in triggers and an optional recording.
// Start and Stop come from the user-interface thread, Advance from the audio thread;
// ticks, rewinds and the composer's deletion run under the document lock.
#include <cstddef>
#include <cstdint>

#include "base/KxElementList.h"

class Composer;
class Gemvane_File;
class Gemvane_File_ObjectInstance;
class KxMidiEventList;
class MidiFileWriter;
class KxStream;
class ZnRuntimeClass;
class kx_midi_event;

// Receives a finished recording: (data, bytes, length). The bytes are freed afterwards.
using ZnRecordingCallback = void (*)(void* data, const uint8_t* bytes, size_t length);

class PlayingFile
{
public:
    enum State { kIdle = 0, kPlaying = 1, kEnded = 2 };

    explicit PlayingFile(Gemvane_File* document);
    // Stops (without an event list) and deletes a remaining composer.
    ~PlayingFile();

    PlayingFile(const PlayingFile&) = delete;
    PlayingFile& operator=(const PlayingFile&) = delete;

    // New output list, composer at time 0 when none, optional recording; state 1.
    // Without a callback nothing is recorded.
    void Start(bool record, ZnRecordingCallback callback, void* data);
    // Moves queued output into events and composes over [blockStart, blockEnd) (pulses);
    // barStart is the start of the bar holding blockStart (used by a rewind).
    void Advance(int64_t barStart, int64_t blockStart, int64_t blockEnd, KxMidiEventList* events,
                 bool rewindAllowed, bool listeningInput);
    // Deletes the composer (all notes off), hands queued output to events, finishes a
    // recording; state 0.
    void Stop(KxMidiEventList* events);
    // Short message into the output list; null when there is no output list.
    kx_midi_event* EmitMidi(int64_t time, int status, int data1, int data2, int length);
    // A note-off ending a note struck before `time` into the output list; it stays ahead
    // of same-time strikes of its pitch (KxMidiEventList::AddNoteOff). Null as EmitMidi.
    kx_midi_event* EmitNoteOff(int64_t time, int status, int pitch, int velocity);
    void ComputeTiming();
    bool HasListeningEmitter(int channel) const;
    void SetListeningEmitter(int channel);
    // Re-resolves links after an instance was removed while playing.
    void OnInstanceDeleted(Gemvane_File_ObjectInstance* instance);

    // Recording: true while a recording runs; events go into the MIDI file.
    bool IsRecording() const;
    // Bytes the running recording holds so far; 0 when none runs. Under the document lock.
    int64_t GetRecordedBytes() const;
    void RecordEvent(const kx_midi_event* event);
    // While recording: a tempo change where the next block starts (the
    // recording's own time, whatever the host's song position).
    void AddTempo(int32_t beatsPerMinute);

    void AddControllerListener(ZnRuntimeClass* object) { m_controllerListeners.Insert(object); }
    void AddNoteListener(ZnRuntimeClass* object) { m_noteListeners.Insert(object); }
    void RemoveListener(ZnRuntimeClass* object);
    TKxElementList<ZnRuntimeClass>& GetControllerListeners() { return m_controllerListeners; }
    TKxElementList<ZnRuntimeClass>& GetNoteListeners() { return m_noteListeners; }

    Gemvane_File* GetDocument() const { return m_document; }
    Composer* GetComposer() const { return m_composer; }
    void SetComposer(Composer* composer) { m_composer = composer; }
    KxMidiEventList* GetOutputList() const { return m_outputList; }
    int GetState() const { return m_state; }
    int64_t GetLastTime() const { return m_lastTime; }

private:
    void Rewind(int64_t barStart, int64_t blockStart, KxMidiEventList* events);
    void EndAt(int64_t end, KxMidiEventList* events);

    Gemvane_File* m_document; // not owned
    TKxElementList<ZnRuntimeClass> m_controllerListeners; // not owning
    TKxElementList<ZnRuntimeClass> m_noteListeners;       // not owning
    MidiFileWriter* m_writer;
    KxStream* m_recording = nullptr;
    ZnRecordingCallback m_callback = nullptr;
    void* m_callbackData = nullptr;
    int m_state = kIdle;
    int64_t m_lastTime = 0;
    int64_t m_lastEnd = 0;
    Composer* m_composer = nullptr;
    KxMidiEventList* m_outputList = nullptr;
    bool m_listeningEmitters[16];
    // Set while notes are sent off into a list whose events are delivered, and recorded,
    // afterwards: a note-off written at once would go into the file ahead of earlier
    // events still to come and push them to its time.
    bool m_recordingOnDelivery = false;
};
