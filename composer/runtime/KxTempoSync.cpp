/*
 * Holds a shared clock and a board of copied notes for one period of playing at a time. Begin
 * opens a period and Reset ends it, both emptying the board. In between, PublishNote places notes
 * by their end time, and ExpireBefore relies on that order to trim from the front. PublishNote
 * does not lock by itself, so its caller must hold the sound lock.
 */
#include "composer/runtime/KxTempoSync.h"

#include <new>

#include "base/KxContext.h"
#include "composer/document/Gemvane_File.h"

KxTempoSync::KxTempoSync(KxContext* context) : m_context(context)
{
    try
    {
        m_board.reserve(kBoardNotesOnHand);
    }
    catch (const std::bad_alloc&)
    {
        // The board then grows as notes come.
    }
    if (m_context)
        m_context->SetTempoSync(this);
}

KxTempoSync::~KxTempoSync()
{
    if (m_context && m_context->GetTempoSync() == this)
        m_context->SetTempoSync(nullptr);
    if (m_active)
        Reset();
}

void KxTempoSync::Begin(bool locked)
{
    LockSound();
    if (m_active)
        ResetUnlocked();
    m_active = true;
    m_locked = locked;
    UnlockSound();
}

void KxTempoSync::Reset()
{
    LockSound();
    ResetUnlocked();
    UnlockSound();
}

void KxTempoSync::ResetUnlocked()
{
    m_board.clear();
    m_active = false;
    m_locked = false;
}

void KxTempoSync::Publish(int64_t time, int32_t tempo)
{
    if (m_locked)
        return;
    m_time = time;
    m_tempo = tempo;
}

bool KxTempoSync::PublishNote(const VoiceComposedNote& note, int64_t pieceLength, int64_t offset)
{
    if (!note.sounding || !note.pitched)
        return false;
    if (note.time >= pieceLength)
        return false;
    VoiceComposedNote copy(note);
    copy.time = offset + note.time;
    const bool heldOpen = note.IsHeldOpen();
    // A note running past the piece is shortened. With pieceLength 1000 and offset 5000, a note at
    // 900 lasting 300 is stored at 5900 lasting 100, ending at 6000.
    if (!heldOpen && note.time + note.duration > pieceLength)
        copy.duration = pieceLength - note.time;
    if (!heldOpen) {
        const int64_t end = copy.End();
        for (auto it = m_board.begin(); it != m_board.end(); ++it) {
            if (it->End() >= end) {
                m_board.insert(it, copy);
                return true;
            }
        }
        m_board.push_back(copy);
        return true;
    }
    // A new held-open note closes the open ones that began earlier: one at 100 gets duration 240
    // when the next starts at 340. Notes with the same start stay open together, as in a chord.
    for (VoiceComposedNote& other : m_board)
        if (other.IsHeldOpen() && other.time < copy.time)
            other.duration = copy.time - other.time;
    m_board.push_back(copy);
    return true;
}

void KxTempoSync::ExpireBefore(int64_t time)
{
    LockSound(); // re-entrant: fine on the audio thread, needed from any other
    auto kept = m_board.begin();
    while (kept != m_board.end() && kept->End() <= time)
        ++kept;
    m_board.erase(m_board.begin(), kept);
    UnlockSound();
}

void KxTempoSync::LockSound()
{
    if (m_soundLock)
        m_soundLock->Lock();
}

void KxTempoSync::UnlockSound()
{
    if (m_soundLock)
        m_soundLock->Unlock();
}
