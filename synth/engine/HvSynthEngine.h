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
#include <atomic>
#include <cstdint>
#include <string>

#include "synth/fx/VosFxUnit.h"

#include "synth/engine/HvSynthUtil.h"

class VosContext;
class VosMomDls;
class DlsInstrument;
class HvSynthInstrument;
class HvSynthDlsNotePool;
class VosMomRSoftDls1Mixer;
class VosFastMem;
class VosFxM;
class VosFxMS;
class IMomMidiEventObserver;
struct VosMomEvent;
struct VosMomObserverRecord;
struct HvSynthTickShared;

// Engine flags of the configuration.
enum : int32_t
{
    kHvEngineArticulationFilter = 1,
    kHvEngineNoSmoothing = 2,
    kHvEngineNoControllerFilter = 4,
    kHvEngineReverb = 8,
    kHvEngineChorus = 16,
    // Each note's region sets its line's reverb and chorus sends (a fixed
    // part plus the part controllers 91 and 93 add); without it they are the
    // controllers' values alone.
    kHvEngineArticulationSends = 64,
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
    // Frames rendered since the start (the clock of the events' milliseconds).
    virtual int64_t GetPlayFrames() = 0;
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

// Kinds of SetLineUnit.
enum : int32_t
{
    kHvLineUnitBorrowed = 0,  // the caller keeps the unit; line -1 is the post unit's place
    kHvLineUnitInsert = 1,    // an effect network the engine owns; line -1 is the global network
};

// Bank modes of SetBankMode.
enum : int32_t
{
    kHvBankModeHideAssignments = 7,  // registered assignments only with force
    kHvBankModeGeneralMidiOnly = 8,  // banks other than 0/0 (after folding) play nothing
};

// What a network or voice-network set is estimated to cost once installed:
// the memory its units allocate and the processor time they take per second
// of audio.
struct HvNetworkCost
{
    int64_t bytes = 0;
    int64_t nanos = 0;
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
    // With sends, also the region's effect sends.
    int32_t PrepareNote(DlsSampleDataLookup* lookup, int32_t key, int32_t velocity, int32_t glideFromKey,
                        DlsNoteData* noteData, DlsNoteArticulationInfo* articulation, VOS_FXSYNTH_NOTEINFO* note,
                        DlsSampleDataLookupControllers* modulation, DlsNoteSends* sends = nullptr);

    // Copies the configuration, allocates every buffer, makes the buses, the
    // note pool and 16 lines. 0, -999 (no record or bank), -998 (memory).
    int32_t Init(IHvSynthBankAssignments* owner, const HvSynthEngineConfig* config);
    // Renders exactly frames-per-block frames of interleaved 8.24 audio.
    // blockEvents (pulled mode) are dispatched by time; add = 1 mixes into
    // what the output holds. blockContext (the render's VosFxBlockInfo) goes
    // to the global network and the post unit. Takes the sound lock;
    // allocates nothing.
    void Render(IHvSynthEventSource* source, int32_t* output, VosMomEvent* blockEvents, int32_t add,
                void* blockContext = nullptr);
    // Silences every line, clears controllers, buffers and unit state.
    // Takes the sound lock (any thread but one that holds a lock the render takes).
    void Reset();
    int32_t SetChannelCount(int32_t count);
    void SetMasterVolume(int32_t value);
    void SetSmoothing(bool on) { m_smoothingOn = on ? 1 : 0; }
    // Voices the pool may sound at once, at most the configured polyphony;
    // 0 (or less) means no note sounds.
    void SetPolyphony(int32_t voices);
    void SetLineMute(int32_t line, bool on);
    void DisableLineSends(int32_t line);
    void DisableLinePan(int32_t line);
    int32_t CountPoolVoices(int32_t selector) const;
    void DropBank(VosMomDls* bank);
    // Long (meta or SysEx) messages; unrecognised ones are ignored. Markers
    // are applied here, at their tick: parameter markers ("<fxm{i|s}{c|i|p}
    // v=.../>") allocate nothing; markers that build networks ("<effects",
    // "<fxms ") are built here (the render then allocates); one longer than
    // kHvSynthMaxMarkerBytes is refused and counted (GetDroppedMarkerCount,
    // HvSynthRefusedMarkerNotice). One caller at a time: the render, or a
    // caller holding the sound lock.
    void HandleConfigMessage(const uint8_t* data, int32_t length);
    // Mutes the lines whose MIP cumulative count exceeds the polyphony.
    void ApplyMipPriorities();
    void SetSpMidi(bool on) { m_spMidiOn = on ? 1 : 0; }
    // One short message to its line, as the render dispatches it.
    void DispatchShort(uint32_t packed);
    // Resolves every line's program again; a line whose instrument or bank
    // changed gets All Notes Off, then All Sound Off. Under the sound lock.
    void RefreshPrograms();
    // The same without silencing anything. Under the sound lock.
    void RefreshProgramsQuiet();
    void Lock();
    void Unlock();

