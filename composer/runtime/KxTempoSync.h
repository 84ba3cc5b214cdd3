#pragma once
// The application context's record of the playing composer's time and tempo, and the
// board of notes that playing documents publish so other documents can harmonise.
// Time and tempo are published by the composer node once per block; tempo-synced units
// read them. The board is written and read on the audio thread under the sound lock;
// Begin and Reset come from the user-interface thread and take that lock themselves.
#include <cstdint>
#include <vector>

#include "composer/runtime/VoiceComposedNote.h"

class IGemvaneDocumentLock;
class KxContext;

class KxTempoSync
{
public:
    // Registers itself in the context (one per context).
    explicit KxTempoSync(KxContext* context);
    // Unregisters; resets when active.
    ~KxTempoSync();

    KxTempoSync(const KxTempoSync&) = delete;
    KxTempoSync& operator=(const KxTempoSync&) = delete;

    // A period of playing starts (editor player or mixer); resets first when active.
    void Begin(bool locked);
    // Empties the board, clears active and locked.
    void Reset();
    // Stores time (ticks) and tempo (bpm) unless locked. Audio thread.
    void Publish(int64_t time, int32_t tempo);
    // The owner of a locked period (the mixer) stores its own clock. Audio thread.
    void PublishOwn(int64_t time, int32_t tempo)
    {
        m_time = time;
        m_tempo = tempo;
    }
    // Puts a copy of a sounding, pitched note starting before pieceLength on the board,
    // shifted by offset and cut to end at pieceLength (held-open notes stay open).
    // Audio thread, under the sound lock. False when the note is not published.
    bool PublishNote(const VoiceComposedNote& note, int64_t pieceLength, int64_t offset);
    // Drops notes from the front while they end at or before time. Takes the sound lock.
    void ExpireBefore(int64_t time);
    // The sound lock, supplied by the sound system (the same lock documents use).
    // Without one Begin and Reset lock nothing: single-threaded use only.
    void SetSoundLock(IGemvaneDocumentLock* lock) { m_soundLock = lock; }

    bool IsActive() const { return m_active; }
    bool IsLocked() const { return m_locked; }
    int64_t GetTime() const { return m_time; }
    int32_t GetTempo() const { return m_tempo; }
    KxContext* GetContext() const { return m_context; }
    // Board in end-time order (held-open notes at the back). Read under the sound lock.
    const std::vector<VoiceComposedNote>& GetBoard() const { return m_board; }

private:
    void ResetUnlocked();
    void LockSound();
    void UnlockSound();

    KxContext* m_context; // not owned
    IGemvaneDocumentLock* m_soundLock = nullptr; // not owned
    bool m_active = false;
    bool m_locked = false;
    int64_t m_time = 0;
    int32_t m_tempo = 60;
    // Room for kBoardNotesOnHand notes is taken at construction: publishing on
    // the audio thread allocates only past it.
    static constexpr size_t kBoardNotesOnHand = 4096;
    std::vector<VoiceComposedNote> m_board;
};
