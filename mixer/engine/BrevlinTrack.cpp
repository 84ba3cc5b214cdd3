/*
 * Renders one track of the mix, block by block. Step cuts the output block into chunks, each taken
 * from the current cell: 16-bit sample data is read straight from memory, while MIDI and disk
 * streams are rendered a whole block at a time into m_render and copied out from there. When a
 * cell's remaining count runs out, EndPass closes the pass and ChooseNext picks the cell that goes
 * on, so one block can span several passes. The counters position, passFrames, renderLeft and
 * remaining carry this state between blocks. The last cell slot is not playable and is where a
 * track rests.
 */
#include "mixer/engine/BrevlinTrack.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "base/KxMemory.h"
#include "composer/core/ZnRandom.h"
#include "mixer/app/BrevlinMixerState.h"
#include "mixer/app/VosAppBrevlin.h"
#include "mixer/engine/BrevlinMidiMixdown.h"
#include "mixer/engine/BrevlinSvr.h"
#include "mixer/grid/mm_cellinfo.h"
#include "sound/dsp/VosMixKernels.h"
#include "sound/modules/VosMomTypes.h"
#include "sound/nodes/FxPGemvane.h"
#include "sound/streams/VosAppLibAudiostream.h"
#include "sound/streams/VosAppLibMidistream.h"
#include "synth/fx/VosFxUnit.h"

namespace brevlin_track
{
constexpr int32_t kUnity = kVosUnityGain;
constexpr int32_t kObserverKey = 35;

// Gains are fixed point with 24 fraction bits: 1 << 24 leaves a sample as it is, and 1 << 23 turns
// 1000 into 500. The product needs 64 bits before the shift.
int32_t Scale(int32_t sample, int32_t gain)
{
    return static_cast<int32_t>((static_cast<int64_t>(sample) * gain) >> 24);
}

// m_render holds exactly one block of the track's own size and channel count, so a stream with
// another layout must not be rendered into it.
bool StreamFits(VosFxP* node, int32_t frames, int32_t channels)
{
    const VosFxFormat& f = node->GetFormat();
    return f.framesPerBlock == frames && f.channels == channels;
}
}  // namespace brevlin_track

using namespace brevlin_track;

// ---- Live MIDI for a tap cell's composer

void BrevlinLiveRetag::Apply(VosMomEvent* chain, int32_t channel)
{
    // The chain is stored before the channel test, so Restore can follow every Apply; after a
    // refused channel the count is 0 and Restore changes nothing.
    m_chain = chain;
    m_count = 0;
    if (channel < 0 || channel > 15) return;
    // Events past the capacity of the saved status array keep their own channel, because their
    // status could not be put back.
    for (VosMomEvent* e = chain; e && m_count < kBrevlinMaxTapRetaggedEvents; e = e->next)
    {
        if (e->length < 1 || e->length > 4) continue;
        uint8_t* status = e->Bytes();
        // Only status bytes 0x80 to 0xEF carry a channel in their low four bits; system messages
        // from 0xF0 up must stay untouched.
        if (status[0] < 0x80 || status[0] >= 0xF0) continue;
        m_status[m_count++] = status[0];
        // With channel 5, a note-on of 0x93 becomes 0x95: the message type stays and only the
        // channel changes.
        status[0] = static_cast<uint8_t>((status[0] & 0xF0) | channel);
    }
}

void BrevlinLiveRetag::Restore()
{
    // The same walk as Apply: the k-th retagged event gets the k-th status back.
    int32_t k = 0;
    // Retagging leaves the message type and length alone, so the same events pass the tests here.
    // The chain must not be relinked or resized between Apply and Restore, or statuses would go to
    // the wrong events.
    for (VosMomEvent* e = m_chain; e && k < m_count; e = e->next)
    {
        if (e->length < 1 || e->length > 4) continue;
        uint8_t* status = e->Bytes();
        if (status[0] < 0x80 || status[0] >= 0xF0) continue;
        status[0] = m_status[k++];
    }
    m_chain = nullptr;
    m_count = 0;
}

// Answers -1 when there is no node, composer or document, which Apply takes as "leave the channels
// alone". The name comparison has to come first, since it is what justifies the cast to
// FxPGemvane.
int32_t BrevlinComposerFirstChannel(VosAppLibMidistream* node)
{
    VosFxP* composer = node ? node->GetComposerNode() : nullptr;
    if (!composer || std::strcmp(composer->GetName(), "FxPGemvane") != 0) return -1;
    Gemvane_File* document = static_cast<FxPGemvane*>(composer)->GetDocument();
    return document ? document->GetFirstUsedChannel() : -1;
}

// ---- MmCell

