#pragma once
// FxPGemvane: the node of the sound graph that plays one composer document.
// It makes no audio: each block becomes a span of pulses at the piece's
// tempo, the document composes over it, and the MIDI it emits leaves through
// the block record as events stamped in milliseconds since the start. A
// tempo change goes on from the pulse reached (no burst, no gap), and while a
// plug-in host plays the document the node keeps to the host's position,
// entering its bar at the host's place in the host's bar wherever the host
// starts or jumps.
//
// Threads: Process runs on the audio thread; start, stop, SetFormat and
// LoadDocument come from the user interface or the player. They hold the
// sound lock of the VosContext, which is also the document's lock, only while
// the render may reach what they change: a document is read, its playing
// state built (by a start, or by SetFormat) or freed (by a stop) and what
// they replace deleted outside it. While a build runs the render leaves the document alone (a
// playing node's blocks are silent), a start meanwhile takes effect when it
// ends (a stop drops it), and a document replaced meanwhile is deleted by the
// build. Callers must not hold the sound lock around these calls: the render
// would wait for the whole build. GetInfo and the accessors take no lock:
// whether it plays, whether the piece ended, its position and length are
// values published under the sound lock (by the render after each block, by
// a start, stop, load or format as it hands over), never the playing state,
// which a build may be replacing.
#include <atomic>
#include <cstdint>

#include "base/KxElementList.h"
#include "base/KxMidiEventList.h"
#include "composer/document/Gemvane_File.h"
#include "composer/runtime/NoteEventFeedback.h"
#include "sound/graph/VosFxP.h"

class Composer;
class KxContext;
class PlayingFile;
class VosMomR;

// Receives the notes the node emitted in a block, on the audio thread under
// the sound lock; the list is cleared at the next block, so copy what is kept.
class NoteEventFeedbackListener
{
public:
    virtual ~NoteEventFeedbackListener() = default;
    virtual void OnNoteEventFeedback(TKxElementList<NoteEventFeedback>* notes) = 0;
};

class FxPGemvane : public VosFxP
{
public:
    // Parameter ids of the transport.
    static constexpr int32_t kParamPosition = 10;
    static constexpr int32_t kParamStart = 14;
    static constexpr int32_t kParamStop = 15;
    // kParamStop's value from a caller that holds the sound lock: the node
    // falls silent at once, and its playing state is freed at the next stop,
    // which the caller makes after letting the lock go.
    static constexpr int64_t kStopFreeLater = 2;
    // GetInfo selectors.
    static constexpr int32_t kInfoPieceLength = 9;
    static constexpr int32_t kInfoPosition = 10;
    static constexpr int32_t kInfoNode = 16;
    static constexpr int32_t kInfoEnded = 17;
    // The seed of the generator a document's playing state draws from while
    // SetFormat builds it before any start (outside the sound lock, so never
    // the generator a render draws from; a start's build draws from a copy
    // of that generator instead).
    static constexpr uint32_t kIdleBuildSeed = 1;

    explicit FxPGemvane(KxContext* application);
    ~FxPGemvane() override;

    using VosFxP::Init;
    bool Init(const VosFxInitRecord* record) override;
    int32_t SetFormat(const VosFxFormat* format) override;
    int32_t Process(int32_t* block, void* blockContext) override;
    int32_t SetParameter(int32_t id, int64_t value) override;
    intptr_t GetInfo(int32_t selector) override;
    const char* GetName() const override { return "FxPGemvane"; }

    // Loads a document in any stored form; false (nothing changed) when it
    // cannot be read. Allocates: not for the audio thread.
    virtual bool LoadDocument(const char* bytes, int32_t length);
    virtual int32_t IsPlaying() { return m_playing.load(std::memory_order_acquire); }

    // Editor and mixer accessors (no lock; a document must be loaded).
    void SetNoteFeedbackObserver(NoteEventFeedbackListener* listener);
    void IgnoreLiveScaleRule();
    void SetRoot(int32_t root);
    void SetPitchOffset(int32_t semitones);
    void SetHarmonizeWithOthers(bool on);
    void SetOthersHarmonizeWithMe(bool on);
    void SetMixPosition(int64_t position);
    void SetLiveScaleRule(bool on, const char* ruleText);
    void SetLiveHarmonyRule(bool on, const char* ruleText);

    Gemvane_File* GetDocument() const { return m_document; }
    double GetElapsedMs() const { return m_elapsedMs; }
    int32_t IsEnded() const { return m_ended.load(std::memory_order_acquire); }

    // The composer's output function: forwards to SendMidi on the node.
    static void MidiOutCallback(const uint8_t* bytes, void* node, int64_t pulseTime);
    void SendMidi(const uint8_t* bytes, int64_t pulseTime);

