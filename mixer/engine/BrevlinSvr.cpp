/*
 * Runs the mixer's playback: it mixes the tracks of a cell grid into output blocks and carries out
 * the commands that steer them. Open creates an observer unit whose callbacks lead to OnFormat,
 * which builds the tracks for a block format, and to OnRender, which steps, pans, filters and sums
 * them, then captures the block and advances the clock. Commands enter through Command and run
 * under the sound lock that OnRender also holds while it mixes. Both sides meet in
 * BrevlinMixerState, which carries the clock, the command's arguments and the recording counters.
 * A render before OnFormat does nothing, and one before Start gives silence.
 */
#include "mixer/engine/BrevlinSvr.h"

#include <cstring>
#include <new>

#include "base/KxContext.h"
#include "base/KxMemory.h"
#include "composer/runtime/KxTempoSync.h"
#include "mixer/app/BrevlinLimits.h"
#include "mixer/app/BrevlinMixerState.h"
#include "mixer/app/BrevlinRecording.h"
#include "mixer/app/VosAppBrevlin.h"
#include "mixer/cache/AudioCacheEntry.h"
#include "mixer/engine/BrevlinMidiMixdown.h"
#include "mixer/engine/BrevlinTrack.h"
#include "mixer/grid/mm_cellinfo.h"
#include "mixer/skin/BrevlinSkin.h"
#include "sound/VosContext.h"
#include "sound/VosFxServices.h"
#include "sound/dsp/VosMixKernels.h"
#include "sound/modules/VosMomR.h"
#include "sound/output/AomTypes.h"
#include "sound/output/VosFxAdaptorAom.h"
#include "sound/streams/VosAppLibAudiostream.h"
#include "sound/streams/VosAppLibMidistream.h"
#include "synth/adapt/VosFxPObserver.h"
#include "synth/fx/VosFxUnit.h"

namespace
{
constexpr const char* kSvrObserverClass = "quenvar/sylbrin/p/observer/class";
// Stand in wherever the state holds a rate or tempo of zero or less.
constexpr int32_t kSvrDefaultRate = 22050;
constexpr int32_t kSvrDefaultTempo = 60;
constexpr int32_t kSvrResetParameter = 514;

// The context is the server that Open put into the observer record, so the unit must not call back
// once the server is gone.
void SvrFormatCallback(VosFxP*, const VosFxFormat* format, void* context)
{
    static_cast<BrevlinSvr*>(context)->OnFormat(format);
}

int32_t SvrBlockCallback(VosFxP*, int32_t* block, void* context, void* blockContext)
{
    return static_cast<BrevlinSvr*>(context)->OnRender(block, blockContext);
}

int32_t SvrTempo(const BrevlinMixerState& s)
{
    const int32_t bpm = s.tempo.GetBpm();
    return bpm > 0 ? bpm : kSvrDefaultTempo;
}
}  // namespace

// The length of one bar in frames, rounded to the nearest and held between 1 and INT32_MAX. At
// 44100 Hz, 120 bpm and 4/4, e is 2646000, the product 10584000, and dividing by 120 gives 88200.
int32_t BrevlinBarLength(int32_t rate, int32_t bpm, int32_t beatsPerBar, int32_t beatUnit)
{
    if (rate <= 0) rate = kSvrDefaultRate;
    if (bpm <= 0) bpm = kSvrDefaultTempo;
    const int64_t b = beatsPerBar > 0 ? beatsPerBar : 4;
    const int64_t e = int64_t(rate) * 60;
    int64_t product = b * e;
    // The tempo counts quarter notes, so a half-note beat doubles the product and an eighth halves
    // it: 6/8 in the same setting gives 66150 frames. The divisions are exact because e is a
    // multiple of 60. Other beat units count as quarters.
    switch (beatUnit)
    {
    case 2: product = b * e * 2; break;
    case 8: product = b * (e / 2); break;
    case 16: product = b * (e / 4); break;
    default: break;
    }
    const float frames = static_cast<float>(product) / static_cast<float>(bpm) + 0.5f;
    // Later steps take positions modulo the bar and divide by it.
    if (!(frames >= 1.0f)) return 1;
    // 2147483520 is the largest float below 2^31; casting anything greater to int32_t would be
    // undefined.
    return frames >= 2147483520.0f ? INT32_MAX : static_cast<int32_t>(frames);
}

// The chunk is made before the lock is taken, and the lock covers just the hand-over. The
// application takes the chunk; without one it is freed here and the result is still 0.
// CaptureBlock refills its buffer straight after this call, so the chunk must not depend on that
// memory.
int32_t BrevlinMixerState::QueueRecordedChunk(const void* data, int32_t bytes)
{
    BrevlinRecordedChunk* chunk = BrevlinNewRecordedChunk(data, bytes);
    if (!chunk) return -998;
    if (vos) vos->Lock();
    if (app) app->AppendRecordedChunk(chunk);
    else BrevlinFreeRecordedChunk(chunk);
    if (vos) vos->Unlock();
    return 0;
}

// Null means no memory, no state or a failed base initialisation. Later failures in Open still
// yield a server, with the reason in m_openResult.
BrevlinSvr* BrevlinSvr::Create(BrevlinMixerState* state)
{
    auto* server = new (std::nothrow) BrevlinSvr();
    if (!server) return nullptr;
    if (!server->Open(state))
    {
        server->Release();
        if (state && state->server == server) state->server = nullptr;
        return nullptr;
    }
    return server;
}

