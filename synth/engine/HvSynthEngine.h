#pragma once
// The DLS software synthesizer engine. This file holds what patch and note
// resolution need (HvSynthEngine_Resolve.cpp): the bank the engine plays, its
// bank modes, key offset and voice transpose, and the module that may hold
// registered bank assignments. The render path, channels, note pool and send
// buses join this class with the engine's set-up.
//
// Threads: ResolveProgram and PrepareNote run on the audio thread inside the
// render (program changes, note-ons) or under the sound lock; they allocate
// nothing and take no lock of their own. The setters run under the sound lock.
#include <cstdint>

#include "synth/fx/VosFxUnit.h"

class VosContext;
class VosMomDls;
class DlsInstrument;

// Patch search record of the owner module's assignment lookup: the patch,
// then the bank module found (written on success).
struct VosPatchSearchRecord
{
    uint8_t program;
    uint8_t bankMsb;
    uint8_t bankLsb;
    uint8_t drum;
    VosMomDls* bank;
};

// What the engine asks of the soft-synth module that owns it: an instrument
// among the banks registered with the module (VosMomRSoft::FindInstrument).
class IHvSynthBankAssignments
{
public:
    virtual ~IHvSynthBankAssignments() = default;
    // The instrument for the search's patch, its bank written into the
    // record; null when no assignment applies. Audio thread, under the lock.
    virtual const DlsInstrument* FindInstrument(VosPatchSearchRecord* search) = 0;
};

// Fields of DlsSampleDataLookupControllers (a channel's modulation state).
enum HvSynthModulationIndex : int32_t
{
    kHvModVibratoDepth = 0,       // semitones, 12.20
    kHvModVibratoWheelDepth,      // semitones, 12.20
    kHvModVibratoFrequency,       // thousandths of a hertz
    kHvModVibratoIncrement,       // phase per tick, 20 bits a cycle
    kHvModVibratoPhase,
    kHvModLfoDepth,
    kHvModLfoWheelDepth,
    kHvModLfoFrequency,
    kHvModLfoIncrement,
    kHvModLfoPhase,
};

// Bank modes of SetBankMode.
enum : int32_t
{
    kHvBankModeHideAssignments = 7,  // registered assignments only with force
    kHvBankModeGeneralMidiOnly = 8,  // banks other than 0/0 (after folding) play nothing
};

class HvSynthEngine
{
public:
    // Every member cleared; keeps the context.
    explicit HvSynthEngine(VosContext* context);
    virtual ~HvSynthEngine();
    HvSynthEngine(const HvSynthEngine&) = delete;
    HvSynthEngine& operator=(const HvSynthEngine&) = delete;

    // Resolves a patch into the lookup's instrument and bank: registered
    // assignments of the owner first (unless bank mode 7 without force),
    // General MIDI 2 bank folding, bank mode 8, the reduced bank, then the
    // engine's bank with fallback. True when an instrument was found (and for
    // a folded General MIDI 2 bank that bank mode 8 refuses).
    bool ResolveProgram(const DlsPatchId& patch, int32_t force, DlsSampleDataLookup* lookup);
    // Turns a key and velocity on the lookup's instrument into the note
    // records a tone generator plays, and the channel's modulation state.
    // 0 when a region was found; -1 for a drum key the reduced bank lacks;
    // -999 without bank or instrument or when no region covers the note.
    int32_t PrepareNote(DlsSampleDataLookup* lookup, int32_t key, int32_t velocity, int32_t glideFromKey,
                        DlsNoteData* noteData, DlsNoteArticulationInfo* articulation, VOS_FXSYNTH_NOTEINFO* note,
                        DlsSampleDataLookupControllers* modulation);

    // Stores the bank mode (channels re-resolve their programs once they exist).
    void SetBankMode(int32_t mode) { m_bankMode = mode; }
    void SetKeyOffset(int32_t offset) { m_keyOffset = offset; }
    void SetVoiceTranspose(int32_t semitones) { m_voiceTranspose = semitones; }

    // Set-up values the engine's Init takes from its configuration record.
    void SetDlsBank(VosMomDls* bank) { m_dlsBank = bank; }
    void SetReducedBankMode(int32_t mode) { m_reducedBankMode = mode; }
    void SetBankAssignments(IHvSynthBankAssignments* owner) { m_owner = owner; }
    // Sample rate; frames per tick = rate / 100.
    void SetSampleRate(int32_t rate);

    int32_t GetBankMode() const { return m_bankMode; }
    int32_t GetReducedBankMode() const { return m_reducedBankMode; }
    int32_t GetKeyOffset() const { return m_keyOffset; }
    int32_t GetVoiceTranspose() const { return m_voiceTranspose; }
    int32_t GetSampleRate() const { return m_sampleRate; }
    int32_t GetFramesPerTick() const { return m_framesPerTick; }
    VosMomDls* GetDlsBank() const { return m_dlsBank; }
    VosContext* GetContext() const { return m_context; }

    // The reduced General MIDI bank: the program played for a program
    // (-1: not playable), and the drum key played for a key (-1: silent).
    static int32_t ReducedProgram(int32_t program);
    static int32_t ReducedDrumKey(int32_t key);

protected:
    int32_t m_sampleRate = 0;
    int32_t m_controlRate = 100;
    int32_t m_framesPerTick = 0;
    int32_t m_reducedBankMode = 0;
    IHvSynthBankAssignments* m_owner = nullptr;
    VosMomDls* m_dlsBank = nullptr;
    int32_t m_voiceTranspose = 0;
    int32_t m_bankMode = 0;
    int32_t m_keyOffset = 0;
    VosContext* m_context = nullptr;
};