MmCell::MmCell(Track* track, int32_t cellIndex, int32_t trackIndex)
    : m_track(track), m_cellIndex(cellIndex), m_trackIndex(trackIndex)
{
    m_process.size = sizeof(VosFxBlockInfo);
}

MmCell::~MmCell()
{
    // The player was handed the address of m_observer, which is a member of this cell, so that
    // value is cleared before the memory goes away.
    UnregisterObserver();
}

bool MmCell::IsSkip() const
{
    // A cell without a record does not count as skipped; it stays playable and, once bound to
    // null, passes as one silent bar.
    return m_record && m_record->vars.cellMode == 1;
}

void MmCell::RegisterObserver()
{
    if (!m_node || !m_node->GetPlayer()) return;
    m_observer.player = m_node->GetPlayer();
    m_observer.observer = this;
    m_node->SetPlayerValue(kObserverKey, reinterpret_cast<intptr_t>(&m_observer));
    m_observing = true;
}

void MmCell::UnregisterObserver()
{
    if (m_observing && m_node) m_node->SetPlayerValue(kObserverKey, 0);
    m_observing = false;
}

// Takes over a record's content and derives the pass length from it. Chunks and streams are
// borrowed from the record, not copied, so the cell has to be bound again before they are freed or
// replaced.
void MmCell::Bind(mm_cellinfo* record, int32_t barLength)
{
    if (barLength < 1) barLength = 1;
    // Must come before m_node is replaced, because the observer has to be removed from the old
    // node, not the new one.
    UnregisterObserver();
    m_record = record;
    m_chunks = nullptr;
    m_chunkCount = 0;
    m_sampleBytes = 0;
    m_sampleChannels = 2;
    m_node = nullptr;
    m_disk = nullptr;
    if (record)
    {
        const CellVariableData& v = record->vars;
        if (v.sampleChunks && v.sampleChunkCount > 0 && v.sampleBytes > 0)
        {
            m_chunks = v.sampleChunks;
            m_chunkCount = v.sampleChunkCount;
            m_sampleBytes = v.sampleBytes;
        }
        m_sampleChannels = v.sampleChannels == 1 ? 1 : 2;
        m_node = static_cast<VosAppLibMidistream*>(v.player);
        m_disk = static_cast<VosAppLibAudiostream*>(v.audioStream);
    }
    // Samples are 16 bit, so a frame takes 2 bytes per channel: 400 bytes are 100 stereo or 200
    // mono frames.
    m_sampleFrames = m_sampleBytes / (2 * m_sampleChannels);
    RegisterObserver();
    framesPlayed = 0;
    m_process = VosFxBlockInfo{};
    m_process.size = sizeof(VosFxBlockInfo);
    // A sample lasts its length rounded up to whole bars; anything else a bar.
    int64_t length = barLength;
    if (m_sampleBytes > 0 && m_sampleFrames > 0)
    {
        // With a bar of 44100 frames, a sample of 100000 frames gets 3 bars, 132300 frames; Step
        // fills the last 32300 with silence.
        length = (int64_t(m_sampleFrames) + barLength - 1) / barLength * barLength;
        // The limit is the largest whole number of bars that fits 32 bits, so the length stays a
        // multiple of the bar.
        if (length > INT32_MAX) length = int64_t(INT32_MAX / barLength) * barLength;
    }
    m_length = static_cast<int32_t>(length);
    // New content in the playing current cell starts at the next bar boundary.
    BrevlinSvr* server = m_track->GetServer();
    if (server->IsPlaying() && m_track->current == m_cellIndex && !finished)
    {
        finished = true;
        // At position 50000 with a bar of 44100, 5900 frames of the bar have gone by and 38200
        // remain. While finished is set, Step counts these down without reading the new content.
        // Exactly on a boundary, a full bar is waited.
        remaining = barLength - m_track->position % barLength;
    }
}

// Puts the stream back to its beginning and leaves it playing, ready for the next pass. A MIDI
// stream goes to the record's start position, with negative values read as 0; a disk stream goes
// to 0.
void MmCell::RearmStream()
{
    if (m_node)
    {
        m_node->Stop();
        const int32_t start = m_record ? m_record->vars.startPosition : 0;
        m_node->Seek(start > 0 ? start : 0);
        m_node->Play(0, 0, 0);
        // Makes FillStream give the node the mix position again before its next first block.
        started = false;
    }
    else if (m_disk)
    {
        m_disk->Seek(0);
        m_disk->Play(0);
    }
}

