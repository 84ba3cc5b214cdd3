#pragma once
// BrevlinSvr: the mixer engine's server. Made each time a mix starts playing
// and released when it stops, it hangs into the sound graph as the two
// callbacks of an observer unit whose output goes to the audio output server
// through a VosFxAdaptorAom (none in offline render: the caller then drives
// the unit). Per block it lets every track render its current cell, applies
// pan and effect chains, sums the tracks, runs the master equaliser, the
// global chain and the master gain, soft-clips, fades in at start and out at
// stop, keeps the mix clock and feeds the mixdown capture.
//
// The application changes values of its state block, read once per block,
// and sends numbered commands through Command, which holds the sound lock.
// OnFormat and OnRender run on the audio thread (or the caller's render
// loop in offline render).
#include <atomic>
#include <cstdint>

#include "base/KxBase.h"
#include "sound/graph/VosFxP.h"

class AudioGrid;
class Track;
struct mm_cellinfo;
class VosFxAdaptorAom;
struct BrevlinMixerState;
struct VosMomEvent;

// Bar length in frames: rate 0 reads 22050, tempo 0 reads 60, beats 0
// reads 4; by the beat unit (2 doubles, 8 halves, 16 quarters the beat);
// at least 1 frame whatever the values.
int32_t BrevlinBarLength(int32_t rate, int32_t bpm, int32_t beatsPerBar, int32_t beatUnit);

class BrevlinSvr : public KxBase
{
public:
    // Command numbers of Command.
    enum : int32_t
    {
        kStart = 1,
        kStop = 2,
        kFadeOut = 3,
        kLoadCell = 4,
        kUnloadCell = 5,
        kFlushRecording = 7,
        kSetFxChain = 8,
        kSwapCells = 9,
        kQueueCell = 10,
        kStopAtBar = 11,
        kTriggerCell = 12,
        kStartCountIn = 13,
    };

    BrevlinSvr() = default;
    // Teardown: stops, unloads the cells (keeping their stream nodes), clears
    // the records' player pointers, deletes the tracks and releases the
    // output client and the observer unit.
    ~BrevlinSvr() override;

    // A server opened on the state (stored in state.server), or null.
    static BrevlinSvr* Create(BrevlinMixerState* state);
    using KxBase::Init;
    // KxBase::Init and the opening steps; true whenever KxBase::Init
    // succeeds (a later failure leaves no output client: Start answers -999).
    bool Open(BrevlinMixerState* state);
    // The state's server runs the command under the sound lock: 0, -998 or
    // -999 (also without a server and for unknown numbers).
    static int32_t Command(BrevlinMixerState* state, int32_t command, intptr_t argument);
    int32_t RunCommand(int32_t command, intptr_t argument);

    // The observer unit's callbacks.
    void OnFormat(const VosFxFormat* format);
    int32_t OnRender(int32_t* block, void* argument);
    // After a skin change (sound lock held): the new grid's records.
    void RebindGrid(BrevlinMixerState* state);
    // After a mix tempo change (sound lock held): the bar length from the
    // state's tempo; cells take it when they are loaded again.
    void RefreshBarLength();

    // The observer unit, which an offline render drives itself.
    VosFxP* GetUnit() const { return m_unit; }
    VosFxAdaptorAom* GetOutputClient() const { return m_client; }
    BrevlinMixerState* GetMixerState() const { return m_state; }
    int32_t GetOpenResult() const { return m_openResult; }
    int32_t GetBarLength() const { return m_barLength; }
    float GetFrameMs() const { return m_frameMs; }
    bool HasFormat() const { return m_formatKnown; }
    const VosFxFormat& GetFormat() const { return m_format; }
    bool IsPlaying() const { return m_playing; }
    bool IsSilent() const { return m_silent.load(std::memory_order_relaxed); }  // any thread
    int32_t GetTrackCount() const { return m_trackCount; }
    int32_t GetCellsPerTrack() const { return m_cellsPerTrack; }
    Track* GetTrack(int32_t index) const;
    mm_cellinfo* GetCellRecord(int32_t track, int32_t cell) const;
    // The effect chain of a slot (0 global, t + 1 track t) and whether it gates.
    VosFxP* GetChain(int32_t slot) const;
    bool ChainGates(int32_t slot) const;
    bool ChainBypassed(int32_t slot) const;
    // The mix clock's pulse position at a frame offset into the current block.
    int64_t PulsesAt(int32_t frameOffset) const;
    // The recording length of a mixdown in milliseconds.
    int64_t GetRecordingMs() const { return m_recordingMs; }

private:
    int32_t Start();
    int32_t Stop();
    int32_t FadeOut();
    int32_t LoadCell();
    int32_t UnloadCell();
    int32_t FlushRecording();
    int32_t SetFxChain(int32_t slot);
    int32_t SwapCells();
    int32_t QueueCell();
    int32_t StopAtBar();
    int32_t TriggerCell();
    int32_t StartCountIn();
    // The command cell as a track and cell of the engine; false outside.
    bool SelectedTrackCell(int32_t* track, int32_t* cell) const;
    void UnloadRecord(mm_cellinfo* record, bool keepStream);
    void AdvanceClock();
    void CaptureBlock(const int32_t* block);
    void StartOutput(bool start);

    BrevlinMixerState* m_state = nullptr;
    AudioGrid* m_grid = nullptr;
    VosFxAdaptorAom* m_client = nullptr;
    VosFxP* m_unit = nullptr;
    int32_t m_openResult = 0;
    bool m_formatKnown = false;
    VosFxFormat m_format{};
    int32_t m_barLength = 1;
    float m_frameMs = 0.0f;
    int32_t m_trackCount = 0;
    int32_t m_cellsPerTrack = 0;
    Track** m_tracks = nullptr;
    VosFxP** m_chains = nullptr;
    bool* m_chainGates = nullptr;
    // Mixdown capture.
    void* m_encoder = nullptr;
    int32_t m_chunkFrames = 0;
    int32_t m_chunkBytes = 0;
    uint8_t* m_chunk = nullptr;
    int32_t m_chunkFill = 0;
    int64_t m_recordingMs = 0;
    int32_t m_lastMasterGain = 0;
    bool m_playing = false;
    bool m_fadeInPending = false;
    bool m_fadeOutRequested = false;
    std::atomic<bool> m_silent{false};  // written by the render thread
};
