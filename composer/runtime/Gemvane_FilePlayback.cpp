// The document's playback hooks: start, per-block render with MIDI input and
// output, MIDI-in routing to listening voices and script triggers, stop.
#include <algorithm>

#include "base/KxHeldNoteTable.h"
#include "base/KxMidiEventList.h"
#include "composer/document/Gemvane_File.h"
#include "composer/runtime/BaseRule.h"
#include "composer/runtime/Composer.h"
#include "composer/runtime/GemvaneListening.h"
#include "composer/runtime/NoteEventFeedback.h"
#include "composer/runtime/PlayingFile.h"
#include "composer/runtime/Voice.h"
#include "composer/runtime/VoiceComposedNote.h"
#include "composer/runtime/ZnRuntimeClass.h"
#include "composer/runtime/ZnTriggerEngine.h"

namespace
{
// Holds the document lock for a scope.
class DocumentLock
{
public:
    explicit DocumentLock(Gemvane_File* doc) : m_doc(doc) { m_doc->Lock(); }
    ~DocumentLock() { m_doc->Unlock(); }
    DocumentLock(const DocumentLock&) = delete;
    DocumentLock& operator=(const DocumentLock&) = delete;

private:
    Gemvane_File* m_doc;
};
}  // namespace

int GemvaneMapListenedPitch(int hostPitch, int voicePitch, int pitchRange, int root, const int32_t* scaleWeights,
                            int weightCount)
{
    // The 126 steps between host pitches 1 and 127 are scaled to the range, rounding toward zero.
    // With voicePitch 48 and pitchRange 24, host pitch 64 gives 48 + 63 * 24 / 126 = 60.
    const int mapped = voicePitch + (hostPitch - 1) * pitchRange / 126;
    if (scaleWeights) {
        // The remainder of a negative number is negative in C++, so a multiple of 12 is added
        // before the second remainder. A pitch of 59 over root 60 gives -1, then 287, then class
        // 11.
        int pitchClass = ((mapped - root) % 12 + 288) % 12;
        // Twelve steps visit each pitch class once, starting with the pitch's own, so a pitch
        // already in the scale does not move. With root 60, pitch 61 and a weight of 0 for class 1
        // but not for class 2, the result is 62.
        for (int step = 0; step < 12; ++step) {
            if (pitchClass < weightCount && scaleWeights[pitchClass] != 0)
                return std::clamp(mapped + step, 0, 127);
            pitchClass = (pitchClass + 1) % 12;
        }
    }
    return std::clamp(mapped, 0, 127);
}

void Gemvane_File::StartPlaying(bool noteFeedback)
{
    m_midiInput.Clear();
    m_scriptOutput.Clear();
    m_noteFeedback = noteFeedback;
    DocumentLock lock(this);
    // The new playing state is built from the values as they read.
    SwapInHandedOver();
    // The old playing file goes before the new one is constructed. The new pointer is stored
    // before Start runs, so document methods reached from Start find the new object.
    delete m_playing;
    m_playing = nullptr;
    auto* playing = new PlayingFile(this);
    m_playing = playing;
    playing->Start(m_recordMidi, m_recordCallback, m_recordData);
}

void Gemvane_File::StopPlaying(KxMidiEventList* events)
{
    if (!m_playing)
        return;
    DocumentLock lock(this);
    // Outstanding edits are swapped in while the playing file still exists. Stop then gets the
    // event list, and only afterwards is the object deleted.
    SwapInEditsAndStopHandingOver();
    m_playing->Stop(events);
    delete m_playing;
    m_playing = nullptr;
}

bool Gemvane_File::QueueMidiInput(const uint8_t* bytes, int32_t length)
{
    if (!m_playing || !bytes || length <= 0 || length > 4)
        return false;
    // The low four bits of the status byte are the channel. A message on a channel without a
    // listening emitter is refused here and takes no room in the queue.
    if (!m_playing->HasListeningEmitter(bytes[0] & 0x0F))
        return false;
    // Each message is queued at time -1, the same value AdvancePlaying passes when it collects the
    // queue, so input waits for the next block and not for a position in the piece.
    return m_midiInput.AddEvent(-1, bytes, length) != nullptr;
}