// Hands every event to the application, then, only while a MIDI mixdown runs, converts it to the
// mix's time line and adds it under this track's index.
void MmCell::OnMidiEvents(const VosMomEvent* events)
{
    BrevlinSvr* server = m_track->GetServer();
    BrevlinMixerState& s = *server->GetMixerState();
    const bool recording = s.mixdown && s.midiMixdown;
    for (const VosMomEvent* e = events; e; e = e->next)
    {
        if (s.app) s.app->OnMidiEvent(e);
        if (!recording) continue;
        int64_t ms = int64_t(e->time) + m_track->passStartMs;
        // Times are held at the latest one seen, so the ticks written for a track do not run
        // backwards when a pass starts over. Events that are filtered out below still move this
        // floor.
        if (ms < m_track->lastMidiMs) ms = m_track->lastMidiMs;
        m_track->lastMidiMs = ms > INT32_MAX ? INT32_MAX : static_cast<int32_t>(ms);
        const uint8_t* bytes = e->Bytes();
        if (e->length < 1 || e->length > 4 || bytes[0] >= 0xF0 || ms > server->GetRecordingMs()) continue;
        const int32_t bpm = s.tempo.GetBpm() > 0 ? s.tempo.GetBpm() : 60;
        // At 120 beats per minute, 500 ms give 500 * 120 / 60000 = 1 beat, hence kTicksPerBeat
        // ticks. Multiplying before dividing keeps the fraction of a beat.
        const int64_t ticks = ms * bpm * BrevlinMidiMixdown::kTicksPerBeat / 60000;
        s.midiMixdown->Add(m_trackIndex, ticks, bytes, e->length);
    }
}

// ---- Track

Track::Track(BrevlinSvr* server, int32_t index, int32_t players, int32_t framesPerBlock, int32_t initialCell,
             int32_t bytesPerFrame)
    : m_server(server), m_index(index), m_players(players < 1 ? 1 : players),
      m_frames(framesPerBlock < 1 ? 1 : framesPerBlock), m_channels(bytesPerFrame >= 8 ? 2 : 1)
{
    // The parentheses set all entries to null, so GetCell and the destructor cope with a cell
    // whose allocation failed. Failures are kept in m_result, as a constructor returns nothing.
    m_cells = new (std::nothrow) MmCell*[m_players]();
    if (!m_cells)
    {
        m_result = -998;
        return;
    }
    for (int32_t c = 0; c < m_players; ++c)
    {
        m_cells[c] = new (std::nothrow) MmCell(this, c, index);
        if (!m_cells[c]) m_result = -998;
    }
    const size_t bytes = static_cast<size_t>(m_frames) * m_channels * sizeof(int32_t) + 8;
    m_buffer = static_cast<int32_t*>(KxMalloc(bytes));
    m_render = static_cast<int32_t*>(KxMalloc(bytes));
    if (!m_buffer || !m_render) m_result = -998;
    if (m_buffer) std::memset(m_buffer, 0, bytes);
    if (m_render) std::memset(m_render, 0, bytes);
    // An initial cell out of range puts the track in the resting slot.
    current = initialCell >= 0 && initialCell < m_players ? initialCell : m_players - 1;
}

Track::~Track()
{
    // Deleting a cell still calls its stream node to remove the observer, so the nodes have to
    // outlive the track or be unbound first.
    if (m_cells)
        for (int32_t c = 0; c < m_players; ++c) delete m_cells[c];
    delete[] m_cells;
    KxFree(m_buffer);
    KxFree(m_render);
}

MmCell* Track::GetCell(int32_t index) const
{
    return m_cells && index >= 0 && index < m_players ? m_cells[index] : nullptr;
}

bool Track::IsPlayable(int32_t cell) const
{
    // The last slot is excluded: with m_players at 9, only cells 0 to 7 can be playable.
    return cell >= 0 && cell < m_players - 1 && m_cells[cell] && !m_cells[cell]->IsSkip();
}

void Track::DrawRepeat(int32_t cell)
{
    const MmCell* player = GetCell(cell);
    const mm_cellinfo* record = player ? player->GetRecord() : nullptr;
    if (!record)
    {
        repeat = 1;
        return;
    }
    // The sum may be zero or negative. ChooseNext counts down before it compares, so every value
    // up to 1 gives a single pass.
    repeat = record->vars.repeatBase + RandomSigned(m_server->GetMixerState()->random, record->vars.repeatRange);
}

void Track::SendGate(int32_t id)
{
    // Chain slot 0 is the global chain, hence the + 1. Without a gating chain nothing is sent, and
    // Step mutes through the gain instead.
    if (!m_server->ChainGates(m_index + 1)) return;
    VOS_FXSYNTH_NOTEINFO note;
    m_server->GetChain(m_index + 1)->SetParameter(id, reinterpret_cast<int64_t>(&note));
}