    // Where the current tempo took over: the pulse the piece had reached, the
    // elapsed milliseconds at which it sounds, and the tempo in pulses per
    // minute. From a start the origin is pulse 0 at 0 ms; a tempo change moves
    // it to the pulse reached, so the piece goes on from there.
    struct TempoOrigin
    {
        double ms = 0;
        int64_t pulse = 0;
        int64_t tempoPerMinute = 0;
    };
    // Pulses one block covers: [start, end) from the elapsed milliseconds at
    // the tempo in pulses per minute, the tick of its start and the pulse
    // where the bar holding it starts. Whole milliseconds since the origin,
    // multiplication first.
    struct BlockSpan
    {
        int64_t start, end, tick, barStart;
    };
    static BlockSpan SpanOfBlock(double elapsedMs, double blockMs, int64_t tempoPerMinute, int64_t ppq,
                                 int64_t barTicks);
    static BlockSpan SpanOfBlock(const TempoOrigin& origin, double elapsedMs, double blockMs, int64_t ppq,
                                 int64_t barTicks);
    // The origin after a change to `tempoPerMinute` at `pulse` (the end of
    // the last block): the milliseconds of that pulse at the old tempo.
    static TempoOrigin OriginAfterChange(const TempoOrigin& origin, int64_t pulse, int64_t tempoPerMinute);
    // Elapsed milliseconds at which `pulse` sounds from `origin` (truncated; before 0 gives 0).
    static int64_t MsOfPulse(const TempoOrigin& origin, int64_t pulse);

    // Factory constructor (application context from the record's sound context).
    static VosFxP* Construct(const VosFxInitRecord* record);

private:
    class SoundLock : public IGemvaneDocumentLock
    {
    public:
        explicit SoundLock(VosContext* context) : m_context(context) {}
        void Lock() override;
        void Unlock() override;
        bool OthersWaiting() const override;

    private:
        VosContext* m_context;
    };

    void LockSound();
    void UnlockSound();
    // Under the sound lock: puts `next` in the document's place and returns
    // the previous one for the caller to delete without the lock (DeleteDocument),
    // or null when SetFormat is still building it (that build deletes it).
    Gemvane_File* ReplaceDocument(Gemvane_File* next);
    static void DeleteDocument(Gemvane_File* document);
    // Entered and left under the sound lock, with m_building naming
    // `document`: builds its playing state with the lock released, from a
    // copy of the engine's generator (a start) or from kIdleBuildSeed, then
    // hands it to the render, playing it if a start is pending. Returns the
    // document to delete without the lock (replaced meanwhile), or null.
    Gemvane_File* BuildOffRender(Gemvane_File* document, bool engineDraws);
    // Under the sound lock: the piece's time back to its start.
    void Rewind();
    // A plug-in host's position moves the block's end to the host's pulse
    // when the two drift apart by more than the node's whole milliseconds.
    // Where following starts, the host jumped (a new epoch: the notes
    // sounding end first) or the host ran a beat ahead, the piece enters
    // the host's bar where the host is.
    void FollowHost(const Gemvane_File::HostClock& host, int64_t ppq, int64_t tpm, int64_t barTicks,
                    BlockSpan* span);
    // Enters the piece's bar at the host's place in the host's bar, as a
    // clip plays from its middle: the piece goes on from its own place to
    // that one at once, its notes of the part it passed over left out
    // (`placing`: following begins, a host just behind is waited for).
    void AlignToHostBars(const Gemvane_File::HostClock& host, int64_t ppq, int64_t barTicks, bool placing);
    // Ends every note the composer delivered that has not ended (its table
    // of held notes), at the block's start.
    void EndSoundingNotes(Composer* composer);
    void ZeroBlock(int32_t* block);
    void GiveBackOutput(VosFxBlockInfo* info);
    // Piece end of the playing state, when there is one, into the piece length.
    void TakePieceEnd();
    // Under the sound lock, after a block: whether the piece ended, where it
    // is and its length, for readers that take no lock.
    void Publish(Composer* composer, const PlayingFile* playing);
    int64_t TempoPerMinute();

    KxContext* m_application;     // not owned
    VosContext* m_sound;          // not owned
    SoundLock m_soundLock;
    VosFxInitRecord m_initRecord{};
    Gemvane_File* m_document = nullptr;
    KxMidiEventList* m_events = nullptr;
    double m_elapsedMs = 0;
    // Under the sound lock: the end of the last block and the tempo's origin.
    int64_t m_pulse = 0;
    TempoOrigin m_origin;
    int64_t m_hostOffset = 0;  // the piece's pulse less the host's, placing their bars together
    bool m_hostAligned = false;  // placed since the start
    int64_t m_hostEpoch = 0;     // the host's epoch it was placed in
    int64_t m_skipUntil = 0;     // note-ons composed before this pulse are left out (passed over)
    bool m_passedEndsNothing = false;  // placed at a jump: the note-offs passed over are left out too
    VosMomR* m_queue = nullptr;
    // Published: written under the sound lock, read by anyone without it.
    std::atomic<int64_t> m_pieceLength{0};
    std::atomic<int64_t> m_positionMs{0};
    std::atomic<int32_t> m_playing{0};
    std::atomic<int32_t> m_ended{0};
    // Under the sound lock: the document a start or SetFormat is building
    // outside it, and whether it plays what the build makes.
    Gemvane_File* m_building = nullptr;
    bool m_startPending = false;
    // Under the sound lock: the document whose playing state a stop left to
    // free (kStopFreeLater); m_building names it until that is done.
    Gemvane_File* m_stopLeft = nullptr;
    double m_blockMs = 0;
    NoteEventFeedbackListener* m_listener = nullptr;
    TKxElementList<NoteEventFeedback> m_feedback;
    bool m_feedbackWanted = false;
};

// Registers the node's document hooks with the composer-document handler.
// Called at set-up by VosFxSetUp, which also registers the class.
void FxPGemvaneRegister();