// The steps are in a fixed order: creating the output client can call OnFormat before this method
// returns, and OnFormat needs the track array, the chain array and the bar length. Failures after
// the first check return true and leave their code in m_openResult; the destructor then clears up
// what exists.
bool BrevlinSvr::Open(BrevlinMixerState* state)
{
    if (!state || !KxBase::Init()) return false;
    BrevlinMixerState& s = *state;
    m_state = state;
    s.server = this;
    m_grid = s.skin;
    m_trackCount = m_grid ? m_grid->GetTrackCount() : 0;
    // The smaller of the two counts keeps a track index valid for both the grid and the state.
    if (m_trackCount > s.trackCount) m_trackCount = s.trackCount;
    if (m_trackCount < 0) m_trackCount = 0;
    m_cellsPerTrack = m_grid ? m_grid->GetCellsPerTrack() : 0;
    if (m_cellsPerTrack < 0) m_cellsPerTrack = 0;

    // 1. The observer unit.
    VosFxInitRecord init{};
    init.size = sizeof init;
    init.context = s.vos;
    const intptr_t unit = CreateFxUnitByClass(kSvrObserverClass, &init);
    if (unit == 0 || VosFxIsError(unit))
    {
        m_openResult = -999;
        return true;
    }
    m_unit = reinterpret_cast<VosFxP*>(unit);

    // 2. The track and effect chain arrays.
    m_tracks = new (std::nothrow) Track*[m_trackCount + 1]();
    // Slot 0 is the global chain and slot t + 1 belongs to track t, hence the extra element. The
    // arrays start zeroed, so an empty slot reads as no chain.
    m_chains = new (std::nothrow) VosFxP*[m_trackCount + 1]();
    m_chainGates = new (std::nothrow) bool[m_trackCount + 1]();
    if (!m_tracks || !m_chains || !m_chainGates)
    {
        m_openResult = -998;
        return true;
    }

    // 3. Bar length and frame duration.
    const int32_t rate = s.outputRate > 0 ? s.outputRate : kSvrDefaultRate;
    m_barLength = BrevlinBarLength(rate, s.tempo.GetBpm(), s.tempo.GetBeatsPerBar(), s.tempo.GetBeatUnit());
    m_frameMs = 1000.0f / static_cast<float>(rate);
    s.barLength = m_barLength;

    // 4. The observer record.
    VosFxObserverRecord record;
    record.context = this;
    record.format = &SvrFormatCallback;
    record.block = &SvrBlockCallback;
    VosFxSetObserverOnObserverUnit(m_unit, &record);

    // 5-6. The output descriptor and the output client, which sets the format at once.
    AomBufferDesc buffer;
    buffer.bitsPerSample = 32;
    buffer.sampleRate = rate;
    // Mono stays mono; any other request becomes stereo.
    buffer.channels = s.outputChannels == 1 ? 1 : 2;
    if (!s.offlineRender)
    {
        VosFxAdaptorAomDesc descriptor;
        descriptor.buffer = &buffer;
        descriptor.node = m_unit;
        m_client = VosFxAdaptorAomCreate(s.vos, &descriptor);
        if (!m_client)
        {
            // Cleared after the release so that the destructor does not release the unit a second
            // time.
            m_unit->Release();
            m_unit = nullptr;
            m_openResult = -999;
            return true;
        }
    }
    else if (s.offlineDevice.attach)
        s.offlineDevice.attach(s, m_unit);

    // 7. The output's format for the rest of the application.
    s.outputRate = buffer.sampleRate;
    s.outputChannels = buffer.channels;
    s.bytesPerSample = buffer.bitsPerSample / 8;
    return true;
}

// Takes things down in dependency order: playback stops, the players let go of their records, the
// tracks are deleted, and the client and unit go last.
BrevlinSvr::~BrevlinSvr()
{
    if (m_state)
    {
        // The lock ends with this block, so the client is released without it; OnRender takes the
        // same lock while mixing.
        VosSoundLockScoped lock(m_state->vos);
        if (m_tracks) Stop();
        // From here on OnRender returns at its first check, before it touches a track.
        m_formatKnown = false;
        if (m_tracks)
        {
            for (int32_t t = 0; t < m_trackCount; ++t)
                for (int32_t c = 0; c < m_cellsPerTrack; ++c)
                    if (mm_cellinfo* record = GetCellRecord(t, c))
                    {
                        // The streams stay in the record, which outlives this server; just the
                        // player and the sample pointers are detached.
                        UnloadRecord(record, true);
                        record->vars.cellPlayer = nullptr;
                    }
            for (int32_t t = 0; t < m_trackCount; ++t) delete m_tracks[t];
        }
        // Checked so that a server which has since taken this one's place stays registered.
        if (m_state->server == this) m_state->server = nullptr;
    }
    delete[] m_tracks;
    // Frees the array alone. The chains came from the state's fx list and are not released here.
    delete[] m_chains;
    delete[] m_chainGates;
    KxFree(m_chunk);
    // The client first: it renders the unit.
    if (m_client) m_client->Release();
    if (m_unit) m_unit->Release();
}

// Can be null for a valid index too, when OnFormat has not run or could not make that track.
Track* BrevlinSvr::GetTrack(int32_t index) const
{
    return m_tracks && index >= 0 && index < m_trackCount ? m_tracks[index] : nullptr;
}

// Maps track and cell to grid coordinates: cells run along x and tracks along y. With the first
// track cell at (1, 2), track 3, cell 0 lies at (1, 5). The index m_cellsPerTrack, a track's extra
// last cell, gives null, and callers bind that cell to no record.
mm_cellinfo* BrevlinSvr::GetCellRecord(int32_t track, int32_t cell) const
{
    if (!m_grid || track < 0 || track >= m_trackCount || cell < 0 || cell >= m_cellsPerTrack) return nullptr;
    return m_grid->GetCell(m_grid->GetFirstTrackCellX() + cell, m_grid->GetFirstTrackCellY() + track);
}