// Notes a part of the buffer that got no sound, as a byte offset and size. Clearing is put off to
// the end of Step, so a block with nothing audible costs no clearing.
void Track::AddSilence(int32_t* at, int32_t frames)
{
    const int32_t bytes = frames * m_channels * static_cast<int32_t>(sizeof(int32_t));
    if (m_silenceCount < kMaxSilences)
        m_silences[m_silenceCount++] = Silence{static_cast<int32_t>((at - m_buffer) * sizeof(int32_t)), bytes};
    else
        std::memset(at, 0, static_cast<size_t>(bytes));  // no room to remember it: clear it now
}

// Returns 1 when the buffer holds sound, 0 when the block is silent and -999 when the track's
// buffers or cells are missing. After 0 the buffer has not been cleared and may hold old samples,
// so it must not be mixed.
int32_t Track::Step(VosMomEvent* live)
{
    if (!m_buffer || !m_render || !m_cells) return -999;
    BrevlinMixerState& s = *m_server->GetMixerState();
    const int32_t bar = m_server->GetBarLength();
    const int32_t t = m_index;
    const int32_t cells = m_players - 1;
    int32_t gain = s.gain ? s.gain[t].load() : kUnity;
    const int32_t mute = s.muteSolo ? s.muteSolo[t].load() : 0;
    const bool muted = mute == 1 || mute == 2;
    const bool gated = m_server->ChainGates(t + 1);
    // 1. Gate events follow the mute state.
    if (mute != lastMute)
    {
        SendGate(muted ? kVosFxParamNoteOff : kVosFxParamNoteOn);
        lastMute = mute;
    }
    // 2. One-shot: silent unless triggered.
    const int32_t mode = s.playMode ? s.playMode[t].load() : 0;
    // Only the gain goes to 0; the chunk loop still runs, so the pass and its position move on in
    // silence.
    if (mode == 8 && (!s.trigger || s.trigger[t].load() != 1)) gain = 0;
    // 3. Mute without a gated chain: the first muted block fades out of
    // what was heard; a track that was not heard stays silent.
    bool fade = false;
    // With a gating chain the gain stays up, and the note-off sent above is left to do the muting.
    if (muted && !gated)
    {
        if (muteRamp == 0) fade = true;
        else gain = 0;
        muteRamp = 1;
    }
    else if (!muted)
    {
        muteRamp = 0;
    }
    const bool midiMixdown = s.mixdown && s.midiMixdown;

    // 5. The chunk loop.
    m_silenceCount = 0;
    int32_t result = 0;
    int32_t* out = m_buffer;
    int32_t left = m_frames;
    int32_t offset = 0;
    while (left > 0)
    {
        MmCell* cell = m_cells[current];
        // If 200 frames of the pass remain in a block of 512, the first chunk is 200 frames and
        // the other 312 belong to the next pass.
        int32_t chunk = cell->remaining < left ? cell->remaining : left;
        if (chunk < 0) chunk = 0;
        int32_t rendered = 0;
        int32_t g = gain;
        // A pass that has no frames left (a trigger, a queued switch on the
        // boundary) only ends.
        if (!cell->finished && chunk > 0)
        {
            // Samples cannot go into a MIDI file.
            if (!cell->HasStream() && midiMixdown) g = 0;
            if (cell->HasSample())
            {
                // Turns negative in the silent tail between the sample's end and its bar boundary,
                // where nothing is read any more.
                int32_t toPlay = cell->GetSampleFrames() - position;
                if (toPlay < 0) toPlay = 0;
                const int32_t n = toPlay < chunk ? toPlay : chunk;
                if (n > 0) rendered = ReadSample(cell, position, n, out, g);
                if (chunk == cell->remaining)
                {
                    cell->finished = true;
                    if (mode == 8 && s.trigger && s.trigger[t].load() == 1)
                    {
                        // The value g was taken earlier, so this chunk stays audible. The zero
                        // gain silences the passes that follow in this block, and -1 does so in
                        // later blocks until the track is triggered again.
                        s.trigger[t] = -1;
                        gain = 0;
                    }
                }
            }
            else if (cell->HasStream())
            {
                // Has to be added before FillStream, which overwrites the count when the stream
                // has ended; EndStreamCell then subtracts the chunk again.
                cell->framesPlayed += chunk;
                rendered = FillStream(cell, out, chunk, offset, mode == 9 ? live : nullptr);
                if (g != kUnity) VosGainApply(chunk * m_channels, out, g);
                VosAppLibMidistream* node = cell->GetNode();
                VosAppLibAudiostream* disk = cell->GetDisk();
                const bool ended = cell->switchPending || (node && node->IsEnded()) ||
                                   (!node && disk && disk->GetState() != VosAppLibAudiostream::kPlaying);
                if (ended)
                {
                    // The chunk may come back shorter, cut at the bar boundary; the frames after
                    // it are rendered again by the next pass.
                    chunk = EndStreamCell(cell, out, chunk);
                    if (rendered > chunk) rendered = chunk;
                    // A one-shot ends once what the stream rendered has played.
                    if (renderLeft == 0 && mode == 8 && s.trigger && s.trigger[t].load() == 1)
                    {
                        s.trigger[t] = -1;
                        gain = 0;
                    }
                }
                else
                {
                    // A playing stream never ends its pass by length; whole
                    // blocks keep the chunks whole.
                    const int64_t keep = 2 * int64_t(chunk > m_frames ? chunk : m_frames);
                    // With blocks of 512 this gives 1024, and at least 512 are left after the
                    // chunk is subtracted, so the next block is not split.
                    cell->remaining = static_cast<int32_t>(keep);
                }
            }
        }
        else if (cell->draining && renderLeft > 0 && chunk > 0)
        {
            // The rest of the block an ended stream rendered last plays out,
            // wherever in the output block the stream started.
            const int32_t n = renderLeft < chunk ? renderLeft : chunk;
            // Since n is at most renderLeft, this only copies from m_render and cannot start a new
            // block of the stream.
            rendered = FillStream(cell, out, n, offset, nullptr);
            if (g != kUnity) VosGainApply(n * m_channels, out, g);
            // The pass may end on its bar before silence left in the buffer.
            if ((renderLeft == 0 || chunk == cell->remaining) && mode == 8 && s.trigger && s.trigger[t].load() == 1)
            {
                s.trigger[t] = -1;
                gain = 0;
            }
        }
        if (rendered > 0 && g != 0) result = 1;
        if (rendered < chunk) AddSilence(out + static_cast<int64_t>(rendered) * m_channels, chunk - rendered);
        cell->remaining -= chunk;
        passFrames += chunk;
        if (cell->remaining > 0)
            position += chunk;
        else
            EndPass(cell);
        out += static_cast<int64_t>(chunk) * m_channels;
        left -= chunk;
        offset += chunk;
    }

    // 6. Display.
    if (s.playingPhase) s.playingPhase[t] = (position / bar) % (cells + 1);
    // 7. The parts nothing was written to.
    if (result == 1)
    {
        for (int32_t i = 0; i < m_silenceCount; ++i)
            std::memset(reinterpret_cast<uint8_t*>(m_buffer) + m_silences[i].start, 0,
                        static_cast<size_t>(m_silences[i].bytes));
        if (s.peakLevel)
        {
            // The level comes from the block's first sample alone. INT32_MIN has no positive
            // counterpart, so std::abs may not be given it.
            const int32_t level = m_buffer[0] == INT32_MIN ? INT32_MAX : std::abs(m_buffer[0]);
            if (level > s.peakLevel[t].load()) s.peakLevel[t] = level;
        }
        // 8. The first muted block fades to 0 from the track's gain (which the
        // buffer holds already), so a quiet track does not jump up first.
        if (fade) VosGainRamp(m_frames * m_channels, m_buffer, gain, 0);
    }
    return result;
}