    // Effect networks, voice-network sets and line units.
    //
    // Threads: call these from any thread but the audio thread, without the
    // sound lock (holding it is allowed, it is re-entrant, but then the audio
    // thread waits while networks are built). Networks are read, costed
    // against kHvSynthMaxNetworkBytes and given their block format first; the
    // sound lock is taken only to swap them in, and what they replace is
    // released after it. Marker texts met during a render are built by the
    // render, under the lock it holds.
    //
    // kind 1: an effect network the engine takes over (line -1: the global
    // network); the previous one is released; for a line outside -1..count-1
    // the new one is released. kind 0: the line's borrowed unit (the caller
    // keeps it alive until it is replaced or the engine goes); line -1 does
    // nothing. 0, or -999 (bad line or kind: an insert network is released),
    // -998 (no memory for its format), -997 (over the memory budget: released).
    int32_t SetLineUnit(int32_t line, VosFxP* unit, int32_t kind);
    // Replaces the line's voice-network set (null: the line plays the note
    // pool again); the engine takes the set over and releases the old one.
    // A line outside 0..count-1 releases the new set. Result as SetLineUnit.
    int32_t SetLineVoiceNetwork(int32_t line, VosFxMS* set);
    // The unit run on the whole output after the global network; not owned
    // (the caller keeps it alive until it is replaced). 0 or -998.
    int32_t SetPostUnit(VosFxP* unit);
    // SetParameter (id 131 audio-connection, 132 controller-connection, 133
    // unit parameter record) on the line's insert network (line -1: the
    // global network) or on its voice-network set. Under the sound lock. The
    // network's answer, or -999 when there is none or the id is not one of
    // those three.
    int32_t SetNetworkParameter(int32_t line, int32_t id, const void* record);
    int32_t SetVoiceNetworkParameter(int32_t line, int32_t id, const void* record);
    // SetUnitParametersText (unit index, text) under the sound lock: which 1
    // the line's insert network (line -1: the global network), which 0 the
    // line's borrowed unit (line -1: the post unit). The unit's answer, or
    // -999 when there is none.
    int32_t SetNetworkParameterText(int32_t line, int32_t unitIndex, const char* text, int32_t which);
    int32_t SetVoiceNetworkParameterText(int32_t line, int32_t unitIndex, const char* text);
    // "<effects [a="1"]> [<fxm>global</fxm>] <fxline line="n"><fxm>...</fxm></fxline>... </effects>":
    // the global network and line insert networks. Every search stays inside
    // the length. 0 or -999 (lines installed before an error stay).
    int32_t ReadEffectsText(const char* text, int32_t length);
    // "<fxms l="n" p="voices">...</fxms>": the line's voice-network set;
    // voices 0 (or no unit) removes it. 0 or -999 (nothing changes).
    int32_t ReadVoiceNetworkText(const char* text, int32_t length);
    // Network markers this engine refused for their size (longer than
    // kHvSynthMaxMarkerBytes): never built. Any thread.
    int64_t GetDroppedMarkerCount() const;
    // Observers of the events a render dispatches: the block observer gets the
    // block context's event list once per block, the event observer every
    // event as it is dispatched. Null (or a null observer) clears. Take the lock.
    void SetBlockObserver(const VosMomObserverRecord* record);
    void SetEventObserver(const VosMomObserverRecord* record);
    // A second per-event observer for the stream node that keeps the map of
    // what sounds (the event observer belongs to the editor's MIDI routing).
    void SetListenObserver(const VosMomObserverRecord* record);

    // Why the last network was refused for its memory ("" when none was).
    const char* GetNetworkError() const { return m_networkError; }
    // A marker text: network and voice-network texts and "<fxm" parameter
    // markers. Takes the lock to swap (re-entrant: callers may hold it).
    void ApplyMarkerText(const char* text, int32_t length);
    // The network a "<fxm" parameter marker names and its values (the last
    // one through ParseFxValue); null when the marker does not name one or
    // holds too few values. Under the sound lock.
    VosFxP* FindNetworkForMessage(const char* text, int32_t length, int32_t* values, int32_t count);

    VosFxP* GetLineUnit(int32_t line, int32_t kind) const;
    VosFxMS* GetLineVoiceNetwork(int32_t line) const;
    VosFxP* GetPostUnit() const { return m_postUnit; }