VosFxP* BrevlinSvr::GetChain(int32_t slot) const
{
    return m_chains && slot >= 0 && slot <= m_trackCount ? m_chains[slot] : nullptr;
}

// True when SetFxChain found a unit in the chain that has to be told about note-on and note-off.
bool BrevlinSvr::ChainGates(int32_t slot) const
{
    return GetChain(slot) && m_chainGates[slot];
}

bool BrevlinSvr::ChainBypassed(int32_t slot) const
{
    return m_state->fxBypass && slot >= 0 && slot <= m_trackCount && m_state->fxBypass[slot] != 0;
}

// The song position in pulses, 60 to the beat, for a frame offset from the frames played so far.
// At 120 bpm, 1000 ms give 1000 * 115200 / 60000 = 1920 ticks, then 1920 * 60 / 960 = 120 pulses,
// which is two beats. AdvanceClock uses the same formula, and the two must agree.
int64_t BrevlinSvr::PulsesAt(int32_t frameOffset) const
{
    const BrevlinMixerState& s = *m_state;
    const int64_t frames = s.framesPlayed.load() - s.frameOffset + frameOffset;
    const auto elapsed = static_cast<int64_t>(static_cast<double>(frames) * m_frameMs);
    // Multiplying before dividing keeps the precision, and the 64-bit type keeps the product from
    // overflowing.
    return elapsed * (int64_t(SvrTempo(s)) * 960) / 60000 * 60 / 960 + s.pulseOffset;
}

// ---- Format and render

void BrevlinSvr::OnFormat(const VosFxFormat* format)
{
    // The tracks are rebuilt from nothing on each format change, because their buffers are sized
    // by the block. Positions inside the old tracks are lost.
    if (!format || !m_state) return;
    BrevlinMixerState& s = *m_state;
    m_formatKnown = true;
    m_format = *format;
    s.blockFormat.size = 24;
    s.blockFormat.rate = format->sampleRate;
    s.blockFormat.channels = format->channels;
    s.blockFormat.frames = format->framesPerBlock;
    s.blockFormat.samples = format->samplesPerBlock;
    s.blockFormat.bytes = format->bytesPerBlock;
    // Samples are 32-bit integers, so a stereo frame takes 8 bytes.
    const int32_t bytesPerFrame = 4 * format->channels;
    s.bytesPerFrame = bytesPerFrame;
    if (!m_tracks) return;
    for (int32_t t = 0; t < m_trackCount; ++t)
    {
        delete m_tracks[t];
        m_tracks[t] = nullptr;
        // The initial cell: the queued one, the stop position in loop mode,
        // the locked column, else the first cell that is not skipped.
        int32_t initial = m_cellsPerTrack;
        // A negative or too large value means that nothing is queued, and the next rule decides.
        const int32_t queued = s.queuedCell ? s.queuedCell[t].load() : -1;
        const int32_t mode = s.playMode ? s.playMode[t].load() : 0;
        if (queued >= 0 && queued < m_cellsPerTrack)
            initial = queued;
        else if (mode == 4)
            initial = m_cellsPerTrack;
        else if (s.lockedColumn >= 0 && s.lockedColumn < m_cellsPerTrack)
            initial = s.lockedColumn;
        else
            for (int32_t c = 0; c < m_cellsPerTrack; ++c)
            {
                // A missing record counts as playable, so a grid without records starts at cell 0.
                const mm_cellinfo* record = GetCellRecord(t, c);
                if (!record || record->vars.cellMode != 1)
                {
                    initial = c;
                    break;
                }
            }
        auto* track = new (std::nothrow)
            Track(this, t, m_cellsPerTrack + 1, format->framesPerBlock, initial, bytesPerFrame);
        // A track that cannot be made leaves its slot null, and the others still play. That is why
        // the loops over m_tracks test each pointer.
        if (!track) continue;
        if (track->GetResult() == -998)
        {
            delete track;
            continue;
        }
        m_tracks[t] = track;
        for (int32_t c = 0; c <= m_cellsPerTrack; ++c)
        {
            // The loop includes the extra last cell, whose record is null; it is where mode 4
            // parks the track.
            MmCell* player = track->GetCell(c);
            mm_cellinfo* record = GetCellRecord(t, c);
            if (record) record->vars.cellPlayer = player;
            player->Bind(record, m_barLength);
            // Each cell starts with a whole pass ahead of it.
            player->remaining = player->GetLength();
        }
    }
    for (int32_t slot = 0; slot <= m_trackCount; ++slot)
        if (VosFxP* chain = m_chains[slot])
        {
            chain->SetFormat(format);
            chain->SetParameter(kSvrResetParameter, 0);
        }
    if (auto* equaliser = static_cast<VosFxP*>(s.equaliser))
    {
        equaliser->SetFormat(format);
        equaliser->SetParameter(kSvrResetParameter, 0);
    }
}

