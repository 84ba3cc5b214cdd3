#pragma once
// Gemvane_FileAdaptor: one open composer document bound to the engine. It
// holds the player the sound system built for the document (and through it
// the composer node and the document), plays and stops it with a MIDI
// routing, and hands external MIDI to its playback adaptor. Created empty
// (Create) and bound to a player (Bind) by the window's load operations.
//
// Play routing: with "None" or "Sequencer MIDI pipeline" on both sides the
// document plays on the internal synthesizer only; with a device name on
// either side the routing is external: the "MidiInputOutputAdaptor" thread
// carries the engine's MIDI to the output device and the input device's
// messages to the document, and the internal player runs too unless the
// play follows the input's MIDI clock (then a clock Start, through the sync
// listener and the window, calls PlayInternal).
//
// Threads: everything on the message thread except OnMidiEvents, which the
// audio render thread (or a plug-in host's audio thread) calls.
#include <atomic>
#include <cstdint>

#include "base/KxString.h"
#include "editor/panel/IGemvaneFileAdaptor.h"
#include "editor/playback/Gemvane_PlayerAdaptor.h"
#include "sound/midi/VosMomMidifilePlayer.h"

class FxPGemvane;
class Gemvane_File;
class GemvanePreferenceData;
class IMidiSyncListener;
class KxContext;
class KxSampleSynthModel;
class KxStream;
class NoteEventFeedbackListener;
class VosAppLibGenericStreamAom;
class VosGenericStreamEndObserver;
class VosMomMidifileMeta;

// The recorded-MIDI callback the adaptor gives the document: (context, bytes,
// length), the context being the document panel the recording is for; the
// panel queues it and writes the file on the message thread. Any thread.
void OnMidiRecorded(void* panel, const uint8_t* data, size_t length);

class Gemvane_FileAdaptor : public IGemvaneFileAdaptor, public IMomMidiEventObserver
{
public:
    static constexpr const char* kNone = "None";
    static constexpr const char* kPipeline = "Sequencer MIDI pipeline";

    // A new adaptor without a player, holding an empty document of its own.
    static Gemvane_FileAdaptor* Create(KxContext* context);
    // Binds the player (taking it over) when it has a composer node with a
    // document; otherwise nothing changes and the caller keeps the player.
    // Answers whether it was bound.
    static bool Bind(Gemvane_FileAdaptor* adaptor, VosAppLibGenericStreamAom* player);

    explicit Gemvane_FileAdaptor(KxContext* context);
    // Deletes the player (with it its document) or the own empty document,
    // and stops the MIDI thread and closes the devices.
    ~Gemvane_FileAdaptor() override;

    Gemvane_FileAdaptor(const Gemvane_FileAdaptor&) = delete;
    Gemvane_FileAdaptor& operator=(const Gemvane_FileAdaptor&) = delete;

    // Audio thread: each MIDI event the synthesizer plays goes to the forward
    // observer when one is set, else to the MIDI output.
    void OnMidiEvents(const VosMomEvent* events) override;

    virtual Gemvane_File* GetDocument();
    // The document's share text into the stream (flushed in any case).
    virtual bool WriteDocument(KxStream* stream);
    // The synth container into the stream; false, nothing written or flushed,
    // without one.
    virtual bool WriteSynthContainer(KxStream* stream);
    // Told on the render thread when the piece has ended (the document panel).
    virtual void SetStreamObserver(VosGenericStreamEndObserver* observer);
    virtual void SetPreferenceData(GemvanePreferenceData* data);
    // Play with the arguments of the last Play (empty names before any).
    virtual bool PlayAgain();
    // Remembers the arguments; false without a player. See the routing above.
    virtual bool Play(const char* outputName, IMomMidiEventObserver* forwardObserver, const char* inputName,
                      NoteEventFeedbackListener* feedback, bool listen, bool sync, bool midiThreadSuppressed);
    // Stops the player, the tempo sync and the MIDI thread; playing ends.
    virtual void Stop();
    // Starts the internal player with the current routing, without sync and
    // without touching the MIDI thread (a MIDI clock Start). False without a player.
    virtual bool PlayInternal();
    // Stop that leaves the playing flag as it is.
    virtual void Halt();
    virtual double GetTempo();
    // Through the metronome, which keeps its position.
    virtual void SetTempo(double beatsPerMinute);
    virtual void SetPulsesPerBeat(double pulses);
    virtual bool IsSyncedToMidiClock();
    // The internal synthesizer at full level (on) or silent (off).
    virtual void SetSylbrinSounds(bool on);
    virtual void SetListenToMidiInput(bool on);
    virtual void SetMidiSyncListener(IMidiSyncListener* listener);
    virtual bool IsInSynthContainer();
    // Automatic recording and the panel it is for; taken at the next play.
    virtual void SetMidiRecording(bool on, void* context);
    virtual bool IsPlaying();
    virtual VosMomMidifileMeta* GetSynthContainer();
    // The synth document's model (its sound patch) when the document plays
    // from a synth container, else null.
    virtual KxSampleSynthModel* GetSynthModel();

    // The plug-in shell's names of two setters.
    void SetTicksPerBeat(double ticks) { SetPulsesPerBeat(ticks); }
    void SetRecordMidi(bool on, void* context) { SetMidiRecording(on, context); }

    // The player's end-of-file work; the window calls it from its timer while
    // the document plays.
    void Poll();

    // Whether the last play used a MIDI device, and its routing.
    bool IsExternalRouting() const { return m_externalRouting; }
    bool GetListen() const { return m_listen; }
    const KxString& GetCurrentOutputName() const { return m_currentOutput; }
    const KxString& GetCurrentInputName() const { return m_currentInput; }
    VosAppLibGenericStreamAom* GetPlayer() const { return m_player; }
    FxPGemvane* GetComposerNode() const { return m_composerNode; }
    Gemvane_PlayerAdaptor& GetPlayerAdaptor() { return m_playerAdaptor; }
    KxContext* GetContext() const { return m_context; }

    // True when neither name is "None" nor "Sequencer MIDI pipeline".
    static bool IsExternal(const char* outputName, const char* inputName);

private:
    void HaltPlayer();
    void StartInternalPlayer();

    KxContext* m_context;
    VosAppLibGenericStreamAom* m_player = nullptr;  // owned
    FxPGemvane* m_composerNode = nullptr;
    Gemvane_File* m_document = nullptr;  // owned while there is no player
    VosMomMidifileMeta* m_synthContainer = nullptr;
    bool m_externalRouting = false;
    Gemvane_PlayerAdaptor m_playerAdaptor;
    std::atomic<IMomMidiEventObserver*> m_forwardObserver{nullptr};  // read by the audio thread
    NoteEventFeedbackListener* m_feedback = nullptr;
    VosGenericStreamEndObserver* m_streamObserver = nullptr;
    GemvanePreferenceData* m_preferences = nullptr;
    KxString m_currentOutput;
    KxString m_currentInput;
    bool m_recording = false;
    void* m_recordingContext = nullptr;
    bool m_listen = false;
    // Read by the window as it paints, set by whoever plays (a host thread in the plug-in).
    std::atomic<bool> m_playing{false};
    VosMomObserverRecord m_observerRecord{};

    struct PlayArguments
    {
        KxString output;
        IMomMidiEventObserver* forwardObserver = nullptr;
        KxString input;
        NoteEventFeedbackListener* feedback = nullptr;
        bool listen = false;
        bool sync = false;
        bool midiThreadSuppressed = false;
    };
    PlayArguments m_last;
};
