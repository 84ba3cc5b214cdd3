#include "sound/nodes/FxPGemvane.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "base/KxContext.h"
#include "base/KxHeldNoteTable.h"
#include "base/KxNodePool.h"
#include "base/KxRandom.h"
#include "composer/core/ZnRandom.h"
#include "composer/core/ZnTime.h"
#include "composer/runtime/Composer.h"
#include "composer/runtime/KxTempoSync.h"
#include "composer/runtime/Piece.h"
#include "composer/runtime/VoiceComposedNote.h"
#include "composer/runtime/PlayingFile.h"
#include "sound/VosContext.h"
#include "sound/modules/VosMomMidifileMetaGemvane.h"
#include "sound/modules/VosMomR.h"
#include "sound/modules/VosMomTypes.h"

namespace {

constexpr int32_t kPieceType = 6;
// Composed notes, queued events and list nodes put on hand at set-up, above
// what a document keeps live (about 1800 of all three together in the
// examples), so the first blocks do not grow the node pool on the audio thread.
constexpr int64_t kComposerNodesOnHand = 2048;
constexpr int32_t kPieceLengthParameter = 15;
// Where following a plug-in host begins, a host at most this far (ms at its
// tempo) behind the place the piece reached is waited for, not entered a bar on.
constexpr double kPlacingWaitMs = 50.0;

Composer* ComposerOf(Gemvane_File* document)
{
    PlayingFile* playing = document ? document->GetPlayingFile() : nullptr;
    return playing ? playing->GetComposer() : nullptr;
}

}  // namespace

void FxPGemvane::SoundLock::Lock()
{
    if (m_context)
        m_context->Lock();
}

void FxPGemvane::SoundLock::Unlock()
{
    if (m_context)
        m_context->Unlock();
}

bool FxPGemvane::SoundLock::OthersWaiting() const
{
    return m_context && m_context->OthersWaitForLock();
}

FxPGemvane::FxPGemvane(KxContext* application)
    : m_application(application),
      m_sound(application ? application->GetSoundContext() : nullptr),
      m_soundLock(m_sound)
{
}

FxPGemvane::~FxPGemvane()
{
    if (m_queue)
        m_queue->Release();
    delete m_events;
    if (m_stopLeft)
    {
        // A stop left its freeing and never came back: no build holds the document.
        if (m_building == m_stopLeft)
            m_building = nullptr;
        if (m_stopLeft != m_document)
            DeleteDocument(m_stopLeft);
        m_stopLeft = nullptr;
    }
    if (m_document)
    {
        LockSound();
        Gemvane_File* document = ReplaceDocument(nullptr);
        UnlockSound();
        DeleteDocument(document);
    }
    m_feedback.Clear();
}

VosFxP* FxPGemvane::Construct(const VosFxInitRecord* record)
{
    VosContext* sound = record && record->size >= static_cast<int32_t>(sizeof(VosFxInitRecord)) ? record->context
                                                                                                 : nullptr;
    return new FxPGemvane(sound ? sound->GetAppContext() : nullptr);
}

void FxPGemvane::LockSound()
{
    if (m_sound)
        m_sound->Lock();
}

void FxPGemvane::UnlockSound()
{
    if (m_sound)
        m_sound->Unlock();
}

Gemvane_File* FxPGemvane::ReplaceDocument(Gemvane_File* next)
{
    Gemvane_File* previous = m_document;
    m_document = next;
    m_startPending = false;
    m_positionMs = 0;
    if (!next)
        m_pieceLength = 0;
    return previous == m_building ? nullptr : previous;
}

void FxPGemvane::DeleteDocument(Gemvane_File* document)
{
    // Out of the render's reach already, so deleted without the lock it
    // waits on: a large document takes long to delete.
    if (document)
    {
        document->SetLock(nullptr);
        delete document;
    }
}