// Copies frames of the current stream to out, rendering a new block into m_render whenever the
// last one is used up. What is not needed stays there, counted by renderLeft, and comes first in
// the next call.
int32_t Track::FillStream(MmCell* cell, int32_t* out, int32_t frames, int32_t blockOffset, VosMomEvent* live)
{
    const int32_t c = m_channels;
    int32_t filled = 0;
    VosAppLibMidistream* node = cell->GetNode();
    VosAppLibAudiostream* disk = cell->GetDisk();
    // EndStreamCell reads this after the call, so padding left by an earlier stream must not
    // remain.
    m_endPad = 0;
    while (filled < frames)
    {
        if (renderLeft > 0)
        {
            const int32_t n = renderLeft < frames - filled ? renderLeft : frames - filled;
            // The unread part sits at the end of m_render: with blocks of 512 and 200 left,
            // copying starts at frame 312.
            std::memcpy(out + static_cast<int64_t>(filled) * c, m_render + static_cast<int64_t>(m_frames - renderLeft) * c,
                        static_cast<size_t>(n) * c * sizeof(int32_t));
            renderLeft -= n;
            filled += n;
            continue;
        }
        bool stop = false;
        if (node)
        {
            if (node->IsEnded() || !StreamFits(node, m_frames, c))
            {
                // For an ended stream, one bar makes the pass stop with this chunk: with a bar of
                // 44100 and a chunk of 512, EndStreamCell counts 43588 frames before it and so 512
                // to the boundary.
                cell->framesPlayed = m_server->GetBarLength();
                stop = true;
            }
            else
            {
                if (!cell->started)
                {
                    cell->started = true;
                    const int64_t pulses = m_server->PulsesAt(blockOffset + filled);
                    // The pulse position is rounded to the nearest multiple of 5: 12 becomes 10
                    // and 13 becomes 15. The offset includes the frames already filled, so a start
                    // inside the block is placed correctly.
                    node->SetMixPosition((pulses + 2) / 5 * 5);
                }
                // A composer hears the live input on the first channel it plays.
                if (live) m_retag.Apply(live, BrevlinComposerFirstChannel(node));
                cell->m_process.inputEvents = live;
                cell->m_process.listeningInput = live ? 1 : 0;
                node->Process(m_render, &cell->m_process);
                cell->m_process.inputEvents = nullptr;
                cell->m_process.listeningInput = 0;
                // The events belong to the caller, so their original channels are put back as soon
                // as the node has used them.
                if (live) m_retag.Restore();
                renderLeft = m_frames;
            }
        }
        else if (disk)
        {
            if (disk->GetState() != VosAppLibAudiostream::kPlaying || !StreamFits(disk, m_frames, c))
            {
                cell->framesPlayed = m_server->GetBarLength();
                stop = true;
            }
            else
            {
                // Frames a disk stream leaves unwritten in its last block play as silence, not as
                // the block before.
                std::memset(m_render, 0, static_cast<size_t>(m_frames) * c * sizeof(int32_t));
                disk->Process(m_render, &cell->m_process);
                renderLeft = m_frames;
                const int32_t sound = disk->GetLastBlockFrames();
                // If the stream ends after 300 frames of a 512 block, the pad is 212.
                if (disk->GetState() != VosAppLibAudiostream::kPlaying && sound >= 0 && sound < m_frames)
                    m_endPad = m_frames - sound;
            }
        }
        else
        {
            stop = true;
        }
        if (stop)
        {
            std::memset(out + static_cast<int64_t>(filled) * c, 0, static_cast<size_t>(frames - filled) * c * sizeof(int32_t));
            return frames;
        }
    }
    return filled;
}