// Makes one block. The early returns write silence or, before a format is known, leave the block
// as it is. The clock advances just for blocks that are really mixed, so neither a stopped nor a
// faded-out mixer moves on.
int32_t BrevlinSvr::OnRender(int32_t* block, void* argument)
{
    if (!block || !m_formatKnown || !m_state) return 0;
    BrevlinMixerState& s = *m_state;
    const int32_t samples = m_format.samplesPerBlock;
    const size_t blockBytes = static_cast<size_t>(samples) * sizeof(int32_t);
    // 1. Silent after the fade-out.
    if (m_silent)
    {
        std::memset(block, 0, blockBytes);
        return 0;
    }
    // 2. The clock for tempo-synced units.
    KxContext* app = s.vos ? s.vos->GetAppContext() : nullptr;
    KxTempoSync* sync = app ? app->GetTempoSync() : nullptr;
    // Published before the playing check, so synced units also get a clock while the mixer stands
    // still. The value is the one AdvanceClock stored with the last mixed block.
    if (sync) sync->PublishOwn(s.clockPulses.load(), SvrTempo(s));
    // 3. Not playing.
    if (!m_playing)
    {
        std::memset(block, 0, blockBytes);
        return 0;
    }
    // 4. The microphone count-in.
    if (s.countInLeft.load() > 0 && s.capture && s.app) s.app->OnCountInTick(m_format.framesPerBlock);

    // 5. Under the sound lock: the live MIDI events of the block.
    VosLockContext(s.vos);
    VosMomR* liveQueue = s.app ? s.app->GetMidiOut() : nullptr;
    // One list of due events serves all the tracks, so it may be freed only after the loop, in
    // step 10.
    VosMomEvent* live = liveQueue ? liveQueue->TakeDueEvents(-1, 0, 0) : nullptr;

    // 6. The tracks.
    bool added = false;
    for (int32_t t = 0; t < m_trackCount; ++t)
    {
        Track* track = m_tracks ? m_tracks[t] : nullptr;
        if (!track) continue;
        const bool produced = track->Step(live) == 1;
        int32_t* buffer = track->GetBuffer();
        // Panning needs two channels, and a track that produced nothing has no samples worth
        // panning.
        if (m_format.channels == 2 && produced)
        {
            const int32_t pan = s.pan ? s.pan[t].load() : kVosPanCentre;
            // Skipped when the pan is centred and was centred before. A return to the centre still
            // passes, so that it is ramped.
            if (pan != kVosPanCentre || pan != track->lastPan)
            {
                // A changed pan glides over the block from the old value, as a sudden jump would
                // click.
                if (pan == track->lastPan)
                    DspPanGain(samples, buffer, pan, kVosUnityGain);
                else
                    DspPanGainRamp(samples, buffer, pan, track->lastPan, kVosUnityGain, kVosUnityGain);
            }
            track->lastPan = pan;
        }
        if (VosFxP* chain = GetChain(t + 1))
            if (!ChainBypassed(t + 1))
            {
                // A track that produced nothing may hold old samples in its buffer, so it is
                // cleared before the chain reads it.
                if (!produced) std::memset(buffer, 0, blockBytes);
                chain->Process(buffer, argument);
            }
        if (produced)
        {
            // The first track with sound overwrites the block and later ones add to it, so the
            // block needs no clearing beforehand. It is zeroed below if no track had any.
            if (!added) VosGainCopy(samples, block, buffer, kVosUnityGain);
            else VosMixAdd(samples, block, buffer, kVosUnityGain);
            added = true;
        }
    }
    // 7-8. The sum, the master equaliser and the global chain.
    if (!added) std::memset(block, 0, blockBytes);
    if (auto* equaliser = static_cast<VosFxP*>(s.equaliser)) equaliser->Process(block, nullptr);
    if (VosFxP* global = GetChain(0))
        if (!ChainBypassed(0)) global->Process(block, nullptr);
    // 9. The master gain.
    const int32_t target = s.masterGain.load();
    // At a steady unity gain there is nothing to do. Otherwise the block ramps from the last gain
    // to the new one, and equal values make it a constant gain.
    if (target != m_lastMasterGain || target != kVosUnityGain)
        VosGainRamp(samples, block, m_lastMasterGain, target);
    m_lastMasterGain = target;
    // 10. The live events go back; the queue is emptied.
    if (liveQueue)
    {
        if (live) liveQueue->FreeEventList(live);
        liveQueue->ClearPending();
    }
    // Pairs with VosLockContext above by hand, not by scope: a return added between the two would
    // leave the lock held.
    VosUnlockContext(s.vos);

    // 11-12. Soft clip, capture.
    SoftClip(block, samples);
    // Runs after the unlock because queuing a chunk takes the lock itself, and before the fades,
    // so a recording contains neither the fade-in nor the fade-out.
    CaptureBlock(block);
    // 13. The waveform hand-over (the application takes the sound lock).
    if (!s.offlineRender && s.app) s.app->FeedVisualiser(block, samples, argument);
    // 14. The clock.
    AdvanceClock();
    // 15. Fades.
    if (m_fadeInPending)
    {
        // The fade-in lasts exactly one block, the first after Start.
        VosGainRamp(samples, block, 0, kVosUnityGain);
        m_fadeInPending = false;
    }
    if (m_fadeOutRequested)
    {
        VosGainRamp(samples, block, kVosUnityGain, 0);
        m_fadeOutRequested = false;
        // The faded block is the last one heard; step 1 then gives silence until Start clears the
        // flag.
        m_silent = true;
    }
    return 0;
}

