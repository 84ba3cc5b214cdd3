#pragma once
// Gemvane_JuceFilter: the plug-in's audio processor. One complete engine per
// instance (application and sound-system contexts, tempo-sync object, the
// host-driven audio device) and one hosted editor window. While the host's
// transport runs it plays the document whose play flag is ticked, at the
// host's tempo, renders it into the host's buffers, feeds it the host's MIDI
// and hands the MIDI it makes back to the host.
//
// Threads: processBlock on the host's audio thread holds the processor's
// lock for the whole block. prepareToPlay, releaseResources, createEditor and
// the state calls on the host's user-interface thread. The window and every
// user-interface object are touched only on the message thread: what the
// audio thread needs of the window is a snapshot the message thread refreshes
// (the selected editor and its choices), what it tells the window goes
// through atomics that the processor's timer delivers (document started and
// stopped, the tempo display, position changes, the piece's tempo text).
// A document the window selects while the transport runs (a state applied)
// is built on the message thread and left prepared: the audio thread only
// silences the old one and starts the prepared one at the start of a block;
// the message thread stops (frees) what it replaced.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include <juce_audio_processors/juce_audio_processors.h>

#include "base/KxNodePool.h"
#include "base/KxRandom.h"
#include "plugin/GemvaneHostTimeline.h"
#include "plugin/GemvanePluginEditor.h"
#include "plugin/GemvanePluginMidi.h"
#include "sound/midi/VosMomMidifilePlayer.h"

class KxContext;
class KxDeviceAudio_Juce_Plugin;
class KxTempoSync;
class VosContext;

// A lock held only while a small record is copied, so the audio thread may
// take it: it spins (yielding) rather than sleeps. Acquire and release order
// the record's bytes between the threads. Any thread.
class GemvaneSpinLock
{
public:
    void lock()
    {
        while (m_held.exchange(true, std::memory_order_acquire))
            std::this_thread::yield();
    }
    void unlock() { m_held.store(false, std::memory_order_release); }

private:
    std::atomic<bool> m_held{false};
};

// The host position the processor follows (the fields of the host's play head).
struct GemvaneHostPosition
{
    double bpm = 120.0;
    int32_t timeSigNumerator = 4;
    int32_t timeSigDenominator = 4;
    double timeInSeconds = 0.0;
    double editOriginTime = 0.0;
    double ppqPosition = 0.0;
    double ppqPositionOfLastBarStart = 0.0;
    double frameRate = 0.0;
    bool isPlaying = false;
    bool isRecording = false;
    // Which of the fields the host gave (the others hold the defaults above).
    bool hasTempo = false;
    bool hasSignature = false;
    bool hasPpq = false;
    bool hasBarStart = false;

    bool operator==(const GemvaneHostPosition& other) const;
    bool operator!=(const GemvaneHostPosition& other) const { return !(*this == other); }
};

// The processor base: MIDI in and out, one automatable parameter, no programs.
class MIDIFilterBase : public juce::AudioProcessor
{
public:
    MIDIFilterBase();
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return true; }
    double getTailLengthSeconds() const override { return 0.0; }
    int getNumPrograms() override { return 0; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return {}; }
    void changeProgramName(int, const juce::String&) override {}
};

