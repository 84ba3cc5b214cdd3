#pragma once
// Runtime object of one Voice instance: note slots, history, input queue and the values
// of its parameters. Split across files:
//   Voice.cpp         construction, destruction, small queries, link upkeep (runtime)
//   VoiceCompose.cpp  Voice::compose                                        (compose)
//   VoicePitch.cpp    pitch choice and scale functions                      (compose)
//   VoiceSetters.cpp  parameter setters, MIDI output, controller steps      (compose)
// The compose side may add members and methods it needs; the runtime relies on the
// ones marked (runtime) and on the signatures the Composer calls: compose,
// updateControllers, allNotesOff, ResolveLeader, ResolveRepeatVoice, ReleaseOwnedParts.
// Every method runs on the composer's thread under the document lock unless noted.
#include <cstdint>
#include <string>
#include <vector>

#include "base/KxElementList.h"
#include "composer/core/ZnMeter.h"
#include "composer/runtime/NoteEventFeedback.h"
#include "composer/runtime/ZnRuntimeClass.h"

class BaseRule;
class Composer;
class FJRule;
class HRule;
class KxMidiEventList;
class MicroController;
class NPattern;
class RRule;
class SRule;
class VoiceComposedNote;
class kx_midi_event;

enum ZnVoiceType : int32_t {
    kZnVoiceRhythmic = 0,
    kZnVoiceFixedPattern = 1,
    kZnVoiceAmbient = 2,
    kZnVoiceFollows = 3,
    kZnVoiceRepeatBar = 4,
    kZnVoiceListening = 5,
};

constexpr int kZnVoiceSlots = 64;
constexpr int kZnMaxChordDepth = 64; // chord depth values from documents are clamped to this

// State of one note slot (0 is the voice's own line, 1..63 chord notes).
class VoiceComposeState
{
public:
    virtual ~VoiceComposeState() = default;
    void Reset(int64_t startPulses, int64_t startTicks);

    int32_t phraseState = -1;      // -1 not started, 0 in a phrase, 1 in a gap
    int32_t phraseLengthWanted = 0;
    int32_t phraseNotes = 0;
    int32_t gapLengthWanted = 0;
    int32_t gapRests = 0;
    int32_t lastPitch = -256;      // -256 none; rests keep the negated previous pitch
    int64_t noteTime = 0;          // pulses
    int64_t noteOnTime = 0;        // pulses, with the micro note delay
    int64_t nextNoteTime = 0;      // ticks
    int64_t positionInBar = 0;     // ticks
    int64_t bar = 0;               // bar of the last new-bar handling
    int64_t ticksSinceBarStart = 0;
    int32_t lastVelocity = 64;
    int64_t lastBarComposed = -1;
};

class Voice : public ZnRuntimeClass
{
public:
    // --- Voice.cpp (runtime) ---
    Voice(Composer* composer, Gemvane_File_ObjectInstance* instance);
    // Queues its id as muted, ends sounding slots, releases its channel, leaves the
    // composer's voice list and the links of other voices, frees patterns and lists.
    ~Voice() override;
    int GetRuntimeKind() const override { return 2; }

