/*
 * Keeps one voice's lifetime, its history of composed notes and its links to other voices.
 * AddComposedNote hands a note to the owning history and also puts the sounding, pitched ones into
 * one of two vectors of borrowed pointers, which CollectHarmonyNotes searches instead of the
 * history. Expiry therefore has to drop pointers from those vectors before it deletes the notes
 * behind them. The destructor sends its note-offs while the voice still has its channel, then
 * takes the voice out of the composer's list and out of its leader's and followers' links.
 */
#include "composer/runtime/Voice.h"

#include <algorithm>

#include "base/KxMidiEventList.h"
#include "composer/core/ZnGlobals.h"
#include "composer/core/ZnTime.h"
#include "composer/runtime/Composer.h"
#include "composer/runtime/PlayingFile.h"
#include "composer/runtime/VoiceComposedNote.h"

// Both arguments must name the same moment: the output times are kept in pulses, the next start in
// ticks.
void VoiceComposeState::Reset(int64_t startPulses, int64_t startTicks)
{
    phraseState = -1;
    phraseLengthWanted = phraseNotes = gapLengthWanted = gapRests = 0;
    // Negative, so compose finds no earlier note to end, and distinct from the negated MIDI
    // pitches that rests leave here.
    lastPitch = -256;
    noteTime = noteOnTime = startPulses;
    nextNoteTime = startTicks;
    positionInBar = 0;
    bar = 0;
    ticksSinceBarStart = 0;
    lastVelocity = 64;
    // Differs from bar 0, so the first note there still runs compose's new-bar decisions.
    lastBarComposed = -1;
}

Voice::Voice(Composer* composer, Gemvane_File_ObjectInstance* instance)
    : ZnRuntimeClass(instance, composer ? composer->GetPlayingFile() : nullptr), m_composer(composer),
      m_voiceId(ZnNextEventId())
{
    // Both lists only borrow. The notes in the scratch list are deleted or handed back one by one
    // during an expiry, so an owning list would free them twice.
    m_followers.SetOwnsElements(false);
    m_expiryScratch.SetOwnsElements(false);
    // Room for the harmony index of a busy voice, so playing seldom allocates.
    m_shortHarmonyNotes.reserve(256);
    m_longHarmonyNotes.reserve(64);
    m_harmonyMatches.reserve(64);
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
            // Rests hold a negative lastPitch and are passed over. With noteTime 1000 and
            // noteOnTime 1006 the note-off goes to 1007.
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
    // A held-open note at 480 gets duration 120 when the next one starts at 600. One with the same
    // start time stays open, so held notes struck together don't cut each other.
    if (note->IsHeldOpen()) {
        list.Lock();
        TKxElementListIterator<VoiceComposedNote> it(list);
        while (VoiceComposedNote* other = it.Next())
            if (other->IsHeldOpen() && other->time < note->time)
                other->duration = note->time - other->time;
        list.Unlock();
    }
    // A non-zero result means the list did not take the note. It is freed here if the list was to
    // own it; otherwise it stays the caller's.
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
    // A null repeat voice means the voice itself, so a repeat left running would go on with this
    // voice's own bars.
    if (m_repeatVoice == gone) {
        m_repeatVoice = nullptr;
        m_repeating = false;
    }
}

void Voice::ExpireComposedNotesBefore(int64_t bar)
{
    const auto expired = [bar](const VoiceComposedNote* note) { return note->bar < bar; };
    // The vectors come first: they point at notes that the pass below deletes.
    m_shortHarmonyNotes.erase(std::remove_if(m_shortHarmonyNotes.begin(), m_shortHarmonyNotes.end(), expired),
                              m_shortHarmonyNotes.end());
    m_longHarmonyNotes.erase(std::remove_if(m_longHarmonyNotes.begin(), m_longHarmonyNotes.end(), expired),
                             m_longHarmonyNotes.end());
    if (m_oldestComposedBar >= bar)
        return;
    // One pass over the history, however many notes go: the kept notes move back
    // in order through a scratch list.
    m_oldestComposedBar = INT64_MAX;
    m_composedNotes.MoveAllTo(m_expiryScratch);
    TKxElementListIterator<VoiceComposedNote> moved(m_expiryScratch);
    while (VoiceComposedNote* note = moved.Next()) {
        if (expired(note) || m_composedNotes.Insert(note) != 0)
            delete note;
        else if (note->bar < m_oldestComposedBar)
            m_oldestComposedBar = note->bar;
    }
    // Forgets pointers only; by now each note has been deleted or is back in the history.
    m_expiryScratch.Clear();
}

void Voice::AddComposedNote(VoiceComposedNote* note)
{
    if (!note)
        return;
    // CollectHarmonyNotes sorts by this number, which puts notes from the two vectors back in
    // composing order.
    note->order = m_composedCount++;
    const bool counts = note->sounding && note->pitched;
    // A held-open note cut short here keeps its place in the vector it was put in; the search
    // tests the real overlap of each long note, so that does no harm.
    if (note->IsHeldOpen()) {
        TKxElementListIterator<VoiceComposedNote> it(m_composedNotes);
        while (VoiceComposedNote* other = it.Next())
            if (other->IsHeldOpen() && other->time < note->time)
                other->duration = note->time - other->time;
    }
    if (m_composedNotes.Insert(note) != 0) {
        delete note;
        return;
    }
    if (note->bar < m_oldestComposedBar)
        m_oldestComposedBar = note->bar;
    if (!counts)
        return;
    // Held-open and other long notes are kept apart; short ones by start time.
    if (note->duration > kZnHarmonyShortNoteTicks) {
        m_longHarmonyNotes.push_back(note);
        return;
    }
    // Searches from the end, where a new note usually belongs. The vector must stay sorted by time
    // for the binary search in CollectHarmonyNotes.
    auto at = m_shortHarmonyNotes.end();
    while (at != m_shortHarmonyNotes.begin() && (*(at - 1))->time > note->time)
        --at;
    m_shortHarmonyNotes.insert(at, note);
}

// Adds to out and sorts just what it added. For t 480 and duration 120, a note starting at 600
// does not overlap.
void Voice::CollectHarmonyNotes(int64_t t, int64_t duration, std::vector<VoiceComposedNote*>& out) const
{
    const auto overlaps = [&](const VoiceComposedNote* note) {
        return t < note->End() && note->time < t + duration;
    };
    const size_t first = out.size();
    // A short note starting at or before t - kZnHarmonyShortNoteTicks has ended by t.
    const int64_t earliest = t - kZnHarmonyShortNoteTicks;
    auto it = std::upper_bound(m_shortHarmonyNotes.begin(), m_shortHarmonyNotes.end(), earliest,
                               [](int64_t time, const VoiceComposedNote* note) { return time < note->time; });
    for (; it != m_shortHarmonyNotes.end() && (*it)->time < t + duration; ++it)
        if (overlaps(*it))
            out.push_back(*it);
    for (VoiceComposedNote* note : m_longHarmonyNotes)
        if (overlaps(note))
            out.push_back(note);
    std::sort(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(),
              [](const VoiceComposedNote* a, const VoiceComposedNote* b) { return a->order < b->order; });
}

// Moves the clocks alone: unlike Reset, it leaves phrase state, last pitch and bar position as
// they are.
void Voice::ResetSlotTimes(int64_t pulses, int64_t ticks)
{
    for (VoiceComposeState& slot : m_slots) {
        slot.noteTime = pulses;
        slot.noteOnTime = pulses;
        slot.nextNoteTime = ticks;
    }
}