// Splits a raw message into note arguments; kinds other than 0x80 and 0x90 do nothing. A note-on
// with velocity 0 counts as a note-off, as MIDI defines it, and note-offs are passed on with
// velocity 127 whatever the sender gave. The bytes 0x93, 60, 0 thus become off, channel 3, pitch
// 60, velocity 127. All three bytes are read, so the buffer must hold at least three.
void Gemvane_File::DispatchMidiMessage(int32_t kind, const uint8_t* bytes)
{
    if (!bytes)
        return;
    const int channel = bytes[0] & 0x0F;
    const int pitch = bytes[1] & 0x7F;
    const int velocity = bytes[2] & 0x7F;
    if (kind == 0x80)
        DispatchMidiInNote(false, channel, pitch, 127);
    else if (kind == 0x90)
        DispatchMidiInNote(velocity != 0, channel, pitch, velocity != 0 ? velocity : 127);
}

void Gemvane_File::DispatchMidiInNote(bool on, int32_t channel, int32_t pitch, int32_t velocity)
{
    if (!m_playing)
        return;
    // The held-note table is updated before the triggers run, so a trigger that looks at it finds
    // this note already entered or removed.
    if (Composer* composer = m_playing->GetComposer())
        KxHeldNoteTable::SetKey(&composer->GetInputTable(), on, channel & 0x0F, pitch & 0x7F);
    // Triggers receive the channel counted from 1, while the engine counts from 0: channel 9 here
    // arrives as 10.
    const ZnTriggerArg args[4] = {ZnTriggerArg::Bool(on), ZnTriggerArg::Int(channel + 1), ZnTriggerArg::Int(pitch),
                                  ZnTriggerArg::Int(velocity)};
    TKxElementListIterator<ZnRuntimeClass> it(m_playing->GetNoteListeners());
    while (ZnRuntimeClass* object = it.Next())
        object->RunTrigger(object->m_triggerMidiInNote, args, 4);
}

// Runs queued input through the triggers, credits the script budget, then lets the playing file
// compose the block. The credit turns pulses into nanoseconds: at 57600 pulses per minute a block
// of 96 pulses earns 96 * 60000000000 / 57600 = 100000000, a tenth of a second. The clamp to 2^24
// pulses keeps that product within 64 bits, and the tempo is at least 1, so the division is
// defined.
void Gemvane_File::AdvancePlaying(int64_t barStart, int64_t blockStart, int64_t blockEnd, KxMidiEventList* events,
                                  bool rewindAllowed, bool listening)
{
    if (!m_playing)
        return;
    kx_midi_event* queued = m_midiInput.TakeEventsUntil(-1);
    for (kx_midi_event* e = queued; e; e = e->next) {
        const int kind = e->message[0] & 0xF0;
        if (kind == 0x80 || kind == 0x90)
            DispatchMidiMessage(kind, e->message);
    }
    // The chain taken from the queue belongs to this method, so it is freed here, including
    // messages that were not notes and were passed over.
    KxMidiEventList::DeleteChain(queued);
    // The block's audio time earns the document's scripts their share of time.
    if (Composer* composer = m_playing->GetComposer())
        m_scriptBudget.EarnAudioTime(std::clamp<int64_t>(blockEnd - blockStart, 0, int64_t{1} << 24) *
                                     60000000000 / composer->GetTempoPerMinute());
    // Composing comes last so that it works with the input table and any changes the triggers have
    // just made.
    m_playing->Advance(barStart, blockStart, blockEnd, events, rewindAllowed, listening);
}

void Gemvane_File::ComputeTiming()
{
    if (!m_playing)
        return;
    // Under the document lock: from the values as they read, handed over or not.
    DocumentLock lock(this);
    SwapInHandedOver();
    m_playing->ComputeTiming();
}