    // Largest note time (pulses) over the slots, at least the composer's start.
    int64_t GetLastNoteTime() const;
    // Largest note time or note-on time (pulses) over the slots, at least the composer's
    // start: a note-off after it never comes before, nor at, a strike of the voice.
    int64_t GetLastStrikeTime() const;
    // The voice meter when set, else the piece meter.
    const ZnMeter& GetMeter() const;
    // Held-open notes of the list that start before the note are ended at its start;
    // then the note is appended (the list takes it).
    static void InsertComposedNote(TKxElementList<VoiceComposedNote>& list, VoiceComposedNote* note);
    // Drops every link to a voice that is going away (followers, leader, repeat voice).
    void ForgetVoice(Voice* gone);
    // Deletes history notes whose bar is before the given bar.
    void ExpireComposedNotesBefore(int64_t bar);
    // Appends a composed note to the history and, when it counts for harmony, to the
    // harmony index.
    void AddComposedNote(VoiceComposedNote* note);
    // The history notes that count for harmony (sounding, pitched) overlapping
    // [t, t + duration), in the order they were composed. Costs the notes near t,
    // not the whole history.
    void CollectHarmonyNotes(int64_t t, int64_t duration, std::vector<VoiceComposedNote*>& out) const;
    // Resets the time stamps of all slots for a rewind.
    void ResetSlotTimes(int64_t pulses, int64_t ticks);
    // Piece length in ticks of the composer (at least 1).
    Composer* GetComposer() const { return m_composer; }
    int32_t GetVoiceId() const { return m_voiceId; }
    int32_t GetChannel() const { return m_channel; }
    int32_t GetProgram() const { return m_program; }
    bool AllowsChannelSharing() const { return m_channelSharing; }
    int32_t GetVoiceType() const { return m_voiceType; }

    // --- VoiceCompose.cpp (compose) ---
    // Composes notes in the window [from, to) (pulses); returns the last note composed
    // (owned by the history) or null.
    VoiceComposedNote* compose(int64_t from, int64_t to, KxMidiEventList* events, int slot,
                               VoiceComposedNote* inputNote, bool listeningInput, bool chordCall,
                               bool durationFromNote);

    // --- VoicePitch.cpp (compose) ---
    int GetRoot() const;
    // Chooses the pitch for a note at t (ticks) lasting duration; sets *sounding false
    // when the note becomes a rest. A fixed pitch is only checked against strict scale
    // (not in a host-listening call) and returned as it is.
    int ChoosePitch(int64_t t, int64_t duration, int slot, int root, int pitch, bool pitchFixed,
                    bool hostListening, bool* sounding);
    void AccumulateHarmony(int pitch, int root, int32_t harmonyFlags[12], int32_t candidateWeights[12]);
    int FitToRange(int pitch) const;
    int ScaleDegreeToPitch(int root, int degree) const;
    int ScaleDegreeOf(int root, int pitch) const;
    // Follow strategies from a lead pitch (one or two engine draws), fitted to the range.
    int IntervalWithinScale(int leadPitch, int shift, int shiftRange, int root);
    int SemitoneShift(int leadPitch, int shift, int shiftRange);

    // --- VoiceSetters.cpp (compose) ---
    void allNotesOff(bool single);
    // Both send into events when given, else through the playing file's output list.
    // Nothing without a channel.
    void SendPitchBend(int64_t time, int value, KxMidiEventList* events = nullptr);
    void SendBendRange(int64_t time, int msb, int lsb, int value, int fine, KxMidiEventList* events = nullptr);
    void updateControllers(int64_t stepPulses, int64_t stepTicks, int32_t percent, KxMidiEventList* events);
    void UpdateMicroNoteDelay();
    void UpdateArticulation();
    // Resolve the pending "Follow Named Voice" / "Repeat Specific Voice" names.
    void ResolveLeader();
    void ResolveRepeatVoice();
    // Deletes the patterns and micro controllers (called by the destructor).
    void ReleaseOwnedParts();

    // ---------------- data (shared by the files above) ----------------
    // Identity and output
    Composer* m_composer;        // not owned
    int32_t m_voiceType = kZnVoiceRhythmic;
    int32_t m_voiceId;
    int32_t m_channel = -1;      // 0..15, -1 none
    bool m_autoChannel = true;   // "MIDI Channel" was 0
    bool m_channelSharing = false;
    int32_t m_program = -1;      // drum patch: the drum note
    int32_t m_bank = 0;
    bool m_hasBank = false;
    int32_t m_bank2 = 0;
    bool m_hasBank2 = false;
    bool m_drumPatch = true;     // until a patch is parsed
    bool m_usePatch = false;
    bool m_mute = false;