// Copies the block into the chunk buffer and queues each chunk as it fills. With 1024-byte chunks,
// a 1536-byte block queues one chunk and leaves 512 bytes for the next. What remains at the end
// waits for FlushRecording.
void BrevlinSvr::CaptureBlock(const int32_t* block)
{
    BrevlinMixerState& s = *m_state;
    if (!s.mixdown) return;
    const int64_t blockBytes = m_format.bytesPerBlock;
    int64_t left = s.bytesLeftToRecord.load();
    if (left <= 0) return;
    if (s.midiMixdown)
    {
        // A MIDI mixdown stores no audio but counts down the same bytes, so it ends after the same
        // number of bars.
        s.bytesLeftToRecord = left > blockBytes ? left - blockBytes : 0;
        return;
    }
    if (!m_encoder || !m_chunk || m_chunkBytes <= 0) return;
    const auto* bytes = reinterpret_cast<const uint8_t*>(block);
    // The final block is cut to what is left, so the recording has the exact length Start worked
    // out.
    int64_t take = blockBytes < left ? blockBytes : left;
    s.bytesLeftToRecord = left - take;
    while (take > 0)
    {
        // At least one byte, since a full buffer is emptied at once below; the loop therefore
        // makes progress each time round.
        const int64_t room = m_chunkBytes - m_chunkFill;
        const int64_t n = take < room ? take : room;
        std::memcpy(m_chunk + m_chunkFill, bytes, static_cast<size_t>(n));
        m_chunkFill += static_cast<int32_t>(n);
        bytes += n;
        take -= n;
        if (m_chunkFill == m_chunkBytes)
        {
            s.QueueRecordedChunk(m_chunk, m_chunkFill);
            m_chunkFill = 0;
        }
    }
}

// The clock is worked out before this block's frames are added, so it names the start of the block
// just mixed.
void BrevlinSvr::AdvanceClock()
{
    BrevlinMixerState& s = *m_state;
    const int64_t played = s.framesPlayed.load();
    const auto elapsed = static_cast<int64_t>(static_cast<double>(played - s.frameOffset) * m_frameMs);
    const int64_t pulses = elapsed * (int64_t(SvrTempo(s)) * 960) / 60000 * 60 / 960 + s.pulseOffset;
    s.clockPulses = pulses;
    s.clockMs = static_cast<int32_t>(elapsed + s.msOffset);
    s.framesPlayed = played + m_format.framesPerBlock;
    KxContext* app = s.vos ? s.vos->GetAppContext() : nullptr;
    // One beat, 60 pulses, of past sync data is kept.
    if (KxTempoSync* sync = app ? app->GetTempoSync() : nullptr) sync->ExpireBefore(pulses - 60);
}

// ---- Commands

int32_t BrevlinSvr::Command(BrevlinMixerState* state, int32_t command, intptr_t argument)
{
    // A command sent before a server exists, or after it has gone, is refused rather than
    // remembered.
    if (!state || !state->server) return -999;
    return static_cast<BrevlinSvr*>(state->server)->RunCommand(command, argument);
}

// Holds the sound lock for the whole command, so a command cannot change a track while OnRender is
// mixing it. SetFxChain alone uses the argument; the others read their input from fields of the
// state, which must be filled in first.
int32_t BrevlinSvr::RunCommand(int32_t command, intptr_t argument)
{
    VosSoundLockScoped lock(m_state ? m_state->vos : nullptr);
    switch (command)
    {
    case kStart: return Start();
    case kStop: return Stop();
    case kFadeOut: return FadeOut();
    case kLoadCell: return LoadCell();
    case kUnloadCell: return UnloadCell();
    case kFlushRecording: return FlushRecording();
    case kSetFxChain: return SetFxChain(static_cast<int32_t>(argument));
    case kSwapCells: return SwapCells();
    case kQueueCell: return QueueCell();
    case kStopAtBar: return StopAtBar();
    case kTriggerCell: return TriggerCell();
    case kStartCountIn: return StartCountIn();
    default: return -999;
    }
}

// Does nothing in an offline render, which has no client.
void BrevlinSvr::StartOutput(bool start)
{
    if (m_client)
    {
        if (start) m_client->Start();
        else m_client->Stop();
    }
}