// Closes a stream's pass on a bar boundary and returns how much of the chunk still belongs to it.
// Step must subtract the returned length, not the one it passed in.
int32_t Track::EndStreamCell(MmCell* cell, int32_t* out, int32_t chunk)
{
    const int32_t bar = m_server->GetBarLength();
    // A switch cuts the stream at the chunk; a stream that ended keeps the
    // rest of the block it rendered last, so the end is the same wherever
    // in the output block the stream started.
    const int32_t pad = cell->switchPending ? 0 : m_endPad;
    cell->RearmStream();
    // Tells EndPass that the stream is already back at its start, so a pending switch does not
    // rewind it twice.
    cell->rearmed = true;
    if (cell->switchPending) renderLeft = 0;
    FadeStreamEnd(out, chunk);
    // The pass ends on the bar boundary at or after the stream's last sound,
    // not after the silence that fills the block it ended in: a loop of
    // whole bars repeats without a silent bar between its passes.
    const int64_t before = int64_t(cell->framesPlayed) - chunk;
    const int64_t sounded = int64_t(cell->framesPlayed) + renderLeft - pad;
    // With a bar of 44100, 88300 frames played, a pad of 212 and nothing left to play, the sound
    // ends at 88088 and the pass at 88200. A chunk of 512 began at 87788, so it is cut to 412.
    const int64_t end = sounded > 0 ? (sounded + bar - 1) / bar * bar : bar;
    int64_t left = end - before;
    if (left < 0) left = 0;
    if (left > INT32_MAX) left = INT32_MAX;
    // The rest of the buffer past the sound is silence to leave out.
    if (pad >= renderLeft || left <= chunk) renderLeft = 0;
    cell->draining = renderLeft > 0;
    if (left < chunk) chunk = static_cast<int32_t>(left);
    cell->remaining = static_cast<int32_t>(left);
    // Silence (after the rest of the block) up to the next bar boundary.
    cell->finished = left > chunk;
    return chunk;
}

void Track::FadeStreamEnd(int32_t* out, int32_t chunk)
{
    // The last frames of the stream's last rendered block: the end of the
    // chunk, then the part of the render buffer still to play.
    const int32_t inChunk = chunk < m_frames - renderLeft ? chunk : m_frames - renderLeft;
    const int32_t span = inChunk + renderLeft;
    const int32_t u = span < kEndFadeFrames ? span : kEndFadeFrames;
    if (u <= 0) return;
    const int32_t step = kUnity / u;
    // The factor falls by the same step per frame and arrives at 0, or just above it by the
    // division's remainder, on the last frame. A span shorter than kEndFadeFrames is faded over
    // its whole length.
    int32_t factor = kUnity - step;
    for (int32_t i = span - u; i < span; ++i, factor -= step)
    {
        int32_t* p = i < inChunk ? out + static_cast<int64_t>(chunk - inChunk + i) * m_channels
                                 : m_render + static_cast<int64_t>(m_frames - renderLeft + i - inChunk) * m_channels;
        for (int32_t ch = 0; ch < m_channels; ++ch, ++p) *p = Scale(*p, factor < 0 ? 0 : factor);
    }
}