    // Pitch and rules
    int32_t m_pitch = 0;
    int32_t m_pitchRange = 0;
    int32_t m_voiceRoot = -1;    // -1: the piece root
    FJRule* m_nextNoteRule = nullptr;
    HRule* m_harmonyRule = nullptr;
    RRule* m_rhythmRule = nullptr;
    SRule* m_scaleRule = nullptr;
    bool m_harmonize = false;

    // Phrases
    int32_t m_phraseLength = 0;
    int32_t m_phraseLengthRange = 0;
    int32_t m_phraseGaps = 0;
    int32_t m_phraseGapsRange = 0;
    int32_t m_noteRestPercent = 0;

    // Ambient
    int32_t m_ambientUnits = 0;  // 0 ms, 1 ticks, 2 whole seconds
    int32_t m_ambientGapMin = 0;
    int32_t m_ambientGapRange = 0;
    int32_t m_ambientDuration = 0;
    int32_t m_ambientDurationRange = 0;

    // Following
    Voice* m_leader = nullptr;   // not owned
    std::string m_pendingLeaderName;
    TKxElementList<Voice> m_followers; // not owning
    int32_t m_followShift = 0;
    int32_t m_followShiftRange = 0;
    int32_t m_followDelayUnit = 0; // 0 ms, 1 ticks, 2 whole seconds
    int32_t m_followDelay = 0;
    int32_t m_followStrategy = 0;  // 0 chordal, 1 interval in scale, 2 semitone shift
    int32_t m_followPercent = 0;
    int32_t m_followDelayRange = 0;

    // Chords
    int32_t m_chordDepth = 1;
    int32_t m_chordPitchOffset = 0;
    int32_t m_chordDelay = 0;
    int32_t m_chordDepthPercent = 0;
    int32_t m_chordDelayUnit = 0;  // 0 ms, 1 ticks, 3 quantized ticks, 2 whole seconds
    int32_t m_chordVelocityFactor = 0;
    int32_t m_chordDelayRange = 0;
    int32_t m_chordDepthRange = 0;
    int32_t m_chordStrategy = 0;
    int32_t m_chordShift = 0;
    int32_t m_chordShiftRange = 0;
    int32_t m_chordDepthNow = 0;
    int32_t m_highestChordSlot = -1;

    // Repeating
    int32_t m_repeatPercent = 0;
    int32_t m_repeatHistory = 0;
    int32_t m_repeatHistoryRange = 0;
    int32_t m_repeatFor = 0;
    int32_t m_repeatForRange = 0;
    Voice* m_repeatVoice = nullptr; // null: itself
    std::string m_pendingRepeatName;
    bool m_repeating = false;
    int32_t m_barsToRepeat = 0;
    int32_t m_barsRepeated = 0;
    int32_t m_barsBack = 0;

    // Patterns (owned; freed by ReleaseOwnedParts)
    NPattern* m_pattern = nullptr;
    NPattern* m_pendingPattern = nullptr;
    // The pattern the last take-up replaced: freed by the next edit after the lock,
    // not on the audio thread where the voice takes the new one up.
    NPattern* m_retiredPattern = nullptr;
    int32_t m_patternsUsePercent = 0;
    int32_t m_mutationFactor = 0;
    int32_t m_mutateBars = 0;
    int32_t m_mutateBarsRange = 0;
    bool m_mutateRhythm = false;
    bool m_patternOn = true;
    int32_t m_mutationCountdown = 0;

    // Meter (cleared: use the piece meter)
    ZnMeter m_meter;

    // Envelopes: 101 points in 16.16, owned by the value instances
    const int32_t* m_velocityEnvelope = nullptr;
    const int32_t* m_velocityRangeEnvelope = nullptr;
    const int32_t* m_velocityChangeEnvelope = nullptr;
    const int32_t* m_velocityChangeRangeEnvelope = nullptr;
    const int32_t* m_volumeEnvelope = nullptr;
    const int32_t* m_panEnvelope = nullptr;