// Puts each track and its cells back to the start of a pass, prepares a recording if one is
// wanted, and sets m_playing last. An error return leaves m_playing as it was, so a failed first
// start keeps giving silence.
int32_t BrevlinSvr::Start()
{
    BrevlinMixerState& s = *m_state;
    // Begins at the current gain, so the first block does not ramp from the previous play's value.
    m_lastMasterGain = s.masterGain.load();
    m_fadeInPending = true;
    m_fadeOutRequested = false;
    m_silent = false;
    if (!s.offlineRender && !m_client) return -999;
    // The offline device sets the unit's format now (the tracks are made for it).
    if (s.offlineRender && s.offlineDevice.start && s.offlineDevice.start(s) != 0) return -999;
    KxContext* app = s.vos ? s.vos->GetAppContext() : nullptr;
    if (KxTempoSync* sync = app ? app->GetTempoSync() : nullptr) sync->Begin(true);
    for (int32_t t = 0; m_tracks && t < m_trackCount; ++t)
    {
        Track* track = m_tracks[t];
        if (!track) continue;
        track->lastPan = s.pan ? s.pan[t].load() : kVosPanCentre;
        track->repeat = 0;
        // Every pass starts whole (a cell bound while playing may be waiting).
        for (int32_t c = 0; c <= m_cellsPerTrack; ++c)
        {
            MmCell* cell = track->GetCell(c);
            // Gives the cell its full length again, whatever an earlier pass or binding left over.
            cell->remaining = cell->GetLength();
            cell->finished = false;
        }
        const int32_t queued = s.queuedCell ? s.queuedCell[t].load() : -1;
        track->DrawRepeat(queued >= 0 && queued < m_cellsPerTrack ? queued : 0);
        track->lastMute = s.muteSolo ? s.muteSolo[t].load() : 0;
        track->muteRamp = 2;
        // Chains without a gating unit get no note-on, since nothing in them would react to it.
        if ((track->lastMute == 0 || track->lastMute == 3) && ChainGates(t + 1))
        {
            VOS_FXSYNTH_NOTEINFO note;
            m_chains[t + 1]->SetParameter(kVosFxParamNoteOn, reinterpret_cast<int64_t>(&note));
        }
        // Follows the same order of choice as OnFormat, so the display names the cell the track
        // starts with. In mode 4 it shows -1, as no grid cell is playing.
        int32_t shown = m_cellsPerTrack;
        const int32_t mode = s.playMode ? s.playMode[t].load() : 0;
        if (queued >= 0 && queued < m_cellsPerTrack)
            shown = queued;
        else if (mode == 4)
            shown = -1;
        else if (s.lockedColumn >= 0 && s.lockedColumn < m_cellsPerTrack)
            shown = s.lockedColumn;
        else
            for (int32_t c = 0; c < m_cellsPerTrack; ++c)
                if (!track->GetCell(c)->IsSkip())
                {
                    shown = c;
                    break;
                }
        if (s.playingCell) s.playingCell[t] = shown;
        if (s.playingPhase) s.playingPhase[t] = 0;
    }

    if (s.mixdown)
    {
        int32_t bars = s.mixdownBars;
        if (bars < 0) bars = 0;
        if (bars > kBrevlinMaxMixdownBars) bars = kBrevlinMaxMixdownBars;
        const int32_t bytesPerFrame = m_formatKnown ? 4 * m_format.channels : s.bytesPerFrame;
        // Widened to 64 bits before multiplying, as long mixdowns exceed 32 bits. Four bars of
        // 88200 stereo frames need 88200 * 8 * 4 = 2822400 bytes.
        s.bytesLeftToRecord = int64_t(m_barLength) * bytesPerFrame * bars;
        s.bytesToRecord = s.bytesLeftToRecord.load();
        m_recordingMs = static_cast<int64_t>(static_cast<double>(m_frameMs) * m_barLength * bars);
        if (s.midiMixdown)
        {
            // All the room for events is taken here, so keeping an event while rendering costs no
            // allocation.
            if (!s.midiMixdown->Reserve(int64_t(bars) * kBrevlinMidiMixdownEventsPerBar)) return -998;
            for (int32_t t = 0; m_tracks && t < m_trackCount; ++t)
                if (m_tracks[t]) m_tracks[t]->lastMidiMs = 0;
        }
        else
        {
            m_encoder = s.mixdownEncoder;
            if (!m_encoder) return -999;
            // Without a wanted chunk size, one rendered block makes one chunk.
            m_chunkFrames = s.mixdownChunkFrames > 0 ? s.mixdownChunkFrames : m_format.framesPerBlock;
            m_chunkBytes = m_chunkFrames * bytesPerFrame;
            // A buffer left from an earlier recording that was not flushed is freed first.
            KxFree(m_chunk);
            m_chunk = m_chunkBytes > 0 ? static_cast<uint8_t*>(KxMalloc(static_cast<size_t>(m_chunkBytes))) : nullptr;
            m_chunkFill = 0;
            if (!m_chunk) return -998;
        }
    }
    // Set before the client starts, so that its first block is already mixed.
    m_playing = true;
    if (m_client) return m_client->Start();
    return 0;
}

// Resets the clock and the tracks and halts the output. The tracks and their bindings stay, so
// Start can follow without a new format.
int32_t BrevlinSvr::Stop()
{
    BrevlinMixerState& s = *m_state;
    auto clearClock = [&s]() {
        s.clockPulses = 0;
        s.pulseOffset = 0;
        s.clockMs = 0;
        s.framesPlayed = 0;
        s.frameOffset = 0;
        s.msOffset = 0;
    };
    // Cleared here and again once the output has stopped: AdvanceClock runs outside the sound
    // lock, so a block under way can still move the clock in between.
    clearClock();
    KxContext* app = s.vos ? s.vos->GetAppContext() : nullptr;
    if (KxTempoSync* sync = app ? app->GetTempoSync() : nullptr) sync->Reset();
    StartOutput(false);
    clearClock();
    for (int32_t t = 0; m_tracks && t < m_trackCount; ++t)
    {
        Track* track = m_tracks[t];
        if (!track) continue;
        track->current = 0;
        // In next, -1 means no switch is waiting; StopAtBar uses -2 and a queued cell its index.
        track->next = -1;
        track->position = 0;
        track->passFrames = 0;
        track->totalFrames = 0;
        track->passStartMs = 0;
        track->repeat = 0;
        track->renderLeft = 0;
        if (s.playingCell) s.playingCell[t] = 0;
        if (s.trigger) s.trigger[t] = 0;
        for (int32_t c = 0; c <= m_cellsPerTrack; ++c)
        {
            MmCell* cell = track->GetCell(c);
            cell->switchPending = false;
            cell->finished = false;
            cell->draining = false;
            cell->RearmStream();
        }
    }
    m_playing = false;
    // The copy buffer is made again, at the next block's size, by the next play.
    delete[] s.mixCopy;
    s.mixCopy = nullptr;
    s.mixCopySamples = 0;
    return 0;
}

// Leaves the ramp to the next mixed block. The output keeps running, silently, until Stop.
int32_t BrevlinSvr::FadeOut()
{
    m_fadeOutRequested = true;
    return 0;
}

// Turns the command's grid coordinates into track and cell indices. Both outputs are written even
// when the result is false, so callers must check it before using them. The extra last cell cannot
// be selected.
bool BrevlinSvr::SelectedTrackCell(int32_t* track, int32_t* cell) const
{
    if (!m_grid) return false;
    *track = m_state->commandY - m_grid->GetFirstTrackCellY();
    *cell = m_state->commandX - m_grid->GetFirstTrackCellX();
    return *track >= 0 && *track < m_trackCount && *cell >= 0 && *cell < m_cellsPerTrack;
}