bool FxPGemvane::Init(const VosFxInitRecord* record)
{
    m_initRecord = VosFxInitRecord{};
    m_format = VosFxFormat{};
    if (m_document)
    {
        LockSound();
        Gemvane_File* document = ReplaceDocument(nullptr);
        UnlockSound();
        DeleteDocument(document);
    }
    m_pieceLength = 0;
    m_ended = 0;
    m_playing = 0;
    if (!VosFxP::Init(record))
        return false;
    if (record)
    {
        int32_t size = record->size;
        if (size < 0)
            size = 0;
        if (size > static_cast<int32_t>(sizeof m_initRecord))
            size = sizeof m_initRecord;
        std::memcpy(&m_initRecord, record, static_cast<size_t>(size));
    }
    if (!m_sound && m_initRecord.context)
    {
        // Made without an application context: the record's sound context holds it.
        m_sound = m_initRecord.context;
        m_soundLock = SoundLock(m_sound);
        if (!m_application)
            m_application = m_sound->GetAppContext();
    }
    KxNodePoolReserve(sizeof(VoiceComposedNote), kComposerNodesOnHand);
    KxNodePoolReserve(sizeof(kx_midi_event), kComposerNodesOnHand);
    KxNodePoolReserve(sizeof(TKxElementList<VoiceComposedNote>::Node), kComposerNodesOnHand);
    if (m_queue)
        m_queue->Release();
    m_queue = VosMomR::CreateAndOpen(m_initRecord.context, nullptr);
    if (!m_queue)
        return false;
    if (!m_events)
        m_events = new (std::nothrow) KxMidiEventList();
    return m_events != nullptr;
}

void FxPGemvane::TakePieceEnd()
{
    Composer* composer = ComposerOf(m_document);
    if (composer)
        m_pieceLength = composer->GetPieceEndMs();
}

void FxPGemvane::Publish(Composer* composer, const PlayingFile* playing)
{
    const int64_t end = composer->GetPieceEndMs();
    if (end > 0)
        m_pieceLength = end;
    m_positionMs = composer->GetElapsedMs();
    // Told after the block that reached the end, as the stream asks then.
    if (playing->GetState() != PlayingFile::kPlaying)
        m_ended = 1;
}

int32_t FxPGemvane::SetFormat(const VosFxFormat* format)
{
    VosFxFormat next{};
    if (format)
    {
        int32_t size = format->size;
        if (size < 0)
            size = 0;
        if (size > static_cast<int32_t>(sizeof next))
            size = sizeof next;
        std::memcpy(&next, format, static_cast<size_t>(size));
    }
    // The render reads the format and the time every block, another build may write them.
    LockSound();
    if (format)
        m_format = next;
    m_blockMs = m_format.sampleRate > 0 ? 1000.0 * m_format.framesPerBlock / m_format.sampleRate : 0.0;
    Rewind();
    Gemvane_File* document = m_document;
    // Nothing to build, or a build under way (a format's or a start's) makes it already.
    if (!document || m_building == document)
    {
        UnlockSound();
        return 0;
    }
    // A playing node keeps playing: silent while its state is built anew,
    // then from the start. An idle one builds it before any start, from
    // draws of its own.
    const bool playing = m_playing != 0;
    if (!playing)
        m_startPending = false;
    m_building = document;
    m_positionMs = 0;
    Gemvane_File* replaced = BuildOffRender(document, playing);
    UnlockSound();
    DeleteDocument(replaced);
    return 0;
}