class Gemvane_JuceFilter : public MIDIFilterBase,
                           public juce::ChangeBroadcaster,
                           public IGemvanePluginEditorListener,
                           public IMomMidiEventObserver,
                           private juce::Timer
{
public:
    // Output modes of the playing document's MIDI.
    static constexpr int32_t kOutputNone = 0;      // "None": the internal synthesizer only
    static constexpr int32_t kOutputPipeline = 1;  // to the host ("Sequencer MIDI pipeline")
    static constexpr int32_t kOutputDevice = 2;    // a MIDI output device of the system
    // Transport requests the window leaves for the audio thread.
    static constexpr int32_t kRequestPlay = 13;
    static constexpr int32_t kRequestStop = 14;
    static constexpr double kTicksPerBeat = 960.0;
    // Bytes reserved for each MIDI buffer in prepareToPlay.
    static constexpr int kMidiReserveBytes = 64 * 1024;

    // The new processor, or null when memory runs out.
    static Gemvane_JuceFilter* Create();
    Gemvane_JuceFilter();
    ~Gemvane_JuceFilter() override;

    const juce::String getName() const override { return "gemvane"; }
    void prepareToPlay(double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    const juce::String getInputChannelName(int index) const override { return juce::String(index); }
    const juce::String getOutputChannelName(int index) const override { return juce::String(index); }
    bool isInputChannelStereoPair(int) const override { return true; }
    bool isOutputChannelStereoPair(int) const override { return true; }
    void reset() override {}
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    void getStateInformation(juce::MemoryBlock& destination) override;
    void setStateInformation(const void* data, int size) override;
    void getCurrentProgramStateInformation(juce::MemoryBlock& destination) override { getStateInformation(destination); }
    void setCurrentProgramStateInformation(const void* data, int size) override { setStateInformation(data, size); }
    // setStateInformation with its answer: false when the block is refused or
    // names another program's root (nothing is restored then). Documents not
    // open by `deadline` (the effect passes the one its host's call sets,
    // GemvanePluginRestoreDeadline; by default none) open after the call.
    bool ApplyState(const void* data, int size,
                    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max());

    // Window side (message thread).
    void OnPlayFlagChanged(Gemvane_FileEditorComponent* editor) override;
    bool OnAdaptorReleased(Gemvane_FileEditorComponent* editor, IGemvanePluginAdaptor* adaptor) override;
    void OnDocumentsOpened() override;
    // The playing document's MIDI, during the render (audio thread).
    void OnMidiEvents(const VosMomEvent* events) override;

    // Audio thread, for a host rendering offline only: waits, at most
    // kGemvaneMaxOfflineOpenWaitMs, while the last state is still to open
    // the document that plays, so that the render has its sound from its
    // first block. Call it outside processBlock (it takes no lock).
    void WaitForWhatPlays();

    // Makes the engine (once) and the window (when there is an editor factory).
    void CreateEngine();
    void ShowEditorWindow();
    // The message thread's part, also run by the timer every 50 ms: refreshes
    // the window snapshot and delivers what the audio thread left for the
    // window. Tests call it instead of running the message loop.
    void RunMessageThreadWork();

    // Read-outs for tests and the embedded editor.
    KxContext* GetAppContext() const { return m_appContext; }
    VosContext* GetSoundContext() const { return m_soundContext; }
    KxDeviceAudio_Juce_Plugin* GetDevice() const;
    IGemvanePluginWindow* GetWindow() const { return m_window.get(); }
    bool IsPlaying() const { return m_playing; }
    double GetTickPosition() const { return m_tickPos; }
    int32_t GetOutputMode() const { return m_outputMode; }
    int32_t GetInputMode() const { return m_inputMode; }
    IGemvanePluginAdaptor* GetCurrentAdaptor() const { return m_currentAdaptor; }
    int64_t GetPositionChangeCount() const { return m_positionChanges.load(); }
    int32_t GetTempoDisplay() const { return m_tempoDisplay.load(); }
    const GemvaneHostPosition& GetHostPosition() const { return m_hostPosition; }
    // The host's position as followed in the last block.
    const GemvaneHostTimeline& GetHostTimeline() const { return m_timeline; }
    int32_t GetEngineRate() const { return m_engineRate; }
    int editorWidth = 320;
    int editorHeight = 90;

private:
    void CreateEditorWindow();
    bool ApplyStateUnguarded(const void* data, int size, std::chrono::steady_clock::time_point deadline);
    void StartSelectedDocument();
    // `toHost`: the notes the host holds end at `position` of this block.
    // `silence`: the document is only silenced here (nothing freed), for the
    // message thread to stop (a prepared restart).
    void StopPlaying(bool toHost, int position, bool silence = false);
    // Message thread: builds the selected document's start while another
    // plays, for the audio thread's next restart; stops what it silenced.
    void PrepareRestart();
    void StopSilenced();
    // Audio thread: a prepared start waits for the window's selection.
    bool HasPreparedStart();
    void ApplyTempo(double bpm, double startTicks);
    // A MIDI output chosen while the document plays takes effect in this block.
    void ApplyOutputChoice(const char* name, bool isDevice);
    // Engine MIDI carried from earlier blocks that falls into this one (n frames).
    void TakeCarriedMidi(int n);
    void RouteHostMidi(juce::MidiBuffer& midi);
    // Where the host is, for the playing document to follow in this block's render.
    void PublishHostClock(double bpm);
    // The host jumped (a locate, a loop's way back): what was rendered ahead
    // for the place it left is not played, so the document goes on from
    // the host's new place at this block's first frame.
    void DropWhatWasAhead();
    // Whether the host's position is on one of its bar lines (bars of 4 beats without its signature).
    static bool OnHostBarLine(const GemvaneHostPosition& position);
    void timerCallback() override;

    // The audio thread's own node-pool blocks (drained as the instance goes).
    KxNodePoolRenderLists m_renderLists;
    juce::CriticalSection m_lock;
    GemvaneHostPosition m_hostPosition;
    bool m_playing = false;
    double m_sampleRate = 0.0;
    int32_t m_engineRate = 0;
    double m_tickPos = 0.0;
    double m_lastBpm = -1.0;
    char m_midiOutputName[GemvanePluginSelection::kNameBytes] = {};
    int32_t m_outputMode = kOutputPipeline;
    int32_t m_inputMode = 1;
    bool m_listen = false;

    KxContext* m_appContext = nullptr;
    VosContext* m_soundContext = nullptr;
    KxTempoSync* m_tempoSync = nullptr;
    KxDeviceAudio_Juce_Plugin* m_device = nullptr;  // owned by the sound-system context
    std::unique_ptr<IGemvanePluginWindow> m_window;
    std::atomic<bool> m_hasWindow{false};
    bool m_countsWindow = false;  // counted among the process's editor windows
    std::unique_ptr<IGemvanePluginAdaptor> m_ownAdaptor;
    std::unique_ptr<IGemvanePluginAdaptor> m_keptAdaptor;
    std::unique_ptr<IGemvanePluginAdaptor> m_retiredAdaptor;  // deleted on the message thread
    IGemvanePluginAdaptor* m_currentAdaptor = nullptr;
    std::unique_ptr<juce::XmlElement> m_parkedState;

    // The current host block's MIDI for the host (ends, the document's, the host's passed on).
    GemvanePluginMidi::BlockMidi m_blockMidi;
    juce::MidiBuffer m_carryMidi;    // the document's past it: positions from the next block's start
    juce::MidiBuffer m_carryScratch;
    int m_blockFrames = 0;           // frames of the current host block
    double m_blockBpm = 120.0;       // the host's tempo in the current block
    double m_blockPpq = 0.0;         // and its position in beats (0 when it gives none to follow)
    double m_startPpq = 0.0;         // the host's position where the document started
    GemvaneHostTimeline m_timeline;  // where the host is, from what it reports
    int64_t m_playedEpoch = 0;       // the timeline's epoch the document last played in
    // Host time since then, on the engine's clock (which is ahead by what a
    // jump dropped of a rendered block).
    double m_playedMs = 0.0;
    // Stopped without a MIDI buffer (a suspend): the notes the host holds end
    // at the next block's start.
    bool m_notesOffPending = false;

    // Snapshot of the window, written on the message thread.
    GemvaneSpinLock m_snapshotLock;
    GemvanePluginSelection m_snapshot;

    // Left by the audio thread for the message thread.
    std::atomic<Gemvane_FileEditorComponent*> m_startedEditor{nullptr};
    std::atomic<Gemvane_FileEditorComponent*> m_stoppedEditor{nullptr};
    std::atomic<bool> m_startedLast{false};  // which of the two happened last
    std::atomic<int32_t> m_tempoDisplay{60};
    int32_t m_tempoShown = -1;
    std::atomic<int32_t> m_pendingPieceTempo{-1};
    std::atomic<int64_t> m_positionChanges{0};
    std::atomic<bool> m_positionChanged{false};
    std::atomic<bool> m_hasRetired{false};

    // A start prepared on the message thread (its adaptor built and held
    // silent) and adaptors the audio thread silenced, for the message thread
    // to stop. Under m_lock, which the message thread takes only to set or
    // take them.
    Gemvane_FileEditorComponent* m_preparedEditor = nullptr;
    IGemvanePluginAdaptor* m_preparedAdaptor = nullptr;
    IGemvanePluginAdaptor* m_preparingAdaptor = nullptr;  // being built on the message thread
    bool m_awaitingPrepared = false;  // the transport runs, the selected document is still being built
    static constexpr int kSilencedPlaces = 4;
    IGemvanePluginAdaptor* m_silenced[kSilencedPlaces] = {};
    std::atomic<bool> m_hasSilenced{false};
    // The document plays with the host's transport (m_playing, for the message thread).
    std::atomic<bool> m_rolling{false};
    double m_paceWaitMs = 0.0;  // the transport rolled this long waiting for a position's pace
    // The draws of a start built on the message thread: never the audio thread's generator.
    KxRandom m_prepareRandom;
    // Set as a state leaves the document that plays to open after the
    // host's call; cleared once it opened (the snapshot shows it) or an
    // offline render gave up waiting.
    std::atomic<bool> m_opening{false};
    std::mutex m_openingMutex;
    std::condition_variable m_opened;
};
