#pragma once
// The generation engine of one playing document: runtime objects, piece timing, the
// channel pool, the MIDI input and output note tables and the muted-voice queue.
// Built and owned by the PlayingFile; ticked once per audio block under the document
// lock (audio thread).
#include <cstdint>
#include <deque>

#include "base/KxElementList.h"
#include "base/KxHeldNoteTable.h"
#include "composer/runtime/MidiChannelPool.h"

class BaseRule;
class Gemvane_File;
class Gemvane_File_ObjectInstance;
class KxMidiEventList;
class Piece;
class PlayingFile;
class Voice;
class ZnRuntimeClass;
struct ZnMeter;

class Composer
{
public:
    // Builds every runtime object of the document, resolves voice links by name and
    // computes the timing. start is in pulses.
    Composer(PlayingFile* playingFile, int64_t start);
    // All notes off (no resets), then deletes every runtime object.
    virtual ~Composer();

    Composer(const Composer&) = delete;
    Composer& operator=(const Composer&) = delete;

    // Controller steps, bars and bar triggers, then the voices compose over [from, to).
    void Tick(int64_t from, int64_t to, KxMidiEventList* events, bool listeningInput);
    // Chooses the piece and gap lengths (two engine draws) and derives the ends.
    void ComputeTiming();
    // Builds the runtime object of one instance and applies its parameters.
    void CreateRuntimeObject(Gemvane_File_ObjectInstance* instance);
    // Takes the instance's runtime object out of the lists; deletes it when asked.
    void DetachRuntimeObject(Gemvane_File_ObjectInstance* instance, bool deleteObject);
    // An instance is deleted while playing: detaches and deletes its runtime object; the
    // piece and voices that used a deleted rule re-apply their rule parameters, and no
    // voice keeps a link to a deleted voice.
    void RemoveRuntimeObject(Gemvane_File_ObjectInstance* instance);
    // Every voice's notes off (twice unless single), resets with sendResets, then
    // note-offs for everything in the output table.
    void AllNotesOff(bool sendResets, bool single);
    // Rule of a kind (2 next-note, 3 harmony, 4 rhythm, 5 scale) by name, ignoring case;
    // a random rule of the kind when no name matches; null when there is none.
    BaseRule* FindRule(const char* name, int kind);
    Voice* FindVoiceByName(const char* name);
    // Voice history trimming (after composing).
    void ExpireComposedNotes();

    int64_t GetPieceEndMs() const;
    int64_t GetElapsedMs() const;
    // "bar:beat:pulse" of the controller step time.
    void FormatPosition(char* out, int size) const;

    int AcquireChannel(Voice* voice, int channel, int program);
    // Releases; when the channel falls free, ends it with controllers 123 and 121 one
    // pulse after the voice's last note.
    void ReleaseChannel(Voice* voice, int channel);
    // The document lock (the sound lock), re-entrant.
    void Lock();
    void Unlock();

    // A muted voice's pending note-ons are cancelled at the next tick. Any thread.
    void QueueMutedVoice(int32_t voiceId);
    // The document's MIDI input and the sounding output (owner serialises access).
    KxHeldNoteTable& GetInputTable() { return m_inputTable; }
    KxHeldNoteTable& GetOutputTable() { return m_outputTable; }

    // Voice-deletion upkeep: every other voice drops links to it.
    void ForgetVoice(Voice* voice);
    // Rule-deletion upkeep: users of the rule re-apply their rule parameters.
    void ReapplyRuleLinks(BaseRule* rule);

    int32_t GetId() const { return m_id; }
    int32_t GetBarNumber() const { return m_barNumber; }
    int64_t GetStart() const { return m_start; }
    int64_t GetStartTicks() const { return m_startTicks; }
    void SetStartTicks(int64_t ticks) { m_startTicks = ticks; }
    int64_t GetControllerStepTime() const { return m_controllerStepTime; }
    void SetControllerStepTime(int64_t t) { m_controllerStepTime = t; }
    int32_t GetElapsedPercent() const { return m_elapsedPercent; } // 8.24
    int64_t GetPieceLengthTicks() const { return m_pieceLengthTicks; }
    int64_t GetPiecePlusGapTicks() const { return m_piecePlusGapTicks; }
    int64_t GetPieceEnd() const { return m_pieceEnd; } // pulses
    int64_t GetGapEnd() const { return m_gapEnd; }     // pulses
    bool IsBuilt() const { return m_built; }
    Piece* GetPiece() const { return m_piece; }
    PlayingFile* GetPlayingFile() const { return m_playingFile; }
    Gemvane_File* GetDocument() const { return m_document; }
    MidiChannelPool& GetChannelPool() { return m_pool; }
    TKxElementList<Voice>& GetVoices() { return m_voices; }
    TKxElementList<BaseRule>& GetRules(int kind);
    int64_t GetPulsesPerBeat() const;
    // Tempo in pulses per minute (at least 1).
    int64_t GetTempoPerMinute() const;
    // Piece meter (4:4 without a piece).
    const ZnMeter& GetPieceMeter() const;
    // Whether one more note may sound within the document's notes-per-second limit;
    // a refusal is counted.
    bool TakeNoteAllowance();
    // Notes that became rests because of that limit.
    int64_t GetDroppedNotes() const { return m_droppedNotes; }
    // A player that enters the piece further on leaves out the note-ons before
    // `pulse` and, with `ends`, the note-offs up to it: they are composed (the
    // piece goes on as it would) but not queued. INT64_MIN: every one is queued.
    void SetUnheardBefore(int64_t pulse, bool ends)
    {
        m_unheardBefore = pulse;
        m_unheardEnds = ends;
    }
    bool IsUnheardStrike(int64_t time) const { return time < m_unheardBefore; }
    bool IsUnheardEnd(int64_t time) const { return m_unheardEnds && time <= m_unheardBefore; }

private:
    void RunBarTriggers();
    void ComposeInputNotes(Voice* voice, int64_t from, KxMidiEventList* events, bool listeningInput);

    int32_t m_barNumber = 0;
    int32_t m_id;
    int64_t m_start;
    int64_t m_startTicks;
    int32_t m_elapsedPercent = 0;
    // Notes the document may still sound, in 1/(tempo per minute) notes: each window
    // of music earns its share of the notes-per-second limit, up to one second's worth.
    int64_t m_noteCredit = -1;
    int64_t m_droppedNotes = 0;
    int64_t m_unheardBefore = INT64_MIN;
    bool m_unheardEnds = false;
    TKxElementList<BaseRule> m_scaleRules;
    TKxElementList<BaseRule> m_harmonyRules;
    TKxElementList<BaseRule> m_rhythmRules;
    TKxElementList<BaseRule> m_nextNoteRules;
    TKxElementList<Voice> m_voices;
    bool m_built = false;
    std::deque<int32_t> m_mutedVoices; // guarded by the document lock
    MidiChannelPool m_pool;
    Piece* m_piece = nullptr;
    KxHeldNoteTable m_inputTable;
    KxHeldNoteTable m_outputTable;
    PlayingFile* m_playingFile;
    Gemvane_File* m_document;
    int64_t m_controllerStepTime;
    int64_t m_pieceLengthTicks = 1;
    int64_t m_piecePlusGapTicks = 1;
    int64_t m_pieceEnd = 0;
    int64_t m_gapEnd = 0;
};
