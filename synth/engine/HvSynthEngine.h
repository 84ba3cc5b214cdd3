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

#include "synth/engine/HvSynthUtil.h"

class VosContext;
class VosMomDls;
class DlsInstrument;
class HvSynthInstrument;
class HvSynthDlsNotePool;
class VosMomRSoftDls1Mixer;
class VosFastMem;
struct VosMomEvent;
struct HvSynthTickShared;

// Engine flags of the configuration.
enum : int32_t
{
    kHvEngineArticulationFilter = 1,
    kHvEngineNoSmoothing = 2,
    kHvEngineNoControllerFilter = 4,
    kHvEngineReverb = 8,
    kHvEngineChorus = 16,
};

// What the engine reads of its configuration (filled by the module's open).
struct HvSynthEngineConfig
{
    int32_t size = sizeof(HvSynthEngineConfig);
    int32_t mode = 1;  // 1 queued, 2 pulled
    int32_t sampleRate = 44100;
    int32_t channels = 2;
    int32_t framesPerBlock = 1024;
    int32_t polyphony = 64;
    int32_t reducedBankMode = 0;
    int32_t spMidi = 0;
    VosMomDls* bank = nullptr;
    int32_t flags = 0;
    VosContext* context = nullptr;
};

// The module side the engine's render asks for timed events.
class IHvSynthEventSource
{
public:
    virtual ~IHvSynthEventSource() = default;
    // Detaches the events due at or before time (-1: all), in time order.
    virtual VosMomEvent* FetchEvents(int32_t time) = 0;
    // Gives a fetched list back (freed).
    virtual void ReturnEvents(VosMomEvent* events) = 0;
    // Milliseconds rendered since the start.
    virtual int32_t GetPlayTime() = 0;
};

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

    // Copies the configuration, allocates every buffer, makes the buses, the
    // note pool and 16 lines. 0, -999 (no record or bank), -998 (memory).
    int32_t Init(IHvSynthBankAssignments* owner, const HvSynthEngineConfig* config);
    // Renders exactly frames-per-block frames of interleaved 8.24 audio.
    // blockEvents (pulled mode) are dispatched by time; add = 1 mixes into
    // what the output holds. Takes the sound lock; allocates nothing.
    void Render(IHvSynthEventSource* source, int32_t* output, VosMomEvent* blockEvents, int32_t add);
    void Reset();
    int32_t SetChannelCount(int32_t count);
    void SetMasterVolume(int32_t value);
    void SetSmoothing(bool on) { m_smoothingOn = on ? 1 : 0; }
    void SetPolyphony(int32_t voices);
    void SetLineMute(int32_t line, bool on);
    void DisableLineSends(int32_t line);
    void DisableLinePan(int32_t line);
    int32_t CountPoolVoices(int32_t selector) const;
    void DropBank(VosMomDls* bank);
    // Long (meta or SysEx) messages; unrecognised ones are ignored.
    void HandleConfigMessage(const uint8_t* data, int32_t length);
    // Mutes the lines whose MIP cumulative count exceeds the polyphony.
    void ApplyMipPriorities();
    void SetSpMidi(bool on) { m_spMidiOn = on ? 1 : 0; }
    // One short message to its line, as the render dispatches it.
    void DispatchShort(uint32_t packed);
    void RefreshPrograms();
    void RefreshProgramsQuiet();
    void Lock();
    void Unlock();

    int32_t GetLineCount() const { return m_lineCount; }
    HvSynthInstrument* GetLine(int32_t line) const
    {
        return line >= 0 && line < m_lineCount ? m_lines[line] : nullptr;
    }
    HvSynthDlsNotePool* GetNotePool() const { return m_pool; }
    int32_t GetMasterGain() const { return m_masterGain; }
    int32_t GetLeftover() const { return m_leftover; }
    int32_t GetCurrentTime() const { return m_currentTime; }
    int32_t GetFramesPerBlock() const { return m_framesPerBlock; }
    int32_t GetChannels() const { return m_channels; }
    bool IsReverbOn() const { return m_reverbOn != 0; }
    bool IsChorusOn() const { return m_chorusOn != 0; }
    bool IsSmoothingOn() const { return m_smoothingOn != 0; }
    bool IsControllerFilterOn() const { return m_controllerFilterOn != 0; }
    bool IsArticulationFilterOn() const { return m_articulationFilterOn != 0; }
    int32_t GetChorusToReverb() const { return m_chorusToReverb; }

    // Stores the bank mode and re-resolves every line's program.
    void SetBankMode(int32_t mode);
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
    void ReleaseLines();
    void ReadMip(const uint8_t* data, int32_t length);
    void RenderPass(bool drums, int32_t* position, int32_t n, bool* chorusUsed);
    void AddBus(VosMomRSoftDls1Mixer* bus, int32_t* position, int32_t n);

    HvSynthEngineConfig m_settings;
    const int32_t* m_gainTable = nullptr;
    int32_t m_framesPerBlock = 0;
    uint8_t m_smoothingOn = 1;
    uint8_t m_articulationFilterOn = 0;
    uint8_t m_controllerFilterOn = 0;
    uint8_t m_chorusOn = 0;
    uint8_t m_reverbOn = 0;
    int32_t m_chorusToReverb = 0;
    HvSynthSmoothingState m_drySmoothing{};
    HvSynthSmoothingState m_reverbSmoothing{};
    HvSynthSmoothingState m_chorusSmoothing{};
    int32_t* m_accumulation = nullptr;
    int32_t m_leftover = 0;
    int32_t m_outputOffset = 0;
    int32_t m_currentTime = 0;
    int32_t m_msPerTick = 10;
    int32_t m_samplesPerTick = 0;
    int32_t m_channels = 0;
    int32_t m_maxPolyphony = 0;
    int32_t m_polyphony = 0;
    uint8_t m_spMidiOn = 0;
    int32_t m_masterGain = 0x1000000;
    int32_t m_lineCount = 0;
    HvSynthInstrument** m_lines = nullptr;
    HvSynthDlsNotePool* m_pool = nullptr;
    HvSynthTickShared* m_shared = nullptr;
    int32_t* m_monoScratch = nullptr;
    int32_t* m_stereoScratch = nullptr;
    VosMomRSoftDls1Mixer* m_reverbBus = nullptr;
    VosMomRSoftDls1Mixer* m_chorusBus = nullptr;
    VosFastMem* m_fastMem = nullptr;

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
