#pragma once
// Track plays one row of the mix grid and MmCell one cell of it. Once per
// block the server asks every track for a block: the track renders its
// current cell (an in-memory sample, a stream node or a disk audio stream)
// into its own buffer, applies volume, mute and trigger state, and when the
// current cell's pass ends chooses the next cell by the play mode, the queued
// and next cells, the locked column and the repeat counts, so cell changes
// fall on the track's bar boundaries.
//
// Audio thread, inside the server's render, under the sound lock; the
// server's commands change the next cell and the pass state under the same
// lock. Nothing here allocates after construction.
#include <cstdint>

#include "mixer/app/BrevlinLimits.h"
#include "sound/graph/VosFxP.h"
#include "sound/midi/VosMomMidifilePlayer.h"

class BrevlinSvr;
struct BrevlinSampleChunk;
class Track;
class VosAppLibAudiostream;
class VosAppLibMidistream;
struct mm_cellinfo;
struct VosMomEvent;

// The player of one cell position; position `cellsintrack` (no record) is
// the track's stop position and plays silence.
class MmCell : public IMomMidiEventObserver
{
public:
    MmCell(Track* track, int32_t cellIndex, int32_t trackIndex);
    ~MmCell() override;
    MmCell(const MmCell&) = delete;
    MmCell& operator=(const MmCell&) = delete;

    // Takes the record's content (null: none) and works out the cell length:
    // a sample rounded up to whole bars, anything else one bar. New content in
    // the playing current cell starts at the track's next bar boundary.
    void Bind(mm_cellinfo* record, int32_t barLength);
    // Every MIDI message of the cell's stream node: to the application and,
    // during a MIDI mixdown, to the mixdown's events. Audio thread.
    void OnMidiEvents(const VosMomEvent* events) override;

    mm_cellinfo* GetRecord() const { return m_record; }
    int32_t GetIndex() const { return m_cellIndex; }
    int32_t GetLength() const { return m_length; }
    int32_t GetSampleFrames() const { return m_sampleFrames; }
    bool HasSample() const { return m_sampleBytes > 0; }
    bool HasStream() const { return m_node || m_disk; }
    VosAppLibMidistream* GetNode() const { return m_node; }
    VosAppLibAudiostream* GetDisk() const { return m_disk; }
    // A cell in skip mode is never chosen, queued or counted as the first cell.
    bool IsSkip() const;

    // Pass state (the server's commands and the track's step).
    int32_t remaining = 0;      // frames left in the current pass
    int32_t framesPlayed = 0;   // of a stream in the current pass
    bool switchPending = false;
    bool finished = false;      // silent until the pass ends
    bool started = false;       // the stream node has its start position
    bool rearmed = false;       // the stream was re-armed when its pass ended early
    bool draining = false;      // the stream ended; the rest of its last rendered block plays

    // Stops the stream node (or restarts the disk stream) and re-arms it to
    // play from the record's start position.
    void RearmStream();

private:
    friend class Track;
    void RegisterObserver();
    void UnregisterObserver();

    Track* m_track;
    int32_t m_cellIndex;
    int32_t m_trackIndex;
    mm_cellinfo* m_record = nullptr;
    const BrevlinSampleChunk* m_chunks = nullptr;
    int32_t m_chunkCount = 0;
    int32_t m_sampleBytes = 0;
    int32_t m_sampleChannels = 0;
    int32_t m_sampleFrames = 0;
    VosAppLibMidistream* m_node = nullptr;
    VosAppLibAudiostream* m_disk = nullptr;
    VosMomObserverRecord m_observer{nullptr, nullptr};
    bool m_observing = false;
    VosFxBlockInfo m_process{};
    int32_t m_length = 0;
};

// The block's live MIDI chain moved onto one channel for a tap cell's
// composer and given back its own channels after that cell's render, so the
// other tracks see the chain as it came. Channel messages (status 0x80..0xEF)
// only, at most kBrevlinMaxTapRetaggedEvents of them; the chain must not
// change between Apply and Restore. Audio thread; allocates nothing.
class BrevlinLiveRetag
{
public:
    // channel 0..15; anything else changes nothing.
    void Apply(VosMomEvent* chain, int32_t channel);
    void Restore();
    int32_t GetCount() const { return m_count; }

private:
    VosMomEvent* m_chain = nullptr;
    int32_t m_count = 0;
    uint8_t m_status[kBrevlinMaxTapRetaggedEvents] = {};
};