int32_t Track::PassLength(const MmCell* cell) const
{
    return cell->GetLength() > 0 ? cell->GetLength() : m_server->GetBarLength();
}

// Books the finished pass, lets ChooseNext pick the cell to go on with and resets the track's
// counters for it.
void Track::EndPass(MmCell* cell)
{
    BrevlinMixerState& s = *m_server->GetMixerState();
    totalFrames += passFrames;
    // Computed from the total frame count, so rounding to whole milliseconds does not add up from
    // pass to pass.
    passStartMs = static_cast<int32_t>(static_cast<double>(totalFrames) * m_server->GetFrameMs());
    passFrames = 0;
    if (cell->switchPending)
    {
        cell->switchPending = false;
        const int32_t mute = s.muteSolo ? s.muteSolo[m_index].load() : 0;
        if (mute == 0 || mute == 3) SendGate(kVosFxParamNoteOn);
        if (!cell->rearmed) cell->RearmStream();
    }
    cell->rearmed = false;
    cell->draining = false;
    cell->finished = false;
    cell->framesPlayed = 0;
    // Needed when the same cell repeats, as ChooseNext sets the count only on a move. It has to be
    // above 0, or the loop in Step would not advance.
    cell->remaining = PassLength(cell);
    ChooseNext();
    position = 0;
    // Drops what is left of the old stream's block, so the next cell does not start with it.
    renderLeft = 0;
}

// Decides in a fixed order: a requested next cell or stop, the queued cell, resting in mode 4, the
// locked column, the remaining repeats, and last a search for the following playable cell.
void Track::ChooseNext()
{
    BrevlinMixerState& s = *m_server->GetMixerState();
    const int32_t t = m_index;
    const int32_t cells = m_players - 1;
    const int32_t queued = s.queuedCell ? s.queuedCell[t].load() : -1;
    const int32_t mode = s.playMode ? s.playMode[t].load() : 0;
    const int32_t locked = s.lockedColumn;
    bool moved = true;
    // A request whose cell has become unplayable is dropped, so the later rules decide. The value
    // -2 asks for the resting slot, and -1 means no request.
    if (next >= 0 && !IsPlayable(next)) next = -1;
    if (next == -2)
    {
        current = cells;
        next = -1;
    }
    else if (IsPlayable(next))
    {
        current = next;
        next = -1;
    }
    else if (IsPlayable(queued))
    {
        // The queue entry is not cleared here, so the cell plays again each pass until the entry
        // changes or an explicit next takes over.
        current = queued;
    }
    else if (mode == 4)
    {
        current = cells;
    }
    else if (current == locked && IsPlayable(current))
    {
        // The locked column replays its cell.
    }
    else
    {
        // A repeat of 3 gives three passes: the count drops to 2 and 1 and stays on the cell, then
        // reaches 0 and moves on.
        --repeat;
        if (repeat > 0)
        {
            moved = false;
        }
        else
        {
            int32_t c = current + 1;
            int32_t wraps = 0;
            for (;;)
            {
                if (c >= cells)
                {
                    c = 0;
                    // After the first wrap, all cells from 0 are tried once, the current one
                    // included. A second wrap means none is playable, and the track rests.
                    if (++wraps >= 2)
                    {
                        c = cells;
                        break;
                    }
                }
                if (IsPlayable(c)) break;
                ++c;
            }
            current = c;
        }
    }
    MmCell* entered = m_cells[current];
    if (moved)
    {
        // Also runs when the queued or locked cell is entered again, so its repeat count is drawn
        // anew.
        DrawRepeat(current);
        entered->remaining = PassLength(entered);
        entered->finished = false;
        entered->framesPlayed = 0;
    }
    if (s.playingCell) s.playingCell[t] = current >= cells ? -1 : current;
    if (s.playingPhase) s.playingPhase[t] = 0;
    s.gridChanged = 1;
}

