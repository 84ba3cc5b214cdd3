#include "composer/runtime/Voice.h"

#include "base/KxMidiEventList.h"
#include "composer/core/ZnGlobals.h"
#include "composer/core/ZnTime.h"
#include "composer/runtime/Composer.h"
#include "composer/runtime/PlayingFile.h"
#include "composer/runtime/VoiceComposedNote.h"

void VoiceComposeState::Reset(int64_t startPulses, int64_t startTicks)
{
    phraseState = -1;
    phraseLengthWanted = phraseNotes = gapLengthWanted = gapRests = 0;
    lastPitch = -256;
    noteTime = noteOnTime = startPulses;
    nextNoteTime = startTicks;
    positionInBar = 0;
    bar = 0;
    ticksSinceBarStart = 0;
    lastVelocity = 64;
    lastBarComposed = -1;
}

Voice::Voice(Composer* composer, Gemvane_File_ObjectInstance* instance)
    : ZnRuntimeClass(instance, composer ? composer->GetPlayingFile() : nullptr), m_composer(composer),
      m_voiceId(ZnNextEventId())
{
    m_followers.SetOwnsElements(false);
    const int64_t start = composer ? composer->GetStart() : 0;
    const int64_t startTicks = composer ? composer->GetStartTicks() : 0;
    for (VoiceComposeState& slot : m_slots)
        slot.Reset(start, startTicks);
}

Voice::~Voice()
{
    // The stop script runs while the voice is whole.
    CloseScripting();
    if (m_composer) {
        m_composer->QueueMutedVoice(m_voiceId);
        PlayingFile* playing = m_composer->GetPlayingFile();
        if (playing && MidiChannelPool::IsChannel(m_channel)) {
            for (const VoiceComposeState& slot : m_slots)
                if (slot.lastPitch >= 0) // after the note-on, which a micro delay moves past the note time
                    playing->EmitNoteOff((slot.noteOnTime > slot.noteTime ? slot.noteOnTime : slot.noteTime) + 1,
                                         0x80 | m_channel, slot.lastPitch & 0x7F, 127);
        }
        m_composer->ReleaseChannel(this, m_channel);
        m_composer->GetVoices().Remove(this);
        // No voice may keep a link to this one.
        m_composer->ForgetVoice(this);
    }
    if (m_leader)
        m_leader->m_followers.Remove(this);
    TKxElementListIterator<Voice> it(m_followers);
    while (Voice* follower = it.Next())
        if (follower->m_leader == this)
            follower->m_leader = nullptr;
    ReleaseOwnedParts();
}

int64_t Voice::GetLastNoteTime() const
{
    int64_t latest = m_composer ? m_composer->GetStart() : 0;
    for (const VoiceComposeState& slot : m_slots)
        if (slot.noteTime > latest)
            latest = slot.noteTime;
    return latest;
}

int64_t Voice::GetLastStrikeTime() const
{
    int64_t latest = GetLastNoteTime();
    for (const VoiceComposeState& slot : m_slots)
        if (slot.noteOnTime > latest)
            latest = slot.noteOnTime;
    return latest;
}

const ZnMeter& Voice::GetMeter() const
{
    if (m_meter.IsSet() || !m_composer)
        return m_meter;
    return m_composer->GetPieceMeter();
}

void Voice::InsertComposedNote(TKxElementList<VoiceComposedNote>& list, VoiceComposedNote* note)
{
    if (!note)
        return;
    if (note->IsHeldOpen()) {
        list.Lock();
        TKxElementListIterator<VoiceComposedNote> it(list);
        while (VoiceComposedNote* other = it.Next())
            if (other->IsHeldOpen() && other->time < note->time)
                other->duration = note->time - other->time;
        list.Unlock();
    }
    if (list.Insert(note) != 0 && list.OwnsElements())
        delete note;
}

void Voice::ForgetVoice(Voice* gone)
{
    if (!gone || gone == this)
        return;
    m_followers.Remove(gone);
    if (m_leader == gone)
        m_leader = nullptr;
    if (m_repeatVoice == gone) {
        m_repeatVoice = nullptr;
        m_repeating = false;
    }
}

void Voice::ExpireComposedNotesBefore(int64_t bar)
{
    // Expired notes usually lead the list (time order), so each restart is short.
    for (;;) {
        VoiceComposedNote* expired = nullptr;
        TKxElementListIterator<VoiceComposedNote> it(m_composedNotes);
        while (VoiceComposedNote* note = it.Next())
            if (note->bar < bar) {
                expired = note;
                break;
            }
        if (!expired)
            return;
        m_composedNotes.Remove(expired);
        delete expired;
    }
}

void Voice::ResetSlotTimes(int64_t pulses, int64_t ticks)
{
    for (VoiceComposeState& slot : m_slots) {
        slot.noteTime = pulses;
        slot.noteOnTime = pulses;
        slot.nextNoteTime = ticks;
    }
}