// The first MIDI channel the composer of a stream node uses: -1 for a node
// that hosts no composer and for a composer that uses none (not playing).
int32_t BrevlinComposerFirstChannel(VosAppLibMidistream* node);

class Track
{
public:
    static constexpr int32_t kMaxSilences = 20;
    static constexpr int32_t kEndFadeFrames = 100;

    // Makes the cell players and the two block buffers; GetResult() is -998
    // when any of them could not be had.
    Track(BrevlinSvr* server, int32_t index, int32_t players, int32_t framesPerBlock, int32_t initialCell,
          int32_t bytesPerFrame);
    ~Track();
    Track(const Track&) = delete;
    Track& operator=(const Track&) = delete;

    int32_t GetResult() const { return m_result; }
    // One block into the track's buffer: 1 when it holds sound, 0 when silent,
    // -999 without buffers. live is the block's live MIDI event chain.
    int32_t Step(VosMomEvent* live);
    int32_t* GetBuffer() const { return m_buffer; }

    // Exchanges the content of two cells' records and the two players, each
    // keeping its content and playback state. 0, -998 when a player or
    // record is missing.
    int32_t SwapCells(int32_t a, int32_t b);
    // Reads frames from frame `first` of the cell's sample into out with the
    // gain; answers the frames read (the rest of out is left alone).
    int32_t ReadSample(MmCell* cell, int32_t first, int32_t frames, int32_t* out, int32_t gain);

    MmCell* GetCell(int32_t index) const;
    int32_t GetPlayerCount() const { return m_players; }
    int32_t GetIndex() const { return m_index; }
    BrevlinSvr* GetServer() const { return m_server; }

    // Playback state the server's commands reach.
    int32_t current = 0;        // the current cell; m_players - 1 is the stop position
    int32_t next = -1;          // -1 none, -2 stop at the end of the pass
    int32_t repeat = 0;         // passes left of the current cell
    int32_t position = 0;       // frames into the current pass
    int32_t renderLeft = 0;     // frames of the render buffer not yet consumed
    int32_t muteRamp = 2;       // 0 audible, 1 muted, 2 fresh
    int32_t lastMute = 0;
    int32_t lastPan = 64;
    int64_t totalFrames = 0;    // of completed passes
    int32_t passFrames = 0;
    int32_t passStartMs = 0;
    int32_t lastMidiMs = 0;     // of the last event written to a MIDI mixdown

    // Draws the cell's repeat counter: repeat base + a draw over its range.
    void DrawRepeat(int32_t cell);
    // The silence list of the last block: start in the buffer and length, in bytes.
    int32_t GetSilenceCount() const { return m_silenceCount; }

private:
    friend class MmCell;
    int32_t FillStream(MmCell* cell, int32_t* out, int32_t frames, int32_t blockOffset, VosMomEvent* live);
    // Ends the stream's pass at the bar boundary after its sound; answers the
    // frames of the chunk that belong to the pass (fewer when the boundary
    // falls inside the chunk).
    int32_t EndStreamCell(MmCell* cell, int32_t* out, int32_t chunk);
    void FadeStreamEnd(int32_t* out, int32_t chunk);
    void EndPass(MmCell* cell);
    int32_t PassLength(const MmCell* cell) const;
    void ChooseNext();
    bool IsPlayable(int32_t cell) const;
    void AddSilence(int32_t* at, int32_t frames);
    void SendGate(int32_t id);

    BrevlinSvr* m_server;
    int32_t m_index;
    int32_t m_players;
    int32_t m_frames;
    int32_t m_channels;
    MmCell** m_cells = nullptr;
    int32_t* m_buffer = nullptr;
    int32_t* m_render = nullptr;
    int32_t m_result = 0;
    BrevlinLiveRetag m_retag;
    struct Silence
    {
        int32_t start;
        int32_t bytes;
    };
    // Silent frames that end the render buffer: a disk stream that ended
    // inside the block it rendered in the last fill.
    int32_t m_endPad = 0;
    Silence m_silences[kMaxSilences] = {};
    int32_t m_silenceCount = 0;
    // The sample reader's place: chunk, offset in it, and the sample byte reached.
    int32_t m_readChunk = 0;
    int32_t m_readOffset = 0;
    int64_t m_readByte = 0;
};