// Fills the selected cell's record from its cache entry and binds the player to it again so that
// it takes up the change.
int32_t BrevlinSvr::LoadCell()
{
    int32_t t = 0, c = 0;
    if (!SelectedTrackCell(&t, &c)) return -998;
    mm_cellinfo* record = GetCellRecord(t, c);
    if (!record) return -998;
    CellVariableData& v = record->vars;
    const AudioCacheEntry* entry = v.cacheEntry;
    // Without an entry the old sample is cleared. An entry of another kind than decoded leaves the
    // sample fields as they are.
    if (!entry)
    {
        v.sampleChunks = nullptr;
        v.sampleChunkCount = 0;
        v.sampleBytes = 0;
    }
    else if (entry->kind == AudioCacheEntry::kDecoded)
    {
        // The record points at the cache's own chunks, so the entry has to outlive this use;
        // UnloadRecord drops the pointers again.
        v.sampleChunks = entry->chunks;
        v.sampleChunkCount = entry->chunkCount;
        v.sampleBytes = entry->size;
        v.sampleChannels = entry->channels;
    }
    Track* track = GetTrack(t);
    if (!track) return -998;
    track->GetCell(c)->Bind(record, m_barLength);
    return 0;
}

// Detaches a cell from its sample and, unless keepStream is set, releases its stream nodes too.
// The destructor keeps them; UnloadCell does not.
void BrevlinSvr::UnloadRecord(mm_cellinfo* record, bool keepStream)
{
    CellVariableData& v = record->vars;
    v.sampleChunks = nullptr;
    v.sampleChunkCount = 0;
    v.sampleBytes = 0;
    MmCell* player = v.cellPlayer;
    // The player stops listening before a node goes.
    if (player) player->Bind(nullptr, m_barLength);
    if (!keepStream)
    {
        if (v.player) v.player->Release();
        v.player = nullptr;
        // Cleared with the player but not released here.
        v.composer = nullptr;
        if (v.audioStream) v.audioStream->Release();
        v.audioStream = nullptr;
        // The cell is bound again to its emptied record, so it stays usable for a later load.
        if (player) player->Bind(record, m_barLength);
    }
}

int32_t BrevlinSvr::UnloadCell()
{
    int32_t t = 0, c = 0;
    if (!SelectedTrackCell(&t, &c)) return -998;
    mm_cellinfo* record = GetCellRecord(t, c);
    if (!record) return -998;
    UnloadRecord(record, false);
    return 0;
}

// Queues the last, partly filled chunk and ends the recording. With the encoder cleared,
// CaptureBlock stores nothing more until Start sets it again.
int32_t BrevlinSvr::FlushRecording()
{
    if (m_chunk && m_encoder && m_chunkFill > 0) m_state->QueueRecordedChunk(m_chunk, m_chunkFill);
    KxFree(m_chunk);
    m_chunk = nullptr;
    m_chunkFill = 0;
    m_encoder = nullptr;
    return 0;
}

// Takes over the state's chain for a slot, or empties the slot when the state has none, and finds
// out whether the chain needs notes.
int32_t BrevlinSvr::SetFxChain(int32_t slot)
{
    if (!m_chains || slot < 0 || slot > m_trackCount) return -999;
    BrevlinMixerState& s = *m_state;
    VosFxP* chain = s.fx && slot <= s.trackCount ? static_cast<VosFxP*>(s.fx[slot]) : nullptr;
    m_chains[slot] = chain;
    // Reset first, so a gate found in the previous chain does not carry over.
    m_chainGates[slot] = false;
    if (!chain) return 0;
    const intptr_t count = chain->GetInfo(kVosFxInfoRecordCount);
    // The upper bound keeps a wrong count from holding the sound lock for long.
    for (intptr_t i = 0; i < count && i < 4096; ++i)
    {
        const intptr_t kind = chain->Query(134, reinterpret_cast<void*>(i));
        if (kind == 0 || VosFxIsError(kind)) continue;
        const char* path = reinterpret_cast<const char*>(kind);
        // One matching unit is enough: the exact path of an envelope, or any path that begins with
        // p/tg.
        if (std::strcmp(path, "c/envelope") == 0 || std::strncmp(path, "p/tg", 4) == 0) m_chainGates[slot] = true;
    }
    // A chain set before the format is known gets it from OnFormat instead.
    if (m_formatKnown)
    {
        chain->SetFormat(&m_format);
        chain->SetParameter(kSvrResetParameter, 0);
    }
    return 0;
}

// The track does the swap; the shown cell changes just when the swap moved the index of the
// playing one.
int32_t BrevlinSvr::SwapCells()
{
    BrevlinMixerState& s = *m_state;
    Track* track = GetTrack(s.swapTrack);
    if (!track) return -998;
    const int32_t current = track->current;
    const int32_t result = track->SwapCells(s.swapCellA, s.swapCellB);
    if (result == 0 && track->current != current && s.playingCell) s.playingCell[s.swapTrack] = track->current;
    return result;
}

int32_t BrevlinSvr::QueueCell()
{
    int32_t t = 0, c = 0;
    if (!SelectedTrackCell(&t, &c)) return -998;
    Track* track = GetTrack(t);
    if (!track) return -998;
    MmCell* target = track->GetCell(c);
    MmCell* current = track->GetCell(track->current);
    if (!target || !current) return -998;
    // A cell marked to be skipped cannot be queued.
    if (target->IsSkip()) return -999;
    track->next = c;
    // Cuts the playing cell's remainder to the end of its current bar: with bars of 88200 frames,
    // 200000 left become 23600. This relies on the bar length being at least 1.
    current->remaining %= m_barLength;
    current->switchPending = true;
    return 0;
}