// Reads frames from the chunk list into out with the gain applied and returns how many it got. A
// smaller number than asked is fine, as Step fills the rest with silence.
int32_t Track::ReadSample(MmCell* cell, int32_t first, int32_t frames, int32_t* out, int32_t gain)
{
    const BrevlinSampleChunk* chunks = cell->m_chunks;
    const int32_t count = cell->m_chunkCount;
    if (!chunks || count <= 0 || frames <= 0 || first < 0) return 0;
    const int32_t sc = cell->m_sampleChannels;
    // Bytes per frame as a shift: 2 bytes in mono, 4 in stereo.
    const int32_t shift = sc == 1 ? 1 : 2;
    const int64_t target = int64_t(first) << shift;
    const int64_t total = cell->m_sampleBytes;
    // The reading place is kept per track, not per cell, so frame 0 has to start over, and so does
    // a step backwards, because chunks are only walked forwards.
    if (target >= total) return 0;
    // Frame 0 restarts at the first chunk; otherwise the reader moves on.
    if (first == 0 || target < m_readByte)
    {
        m_readChunk = 0;
        m_readOffset = 0;
        m_readByte = 0;
    }
    while (m_readChunk < count)
    {
        const int32_t size = chunks[m_readChunk].bytes > 0 ? chunks[m_readChunk].bytes : 0;
        const int64_t chunkLeft = size - m_readOffset;
        if (m_readByte + chunkLeft > target) break;
        m_readByte += chunkLeft;
        ++m_readChunk;
        m_readOffset = 0;
    }
    if (m_readChunk >= count) return 0;
    // With chunks of 1000 bytes and a target of 2500, two chunks are passed, m_readByte stands at
    // 2000 and the offset in the third becomes 500.
    m_readOffset += static_cast<int32_t>(target - m_readByte);
    m_readByte = target;

    int32_t read = 0;
    while (read < frames && m_readChunk < count)
    {
        const BrevlinSampleChunk& chunk = chunks[m_readChunk];
        int64_t avail = int64_t(chunk.bytes) - m_readOffset;
        // The chunks may together hold more than the sample's stated size; bytes beyond it are not
        // played.
        if (avail > total - m_readByte) avail = total - m_readByte;
        const int64_t availFrames = avail > 0 ? avail >> shift : 0;
        if (!chunk.data || availFrames <= 0)
        {
            if (!chunk.data || m_readByte >= total) break;
            // A partial frame at the end of a chunk is passed over.
            m_readByte += int64_t(chunk.bytes) - m_readOffset;
            ++m_readChunk;
            m_readOffset = 0;
            continue;
        }
        const int32_t n = static_cast<int32_t>(availFrames < frames - read ? availFrames : frames - read);
        const auto* src = reinterpret_cast<const int16_t*>(reinterpret_cast<const uint8_t*>(chunk.data) + m_readOffset);
        int32_t* dst = out + static_cast<int64_t>(read) * m_channels;
        // Equal channel counts convert directly and mono is doubled to stereo. Stereo on a mono
        // track keeps only the first channel, where the shift by 9 brings a full scale of 32768 to
        // 1 << 24.
        if (sc == m_channels)
            VosPcm16ToFixed(n * m_channels, dst, src, gain);
        else if (sc == 1)
            VosPcm16MonoToStereoFixed(n * 2, dst, src, gain);
        else
            for (int32_t i = 0; i < n; ++i)
                dst[i] = gain == 0 ? 0 : Scale(int32_t(src[2 * i]) << 9, gain);
        read += n;
        m_readOffset += n << shift;
        m_readByte += int64_t(n) << shift;
        if (m_readOffset >= chunk.bytes)
        {
            ++m_readChunk;
            m_readOffset = 0;
        }
        if (m_readByte >= total) break;
    }
    return read;
}

// Exchanges the content of two cells while both records stay in their places: the values move
// between the records and the players between the slots. Invalid cells or missing records give
// -998 before anything changes.
int32_t Track::SwapCells(int32_t a, int32_t b)
{
    const int32_t cells = m_players - 1;
    if (a < 0 || b < 0 || a >= cells || b >= cells || !m_cells[a] || !m_cells[b]) return -998;
    MmCell* pa = m_cells[a];
    MmCell* pb = m_cells[b];
    mm_cellinfo* ra = pa->GetRecord();
    mm_cellinfo* rb = pb->GetRecord();
    if (!ra || !rb) return -998;
    if (a == b) return 0;
    CellVariableData held;
    held.CopyValues(ra->vars, true);
    ra->vars.CopyValues(rb->vars, true);
    rb->vars.CopyValues(held, true);
    // Each content keeps its player and its playback state.
    m_cells[a] = pb;
    m_cells[b] = pa;
    pa->m_cellIndex = b;
    pb->m_cellIndex = a;
    // The values just copied came from the other place, so each record is pointed at the player
    // now in its slot, and each player at that record.
    ra->vars.cellPlayer = pb;
    rb->vars.cellPlayer = pa;
    pa->m_record = rb;
    pb->m_record = ra;
    // The current index follows the playing content to its new slot, so the sound goes on without
    // a break.
    if (current == a)
        current = b;
    else if (current == b)
        current = a;
    return 0;
}