// Renders one block in two halves: host input and composing, then delivery of the events that are
// due. With routeInput false nothing is composed, and just the events already waiting in the list
// are delivered. With a null event list the first half still runs, and the method ends before
// delivery.
void Gemvane_File::RenderBlock(int64_t barStart, int64_t blockStart, int64_t blockEnd,
                               GemvaneMidiOutputFunction output, void* outputArg, KxMidiEventList* events,
                               int32_t width, TKxElementList<NoteEventFeedback>* feedback, bool rewindAllowed,
                               bool routeInput, const kx_midi_event* hostInput, bool listening)
{
    if (!m_playing)
        return;
    TakeEdits();
    if (routeInput) {
        Composer* composer = m_playing->GetComposer();
        for (const kx_midi_event* e = hostInput; e; e = e->next) {
            const int status = e->message[0];
            const int kind = status & 0xF0;
            const int channel = status & 0x0F;
            // While listening, host notes become input notes of the voices and skip the script
            // triggers; otherwise they take the trigger path further down.
            if ((kind == 0x80 || kind == 0x90) && listening) {
                if (!composer)
                    continue;
                // The mapping is defined from host pitch 1 upward, so pitch 0 is treated as 1.
                const int pitch = std::clamp(e->message[1] & 0x7F, 1, 127);
                const int velocity = e->message[2] & 0x7F;
                const bool noteOn = kind == 0x90;
                TKxElementListIterator<Voice> voices(composer->GetVoices());
                while (Voice* voice = voices.Next()) {
                    if (voice->GetVoiceType() == kZnVoiceFollows)
                        continue;
                    const int mapped = GemvaneMapListenedPitch(pitch, voice->m_pitch, voice->m_pitchRange,
                                                               voice->GetRoot(),
                                                               voice->m_scaleRule ? voice->m_scaleRule->GetElements() : nullptr,
                                                               voice->m_scaleRule ? voice->m_scaleRule->GetElementCount() : 0);
                    // Note-ons and note-offs both enter the voice's input list, told apart by the
                    // noteOn arguments. The duration is left open because the length of a live
                    // note is not known when it starts. Channel 9 is the drum channel, hence the
                    // separate condition for voices on it.
                    auto* note = new VoiceComposedNote(m_id, e->time, 0, 0, mapped, kZnHeldOpenDuration,
                                                       noteOn && voice->GetChannel() != 9, noteOn, velocity, voice);
                    Voice::InsertComposedNote(voice->m_inputNotes, note);
                }
            } else if (kind == 0x80 || kind == 0x90) {
                DispatchMidiMessage(kind, e->message);
            } else if (kind == 0xB0) {
                const ZnTriggerArg args[3] = {ZnTriggerArg::Int(channel + 1), ZnTriggerArg::Int(e->message[1] & 0x7F),
                                              ZnTriggerArg::Int(e->message[2] & 0x7F)};
                TKxElementListIterator<ZnRuntimeClass> it(m_playing->GetControllerListeners());
                while (ZnRuntimeClass* object = it.Next())
                    object->RunTrigger(object->m_triggerMidiInCC, args, 3);
            }
        }
        // The host's events for the block are handed out first, so the composing that follows can
        // respond to them in the same block.
        AdvancePlaying(barStart, blockStart, blockEnd, events, rewindAllowed, listening);
    }
    if (!events)
        return;

    kx_midi_event* due = events->TakeEventsUntil(blockEnd);
    const int64_t span = blockEnd - blockStart;
    for (kx_midi_event* e = due; e; e = e->next) {
        // A cancelled event is neither recorded, tracked nor sent, but it stays in the chain and
        // is freed with it at the end.
        if (e->cancelled)
            continue;
        if (m_playing->IsRecording()) {
            // A late event (sent for a time already played) sounds at the block start;
            // recorded at its own time it would land behind later notes of its track.
            const int64_t time = e->time;
            if (e->time < blockStart)
                e->time = blockStart;
            m_playing->RecordEvent(e);
            // The event's own time is put back because the output position below is worked out
            // from it.
            e->time = time;
        }
        const int kind = e->message[0] & 0xF0;
        if (kind == 0x80 || kind == 0x90) {
            // The table follows what is really sent, since AllNotesOff relies on it to find the
            // notes that still need a note-off.
            if (Composer* composer = m_playing->GetComposer())
                KxHeldNoteTable::TrackMessage(&composer->GetOutputTable(), e->message);
        }
        if ((kind == 0x80 || kind == 0x90 || kind == 0xB0) && e->feedback && feedback) {
            auto* record = dynamic_cast<NoteEventFeedback*>(e->feedback);
            // Once Insert returns 0 the feedback list holds the record. The event lets go of it so
            // that deleting the chain below does not reach it.
            if (record && feedback->Insert(record) == 0)
                e->feedback = nullptr;
        }
        int64_t position = e->time;
        // With a width, the pulse time is scaled to an offset from 0 to width - 1. For a block
        // from 960 to 1056 and a width of 512, an event at 1008 gives 48 * 512 / 96 = 256. Late
        // events are clamped to 0, and one at the block's end to 511. An empty block gives 0,
        // which avoids a division by zero. Without a width the output gets the time in pulses.
        if (width > 0) {
            position = span > 0 ? (e->time - blockStart) * width / span : 0;
            position = std::clamp<int64_t>(position, 0, width - 1);
        }
        if (output)
            output(e->message, outputArg, position);
    }
    KxMidiEventList::DeleteChain(due);
}