// The selected cell serves to name the track; it is the track's current cell that is stopped.
int32_t BrevlinSvr::StopAtBar()
{
    int32_t t = 0, c = 0;
    if (!SelectedTrackCell(&t, &c)) return -998;
    Track* track = GetTrack(t);
    MmCell* current = track ? track->GetCell(track->current) : nullptr;
    if (!current) return -998;
    track->next = -2;
    current->remaining %= m_barLength;
    current->switchPending = true;
    if (ChainGates(t + 1))
    {
        // The note-off goes out at once, while the track itself plays on to the end of the bar.
        VOS_FXSYNTH_NOTEINFO note;
        m_chains[t + 1]->SetParameter(kVosFxParamNoteOff, reinterpret_cast<int64_t>(&note));
    }
    return 0;
}

// Starts or stops a cell at once, without waiting for the bar. The track's trigger value makes it
// a toggle: 1 means it was started this way and is now stopped; anything else starts it. Without a
// trigger array each call starts the cell.
int32_t BrevlinSvr::TriggerCell()
{
    BrevlinMixerState& s = *m_state;
    int32_t t = 0, c = 0;
    if (!SelectedTrackCell(&t, &c)) return -998;
    Track* track = GetTrack(t);
    if (!track) return -998;
    MmCell* target = track->GetCell(c);
    MmCell* current = track->GetCell(track->current);
    if (!target || !current) return -998;
    track->next = c;
    track->position = 0;
    track->renderLeft = 0;
    // Clears what is left of a pass and any waiting switch in both cells, so neither holds back
    // the change. The two may be the same cell.
    for (MmCell* cell : {current, target})
    {
        cell->remaining = 0;
        cell->switchPending = false;
        cell->finished = false;
        cell->draining = false;
        cell->framesPlayed = 0;
    }
    const int32_t state = s.trigger ? s.trigger[t].load() : 0;
    VosAppLibMidistream* node = target->GetNode();
    const int32_t start = target->GetRecord() ? target->GetRecord()->vars.startPosition : 0;
    if (node)
    {
        // Rewound in both cases, so a stopped cell is already at its start for the next trigger. A
        // negative start position counts as 0.
        node->Stop();
        node->Seek(start < 0 ? 0 : start);
    }
    VOS_FXSYNTH_NOTEINFO note;
    if (state != 1)
    {
        track->muteRamp = 0;
        if (node)
            node->Play(0, 0, 0);
        else if (VosAppLibAudiostream* disk = target->GetDisk())
        {
            disk->Seek(0);
            disk->Play(0);
        }
        target->started = false;
        if (s.trigger) s.trigger[t] = 1;
        if (ChainGates(t + 1)) m_chains[t + 1]->SetParameter(kVosFxParamNoteOn, reinterpret_cast<int64_t>(&note));
    }
    else
    {
        if (node) node->Stop();
        // Not 1, so the next trigger starts the cell again.
        if (s.trigger) s.trigger[t] = -1;
        if (ChainGates(t + 1)) m_chains[t + 1]->SetParameter(kVosFxParamNoteOff, reinterpret_cast<int64_t>(&note));
    }
    return 0;
}

// Counts in so that the end falls on a bar line. With bars of 88200 frames, 100000 played and one
// bar asked for, (1 + 1) * 88200 - 100000 = 76400 frames remain.
int32_t BrevlinSvr::StartCountIn()
{
    BrevlinMixerState& s = *m_state;
    if (!s.app) return -998;
    const int64_t played = s.framesPlayed.load();
    const int64_t bars = s.app->GetMicValues().countdownbarszero;
    int64_t frames = (played / m_barLength + bars) * m_barLength - played;
    while (frames < 1) frames += m_barLength;
    // Held to the 32-bit range the application's method takes.
    s.app->StartCountIn(frames > INT32_MAX ? INT32_MAX : static_cast<int32_t>(frames), m_barLength, 0);
    return 0;
}

// Works the bar out again from the current tempo and rate. Cells got the old length through Bind
// and are not bound again here; RebindGrid does that.
void BrevlinSvr::RefreshBarLength()
{
    if (!m_state) return;
    BrevlinMixerState& s = *m_state;
    const int32_t rate = s.outputRate > 0 ? s.outputRate : kSvrDefaultRate;
    const int32_t bar = BrevlinBarLength(rate, s.tempo.GetBpm(), s.tempo.GetBeatsPerBar(), s.tempo.GetBeatUnit());
    m_barLength = bar > 0 ? bar : 1;
    s.barLength = m_barLength;
}

// Points the existing tracks at the records of the state's present grid. The track and cell counts
// stay as Open read them, so the new grid has to suit them.
void BrevlinSvr::RebindGrid(BrevlinMixerState* state)
{
    if (!state) return;
    m_grid = state->skin;
    for (int32_t t = 0; m_tracks && t < m_trackCount; ++t)
    {
        Track* track = m_tracks[t];
        if (!track) continue;
        // Stops short of the extra last cell, which has no record to bind.
        for (int32_t c = 0; c < m_cellsPerTrack; ++c)
        {
            mm_cellinfo* record = GetCellRecord(t, c);
            MmCell* player = track->GetCell(c);
            if (record) record->vars.cellPlayer = player;
            player->Bind(record, m_barLength);
        }
    }
}