    int32_t GetLineCount() const { return m_lineCount; }
    HvSynthInstrument* GetLine(int32_t line) const
    {
        return line >= 0 && line < m_lineCount ? m_lines[line] : nullptr;
    }
    HvSynthDlsNotePool* GetNotePool() const { return m_pool; }
    int32_t GetMasterGain() const { return m_masterGain; }
    int32_t GetLeftover() const { return m_leftover; }
    // Drops what the last tick rendered past its block (its player jumped:
    // it was for the place left), so that the next block's ticks start at
    // its first frame. Takes the engine's lock.
    void DropLeftover();
    int32_t GetCurrentTime() const { return m_currentTime; }
    // While Render dispatches an event: the frame of the block at which its
    // sound starts (past the block's end by part of a tick at most). Audio thread.
    int32_t GetDispatchFrame() const { return m_channels > 0 ? m_outputOffset / m_channels : 0; }
    // The label of the tick starting at a frame: its start in whole ms,
    // rounded down, so an event at or before the tick's start is due in it.
    int32_t TickTime(int64_t frame) const;
    int32_t GetFramesPerBlock() const { return m_framesPerBlock; }
    int32_t GetChannels() const { return m_channels; }
    bool IsReverbOn() const { return m_reverbOn != 0; }
    bool IsChorusOn() const { return m_chorusOn != 0; }
    bool IsSmoothingOn() const { return m_smoothingOn != 0; }
    bool IsControllerFilterOn() const { return m_controllerFilterOn != 0; }
    bool IsArticulationFilterOn() const { return m_articulationFilterOn != 0; }
    bool AreArticulationSendsOn() const { return (m_settings.flags & kHvEngineArticulationSends) != 0; }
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
    void HandleMarker(const uint8_t* text, int32_t length);
    // A "<fxm{i|s}{c|i|p}" parameter marker on its network. Under the sound
    // lock; allocates nothing (audio thread).
    void ApplyParameterMarker(const char* text, int32_t length);
    void DispatchEvent(VosMomEvent* event);
    // Line unit arrays of count entries, keeping what lines below both counts
    // hold and releasing the networks of lines dropped. False: no memory.
    bool ResizeLineUnits(int32_t count);
    void ReleaseLineUnits();
    // Releases the networks and sets of the lines from `kept` on and frees the four line arrays; the caller
    // sets the array pointers again.
    void FreeLineArrays(int32_t kept);
    VosFxFormat TickFormat(int32_t channels) const;
    VosFxFormat BlockFormat() const;
    // Makes the unit of class `className` from a network text of `bytes` estimated cost for `slot` (see
    // NetworkBytesBesides) and answers what the factory gave in *made; false, with the reason in the network
    // error, when the budgets refuse it.
    bool CreateNetworkUnit(const char* what, const char* className, const char* text, int32_t length, int32_t slot,
                           HvNetworkCost cost, intptr_t* made);
    // Reads, costs and formats one network text: 0, -999, -998, -997.
    // slot: see NetworkBytesBesides; bytes: the estimate the network was built at.
    int32_t BuildNetwork(const char* text, int32_t length, const VosFxFormat& format, int32_t slot,
                         VosFxP** network, HvNetworkCost* cost);
    int32_t InstallNetwork(int32_t line, VosFxP* unit, HvNetworkCost cost, bool formatted);
    int32_t InstallVoiceNetwork(int32_t line, VosFxMS* set, HvNetworkCost cost);
    // Estimated cost of every installed network and set but the one in slot.
    HvNetworkCost NetworkCostBesides(int32_t slot) const;
    // False (with the reason kept) when that much more would pass one of the engine's budgets.
    bool EngineHasRoom(int32_t slot, HvNetworkCost cost);
    void RefuseForBudget(const char* what, int64_t bytes);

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
    int64_t m_ownFrames = 0;  // the clock when rendering without an event source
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

    // Per-line units (line count entries each): borrowed units (not owned),
    // insert networks and voice-network sets (one reference each).
    VosFxP** m_lineUnits = nullptr;
    VosFxP** m_lineNetworks = nullptr;
    VosFxMS** m_lineSets = nullptr;
    VosFxP* m_globalNetwork = nullptr;  // one reference
    VosFxP* m_postUnit = nullptr;       // not owned
    IMomMidiEventObserver* m_blockObserver = nullptr;
    IMomMidiEventObserver* m_eventObserver = nullptr;
    IMomMidiEventObserver* m_listenObserver = nullptr;
    std::atomic<int64_t> m_droppedMarkers{0};
    int32_t m_unitArrayCount = 0;                // entries of the three per-line arrays
    HvNetworkCost* m_networkCosts = nullptr;     // 2 per line: insert network, set (estimates)
    HvNetworkCost m_globalCost;
    char m_networkError[192] = {};
};

// A notice of the network markers any engine of the process refused for their
// size since *seen (the caller's own count, start it at 0): true, with the
// text to show and log, when there are new ones. Any thread; the render only
// counts, so its owner's message thread tells the user.
bool HvSynthRefusedMarkerNotice(int64_t* seen, std::string* text);