Gemvane_File* FxPGemvane::BuildOffRender(Gemvane_File* document, bool engineDraws)
{
    // A start draws from the engine's generator, as it did built under the
    // lock; the build draws from a copy of it, so a render beside it never
    // shares the generator with a thread that does not hold the lock.
    KxRandom draws;
    uint32_t taken = 0;
    if (engineDraws)
    {
        draws = ZnEngineRandom();
        taken = draws.GetState();
    }
    else
    {
        draws.SetSeed(kIdleBuildSeed);
    }
    UnlockSound();
    {
        // No render, start or stop reaches the document while m_building
        // names it, so its playing state is built under the document's own
        // lock, not the sound lock the render waits on every block (a large
        // document takes long), and the playing state it replaces is freed
        // here too.
        const ZnEngineRandomScope random(&draws);
        document->SetLock(nullptr);
        document->StartPlaying(m_feedbackWanted);
        document->SetLock(m_sound ? &m_soundLock : nullptr);
    }
    LockSound();
    // Nothing drew from the generator meanwhile: it goes on after the
    // build's draws, exactly as after a build under the lock. A render that
    // drew meanwhile keeps its own sequence undisturbed.
    if (engineDraws && ZnEngineRandom().GetState() == taken)
        ZnEngineRandom() = draws;
    // Another build may have begun meanwhile on a document loaded since:
    // its mark and its pending start are its own.
    if (m_building == document)
        m_building = nullptr;
    if (m_document != document)
        return document;
    TakePieceEnd();
    // A start that came meanwhile (or began this build) plays the state
    // just built, from the start.
    if (m_startPending)
    {
        m_playing = 1;
        m_ended = 0;
    }
    if (m_playing != 0)
        Rewind();
    m_startPending = false;
    return nullptr;
}

int32_t FxPGemvane::SetParameter(int32_t id, int64_t value)
{
    switch (id)
    {
    case kParamPosition:
        return 0;
    case kParamStart:
    {
        LockSound();
        Gemvane_File* document = m_document;
        // Playing goes on (a piece that ended in the last block still reads
        // ended until its next block stops it); without a document nothing.
        if (m_playing != 0 || !document)
        {
            if (!document)
                m_ended = 0;
            UnlockSound();
            return 0;
        }
        m_ended = 0;
        m_startPending = true;
        // A build under way plays what it makes when it ends.
        if (m_building == document)
        {
            UnlockSound();
            return 0;
        }
        m_building = document;
        m_positionMs = 0;
        Gemvane_File* replaced = BuildOffRender(document, true);
        UnlockSound();
        DeleteDocument(replaced);
        return 0;
    }
    case kParamStop:
    {
        LockSound();
        Gemvane_File* document = m_stopLeft;
        if (document)
        {
            // Ends a stop that left the freeing: silent since, and a start
            // meanwhile is pending on the document, so neither is undone.
            m_stopLeft = nullptr;
        }
        else
        {
            m_startPending = false;
            if (m_events)
                m_events->Clear();
            m_ended = 0;
            m_playing = 0;
            m_positionMs = 0;
            document = m_document;
            if (!document || document == m_building || !document->GetPlayingFile())
            {
                UnlockSound();
                return 0;
            }
            // The playing state is freed out of the render's reach, as a build
            // is made: a start meanwhile builds anew once it is gone.
            m_building = document;
            if (value == kStopFreeLater)
            {
                // The caller's hold would keep the lock over the freeing.
                m_stopLeft = document;
                UnlockSound();
                return 0;
            }
        }
        UnlockSound();
        document->SetLock(nullptr);
        document->StopPlaying(nullptr);
        document->SetLock(m_sound ? &m_soundLock : nullptr);
        LockSound();
        Gemvane_File* replaced = nullptr;
        if (m_building == document)
            m_building = nullptr;
        if (m_document != document)
            replaced = document;
        else if (m_startPending)
        {
            m_building = document;
            replaced = BuildOffRender(document, true);
        }
        UnlockSound();
        DeleteDocument(replaced);
        return 0;
    }
    default:
        return VosFxP::SetParameter(id, value);
    }
}