    // Controllers and output settings
    int32_t m_reverb = -1;
    int32_t m_chorus = -1;
    int32_t m_harmonicContent = -1;
    int32_t m_portamento = -1;
    int32_t m_damper = -1;
    bool m_damperRelease = false;
    int64_t m_lastDamperBar = -1;
    bool m_userEnvelope1Enabled = false;
    int32_t m_userEnvelope1Cc = 7;
    bool m_userEnvelope2Enabled = false;
    int32_t m_userEnvelope2Cc = 10;
    int32_t m_lastVolumeSent = -1;
    int32_t m_lastPanSent = -1;
    bool m_ccInsteadOfNotes = false;
    int32_t m_ccNoteOnValue = 0;
    bool m_ccForNoteOnVelocity = false;
    int32_t m_ccNoteOnVelocity = 0;
    bool m_ccForNoteOff = false;
    int32_t m_ccNoteOffValue = 0;
    int32_t m_pitchBendOffset = 0;
    int32_t m_pitchBendSensitivity = 0;
    int32_t m_lastBendSent = 0;
    // Micro pitch
    int32_t m_microPitchChange = 0;
    int32_t m_microPitchRange = 0;
    int32_t m_microPitchUpdate = 0;
    int32_t m_microPitchUpdateRange = 0;
    int32_t m_microPitchOffset = 0;
    int64_t m_microPitchNextUpdate = 0; // ticks
    // Micro volume
    int32_t m_microVolumeChange = 0;
    int32_t m_microVolumeRange = 0;
    int32_t m_microVolumeUpdate = 0;
    int32_t m_microVolumeUpdateRange = 0;
    int32_t m_microVolumeOffset = 0;
    int64_t m_microVolumeNextUpdate = 0; // ticks
    // Micro note delay
    int32_t m_microNoteDelayChange = 0;
    int32_t m_microNoteDelayOffset = 0;
    int32_t m_microNoteDelayRange = 0;
    int32_t m_microNoteDelayMs = 0;
    int64_t m_microNoteDelayPulses = 0;
    // Articulation
    int32_t m_articulation = -1;  // -1 none yet
    int32_t m_articulationMinimum = 100;
    int32_t m_articulationRange = 0;
    int32_t m_articulationChange = 0;
    int32_t m_articulationChangeRange = 0;
    // User controllers 1 and 2 (owned; freed by ReleaseOwnedParts)
    MicroController* m_userControllers[2] = {nullptr, nullptr};

    // Note slots
    VoiceComposeState m_slots[kZnVoiceSlots];

    // Feedback: current (filled while a note is chosen) and previous
    NoteEventFeedback m_feedback;
    NoteEventFeedback m_previousFeedback;

    // History and input (owning, time order)
    TKxElementList<VoiceComposedNote> m_composedNotes;
    // Harmony index of the history (not owning): short notes by start time, long
    // ones apart (few: they cannot crowd a span), and the order each was composed in.
    std::vector<VoiceComposedNote*> m_shortHarmonyNotes;
    std::vector<VoiceComposedNote*> m_longHarmonyNotes;
    std::vector<VoiceComposedNote*> m_harmonyMatches;  // scratch of one pitch choice
    int64_t m_composedCount = 0;
    TKxElementList<VoiceComposedNote> m_expiryScratch;  // empty between expiries
    // No history note is of an earlier bar: an expiry with nothing to expire costs no
    // walk of the history (expiries run after every tick).
    int64_t m_oldestComposedBar = INT64_MAX;
    TKxElementList<VoiceComposedNote> m_inputNotes;
    int32_t m_heldInputPitch = -1;

    // composition state
    // Pitch classes above the root sounding with the note being chosen (cleared per note).
    int32_t m_harmonyFlags[12] = {};
};