intptr_t FxPGemvane::GetInfo(int32_t selector)
{
    switch (selector)
    {
    // What the render and the transport published: the playing state itself
    // may be half built or being freed by another thread.
    case kInfoPieceLength:
    {
        // A set of the piece's length reads at once: the composer is read
        // under the sound lock (the render's own, re-entrant), never while a
        // build replaces it.
        LockSound();
        Composer* composer = m_document != m_building ? ComposerOf(m_document) : nullptr;
        if (composer && composer->GetPieceEndMs() > 0)
            m_pieceLength = composer->GetPieceEndMs();
        UnlockSound();
        return static_cast<int32_t>(m_pieceLength.load(std::memory_order_acquire));
    }
    case kInfoPosition:
        return static_cast<int32_t>(m_positionMs.load(std::memory_order_acquire));
    case kInfoNode:
        return reinterpret_cast<intptr_t>(this);
    case kInfoEnded:
        return m_ended.load(std::memory_order_acquire);
    default:
        return VosFxP::GetInfo(selector);
    }
}

bool FxPGemvane::LoadDocument(const char* bytes, int32_t length)
{
    if (!bytes || length < 0)
        return false;
    // The stored forms are read with a NUL after the bytes.
    std::vector<char> copy;
    try
    {
        copy.assign(bytes, bytes + length);
        copy.push_back(0);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    Gemvane_File* document = new (std::nothrow) Gemvane_File(m_application, copy.data(), length);
    if (!document)
        return false;
    if (document->GetLoadResult() != 0)
    {
        delete document;
        return false;
    }
    if (m_sound)
        document->SetLock(&m_soundLock);
    LockSound();
    m_pieceLength = 0;
    m_ended = 0;
    m_playing = 0;
    Gemvane_File* previous = ReplaceDocument(document);
    if (m_events)
        m_events->Clear();
    TKxElementList<Gemvane_File_ObjectInstance>* pieces = document->GetInstanceList(kPieceType);
    Gemvane_File_ObjectInstance* piece = pieces ? KxElementListGetAt(*pieces, 0) : nullptr;
    Gemvane_File_ParameterInstance* length15 = piece ? piece->GetParameterInstanceById(kPieceLengthParameter)
                                                     : nullptr;
    if (length15)
    {
        // Leading decimal digits, in 32 bits as the stored value always was.
        const char* text = length15->GetValueText();
        int64_t value = 0;
        while (text && *text >= '0' && *text <= '9' && value < 100000000)
            value = value * 10 + (*text++ - '0');
        m_pieceLength = static_cast<int64_t>(static_cast<int32_t>(static_cast<uint32_t>(value * 1000)));
    }
    UnlockSound();
    DeleteDocument(previous);
    return true;
}

void FxPGemvane::Rewind()
{
    m_elapsedMs = 0;
    m_pulse = 0;
    m_origin = TempoOrigin{};
    m_hostOffset = 0;
    m_hostAligned = false;
    m_skipUntil = 0;
    m_passedEndsNothing = false;
}

void FxPGemvane::FollowHost(const Gemvane_File::HostClock& host, int64_t ppq, int64_t tpm, int64_t barTicks,
                            BlockSpan* span)
{
    // The host's pulse at a time of the piece, on from its last position at its tempo.
    const double perMs = host.bpm / 60000.0 * static_cast<double>(ppq);
    auto hostEndNow = [&] {
        const double hostStart = host.beats * static_cast<double>(ppq) + static_cast<double>(m_hostOffset);
        return static_cast<int64_t>(std::floor(hostStart + (m_elapsedMs + m_blockMs - host.ms) * perMs));
    };
    if (!m_hostAligned || host.epoch != m_hostEpoch)
    {
        // Following starts, or the host jumped (a locate, a loop's way back):
        // what sounds ends here, and the piece goes on from the host's place
        // in the host's bar.
        if (m_hostAligned)
            EndSoundingNotes(ComposerOf(m_document));
        AlignToHostBars(host, ppq, barTicks, !m_hostAligned);
        // Every note that sounded has ended: the ends of the part passed over end nothing.
        m_passedEndsNothing = m_hostAligned;
        m_hostAligned = true;
        m_hostEpoch = host.epoch;
    }
    else if (hostEndNow() - span->end > ppq)
    {
        // A beat behind the host without a jump it reported: placed anew too
        // (what sounds goes on, so the ends of the part passed over are its ends).
        AlignToHostBars(host, ppq, barTicks, false);
        m_passedEndsNothing = false;
    }
    const double hostStart = host.beats * static_cast<double>(ppq) + static_cast<double>(m_hostOffset);
    const int64_t hostEnd = hostEndNow();
    const int64_t drift = hostEnd - span->end;
    // Within the whole milliseconds the node counts in: as if there were no host.
    const double tolerance = 2.0 + 2.0 * static_cast<double>(tpm) / 60000.0;
    if (static_cast<double>(drift < 0 ? -drift : drift) <= tolerance)
        return;
    // Behind or ahead (after a tempo change the render met late, or placed on
    // the host's bars): the block ends where the host is, and its pulses
    // sound where the host plays them.
    span->end = hostEnd > span->start ? hostEnd : span->start;
    m_origin.ms = host.ms + (static_cast<double>(span->start) - hostStart) / perMs;
    m_origin.pulse = span->start;
    m_origin.tempoPerMinute = tpm;
}

void FxPGemvane::AlignToHostBars(const Gemvane_File::HostClock& host, int64_t ppq, int64_t barTicks, bool placing)
{
    if (barTicks <= 0)
        barTicks = 240;
    const double pulsesPerBeat = static_cast<double>(ppq);
    const double pieceBar = static_cast<double>(ZnFromTicks(ppq, barTicks));
    const double hostBar = host.barBeats > 0 ? host.barBeats * pulsesPerBeat : pieceBar;
    if (!(pieceBar > 0) || !(hostBar > 0))
        return;
    // Where the host is as this block starts, and its place in its bar (its
    // bars from a bar line it gave, else from the song's start).
    const double hostNow = host.beats * pulsesPerBeat + (m_elapsedMs - host.ms) * host.bpm / 60000.0 * pulsesPerBeat;
    double inHostBar = std::fmod(hostNow - host.barOrigin * pulsesPerBeat, hostBar);
    if (inHostBar < 0)
        inHostBar += hostBar;
    // The same place in the piece's bar (a piece's bar laid from the host's
    // bar line on, as a clip is), reached by going on from the piece's own
    // place: never waiting, whatever the loop or locate.
    const auto piece = static_cast<double>(m_pulse);
    double ahead = std::fmod(std::fmod(inHostBar, pieceBar) - std::fmod(piece, pieceBar), pieceBar);
    if (ahead < 0)
        ahead += pieceBar;
    // Within half a pulse of its own place is that place. A host a little
    // behind it where following only begins (the piece played a block
    // before the host's pace was known) is waited for; one that jumped
    // there is not (what the piece rendered ahead of the jump was dropped),
    // so the piece goes on into its next bar.
    const double behind = pieceBar - ahead;
    if (behind <= 0.5)
        ahead = 0;
    else if (placing && behind <= kPlacingWaitMs * host.bpm / 60000.0 * pulsesPerBeat)
        ahead = -behind;
    const double wobble = host.wobbleBeats * pulsesPerBeat;
    // A note within the host's wobble before its reported place was not yet
    // passed where it truly is: it sounds.
    m_skipUntil = m_pulse + static_cast<int64_t>(std::llround(ahead > wobble ? ahead - wobble : 0));
    // The piece's pulse is the host's plus this: `ahead` of its own pulse where the host is now.
    m_hostOffset = static_cast<int64_t>(std::llround(piece + ahead - hostNow));
}

void FxPGemvane::EndSoundingNotes(Composer* composer)
{
    if (!composer || !m_queue)
        return;
    // The composer's table of the notes it delivered and has not ended (the
    // one its stop ends too): each ended once, at the block's start, before
    // anything the block composes.
    KxHeldNoteTable& sounding = composer->GetOutputTable();
    const auto ms = static_cast<int32_t>(m_elapsedMs > 0 ? m_elapsedMs : 0);
    for (int channel = 0; channel < 16; ++channel)
        for (int key = 0; key < 128 && sounding.heldCount[channel] > 0; ++key)
            if (sounding.held[channel][key])
            {
                KxHeldNoteTable::SetKey(&sounding, false, channel, key);
                m_queue->SendBytes(static_cast<uint8_t>(0x80 | channel), static_cast<uint8_t>(key), 0, 0, ms);
            }
}

void FxPGemvane::ZeroBlock(int32_t* block)
{
    if (block && m_format.bytesPerBlock > 0)
        std::memset(block, 0, static_cast<size_t>(m_format.bytesPerBlock));
}

int64_t FxPGemvane::TempoPerMinute()
{
    Composer* composer = ComposerOf(m_document);
    return composer ? composer->GetTempoPerMinute() : 1;
}

int32_t FxPGemvane::Process(int32_t* block, void* blockContext)
{
    VosFxBlockInfo* info = static_cast<VosFxBlockInfo*>(blockContext);
    if (info && info->size < static_cast<int32_t>(sizeof(VosFxBlockInfo)))
        info = nullptr;
    LockSound();
    // Idle, or its playing state being built off the render: silent.
    if (m_playing == 0 || !m_document || m_document == m_building)
    {
        // A silent block also hands back the previous block's output, so the
        // next stage never plays the same events twice.
        GiveBackOutput(info);
        ZeroBlock(block);
        UnlockSound();
        return 0;
    }
    PlayingFile* playing = m_document->GetPlayingFile();
    const int state = playing ? playing->GetState() : PlayingFile::kIdle;
    Composer* composer = playing ? playing->GetComposer() : nullptr;
    if (state != PlayingFile::kPlaying || !composer)
    {
        m_ended = 1;
        m_playing = 0;
        GiveBackOutput(info);
        ZeroBlock(block);
        UnlockSound();
        return 0;
    }

    m_document->Lock();
    // Edits handed over since the last block, swapped in before the block is timed.
    m_document->TakeEdits();
    const int64_t tpm = composer->GetTempoPerMinute();
    const int64_t bar = composer->GetPieceMeter().barLength;
    const double bpm = composer->GetPiece() ? composer->GetPiece()->GetTempo() : 60.0;
    const Gemvane_File::HostClock host = m_document->GetHostClock();
    m_document->Unlock();
    const int64_t ppq = m_document->GetPulsesPerBeat();

    // A new tempo goes on from the pulse reached, at the time it sounds.
    if (tpm != m_origin.tempoPerMinute)
        m_origin = m_origin.tempoPerMinute > 0 ? OriginAfterChange(m_origin, m_pulse, tpm) : TempoOrigin{0, 0, tpm};
    BlockSpan span = SpanOfBlock(m_origin, m_elapsedMs, m_blockMs, ppq, bar);
    // Right after a change the block starts where the last one ended and
    // also covers the time since that pulse sounded.
    if (span.start != m_pulse)
    {
        span.start = m_pulse;
        const BlockSpan from = SpanOfBlock(TempoOrigin{0, m_pulse, tpm}, 0, 0, ppq, bar);
        span.tick = from.tick;
        span.barStart = from.barStart;
    }
    if (span.end < span.start)
        span.end = span.start;
    if (host.valid && host.bpm > 0)
        FollowHost(host, ppq, tpm, bar, &span);
    const int64_t start = span.start;

    KxTempoSync* sync = m_application ? m_application->GetTempoSync() : nullptr;
    if (sync && !sync->IsLocked())
        sync->Publish(span.tick, static_cast<int32_t>(bpm));

    // Incoming MIDI, copied out of the block record in time order.
    kx_midi_event* input = nullptr;
    if (info && info->inputEvents)
    {
        KxMidiEventList incoming;
        for (VosMomEvent* e = info->inputEvents; e; e = e->next)
            incoming.AddEvent(e->time, e->Bytes(), e->length);
        input = incoming.TakeEventsUntil(-1);
    }

    // After a jump nothing the piece passed over sounds (SendMidi leaves it
    // out): it is composed without queueing it. A recording keeps it all.
    composer->SetUnheardBefore(m_passedEndsNothing && !playing->IsRecording() ? m_skipUntil : INT64_MIN,
                               m_passedEndsNothing);
    if (m_listener)
        m_feedback.Clear();
    m_document->RenderBlock(span.barStart, start, span.end, MidiOutCallback, this, m_events, 0,
                            m_listener ? &m_feedback : nullptr, false, true, input,
                            info ? info->listeningInput != 0 : false);
    if (m_listener)
        m_listener->OnNoteEventFeedback(&m_feedback);
    Publish(composer, playing);

    // Pitch bends and system messages pass through after the composer's events.
    for (kx_midi_event* e = input; e; e = e->next)
        if (e->length <= 4 && (e->message[0] & 0xE0) == 0xE0)
            SendMidi(e->message, start);
    KxMidiEventList::DeleteChain(input);

    // Notes that have ended no longer harmonise with anything: keep the board small.
    if (sync)
        sync->ExpireBefore(span.tick + m_document->GetPublishOffset());

    m_elapsedMs += m_blockMs;
    m_pulse = span.end;

    if (info)
    {
        GiveBackOutput(info);
        info->outputEvents = m_queue->TakeDueEvents(-1, 0, 0);
    }
    UnlockSound();
    return 0;
}

void FxPGemvane::GiveBackOutput(VosFxBlockInfo* info)
{
    if (info && info->outputEvents && m_queue)
    {
        m_queue->FreeEventList(info->outputEvents);
        info->outputEvents = nullptr;
    }
}

FxPGemvane::BlockSpan FxPGemvane::SpanOfBlock(double elapsedMs, double blockMs, int64_t tempoPerMinute,
                                              int64_t ppq, int64_t barTicks)
{
    return SpanOfBlock(TempoOrigin{0, 0, tempoPerMinute}, elapsedMs, blockMs, ppq, barTicks);
}

FxPGemvane::BlockSpan FxPGemvane::SpanOfBlock(const TempoOrigin& origin, double elapsedMs, double blockMs,
                                              int64_t ppq, int64_t barTicks)
{
    if (ppq <= 0)
        ppq = 960;
    if (barTicks <= 0)
        barTicks = 240;
    // From a start (origin 0 ms) exactly the total elapsed time, as always.
    BlockSpan span{};
    span.start = origin.pulse + TimeMsToTicks(static_cast<int64_t>(elapsedMs - origin.ms), origin.tempoPerMinute);
    span.tick = ZnToTicks(ppq, span.start);
    span.end = origin.pulse +
               TimeMsToTicks(static_cast<int64_t>(elapsedMs + blockMs - origin.ms), origin.tempoPerMinute);
    span.barStart = ZnFromTicks(ppq, (span.tick / barTicks) * barTicks);
    return span;
}

FxPGemvane::TempoOrigin FxPGemvane::OriginAfterChange(const TempoOrigin& origin, int64_t pulse,
                                                      int64_t tempoPerMinute)
{
    TempoOrigin next;
    next.ms = origin.ms + static_cast<double>(pulse - origin.pulse) * 60000.0 /
                              static_cast<double>(origin.tempoPerMinute > 0 ? origin.tempoPerMinute : 1);
    next.pulse = pulse;
    next.tempoPerMinute = tempoPerMinute;
    return next;
}

int64_t FxPGemvane::MsOfPulse(const TempoOrigin& origin, int64_t pulse)
{
    const int64_t tpm = origin.tempoPerMinute > 0 ? origin.tempoPerMinute : 1;
    // From origin 0 this is pulse x 60000 / tpm exactly (a double quotient
    // of exact integers truncates to the integer one).
    const double ms = origin.ms + static_cast<double>((pulse - origin.pulse) * 60000) / static_cast<double>(tpm);
    return ms > 0 ? static_cast<int64_t>(ms) : 0;
}

void FxPGemvane::MidiOutCallback(const uint8_t* bytes, void* node, int64_t pulseTime)
{
    if (node && bytes)
        static_cast<FxPGemvane*>(node)->SendMidi(bytes, pulseTime);
}

void FxPGemvane::SendMidi(const uint8_t* bytes, int64_t pulseTime)
{
    // Placed on a host's bars further into the piece: what it passed over does not start.
    const int kind = bytes[0] & 0xF0;
    if (pulseTime < m_skipUntil && kind == 0x90 && bytes[2] != 0)
    {
        // Never sounded: the table of what sounds does not hold it.
        if (Composer* composer = ComposerOf(m_document))
            KxHeldNoteTable::SetKey(&composer->GetOutputTable(), false, bytes[0] & 0x0F, bytes[1] & 0x7F);
        return;
    }
    // Ended already, at the jump: one note-off a note (also one ending where the piece enters).
    if (pulseTime <= m_skipUntil && m_passedEndsNothing && (kind == 0x80 || (kind == 0x90 && bytes[2] == 0)))
        return;
    if (pulseTime < 0)
        pulseTime = 0;
    TempoOrigin origin = m_origin;
    if (origin.tempoPerMinute <= 0)
    {
        // Not yet rendered at any tempo: from the start at the piece's tempo.
        if (m_document)
            m_document->Lock();
        origin = TempoOrigin{0, 0, TempoPerMinute()};
        if (m_document)
            m_document->Unlock();
    }
    const auto ms = static_cast<int32_t>(MsOfPulse(origin, pulseTime));
    if (!m_queue)
        return;
    m_queue->SendBytes(bytes[0], bytes[1], bytes[2], bytes[3], ms);
}

void FxPGemvane::SetNoteFeedbackObserver(NoteEventFeedbackListener* listener)
{
    m_listener = listener;
    m_feedbackWanted = listener != nullptr;
}

void FxPGemvane::IgnoreLiveScaleRule()
{
    if (m_document)
        m_document->BlockLiveScaleRule();
}

void FxPGemvane::SetRoot(int32_t root)
{
    if (m_document)
        m_document->SetRootChoice(root);
}

void FxPGemvane::SetPitchOffset(int32_t semitones)
{
    if (m_document)
        m_document->SetPitchOffset(semitones);
}

void FxPGemvane::SetHarmonizeWithOthers(bool on)
{
    if (m_document)
        m_document->SetHarmonizeWithOthers(on);
}

void FxPGemvane::SetOthersHarmonizeWithMe(bool on)
{
    if (m_document)
        m_document->SetOthersHarmonizeWithMe(on);
}

void FxPGemvane::SetMixPosition(int64_t position)
{
    if (m_document)
        m_document->SetPublishOffset(position);
}

void FxPGemvane::SetLiveScaleRule(bool on, const char* ruleText)
{
    if (m_document)
        m_document->SetLiveScaleRule(on, ruleText);
}

void FxPGemvane::SetLiveHarmonyRule(bool on, const char* ruleText)
{
    if (m_document)
        m_document->SetLiveHarmonyRule(on, ruleText);
}

namespace {

FxPGemvane* AsComposerNode(VosFxP* node)
{
    return node && std::strcmp(node->GetName(), "FxPGemvane") == 0 ? static_cast<FxPGemvane*>(node) : nullptr;
}

int32_t HookLoad(VosFxP* node, const char* data, int32_t size, int32_t)
{
    FxPGemvane* composer = AsComposerNode(node);
    if (!composer)
        return -999;
    return composer->LoadDocument(data, size) ? 0 : -999;
}

int32_t HookIsPlaying(VosFxP* node)
{
    FxPGemvane* composer = AsComposerNode(node);
    return composer ? composer->IsPlaying() : 0;
}

}  // namespace

void FxPGemvaneRegister()
{
    const VosComposerNodeHooks hooks{HookLoad, HookIsPlaying};
    VosRegisterComposerNode(&hooks);
}
