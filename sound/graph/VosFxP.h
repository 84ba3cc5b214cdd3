#pragma once
// VosFxP: the base of every node of the sound graph (effect and control units,
// tone generators, junctions, networks, voice-network sets, the observer unit,
// the stream nodes and the composer node). Nodes process blocks of 8.24
// samples in place. The class lives beside the sound system because its
// stream nodes derive from it; the units, their records and their factory are
// in synth/fx/.
//
// Threads: Process runs on the audio thread and allocates nothing once the
// format is set. Init, SetFormat and parameter changes on a live graph come
// from the user interface while the sound lock of VosContext is held.
#include <cstdint>

#include "base/KxBase.h"

class VosContext;
struct VosMomEvent;

// Block format of a node; samples are 8.24 in 32-bit words.
struct VosFxFormat
{
    int32_t size;             // sizeof(VosFxFormat)
    int32_t sampleRate;
    int32_t channels;         // 1 or 2
    int32_t framesPerBlock;
    int32_t samplesPerBlock;  // frames x channels: what the base class works on
    int32_t bytesPerBlock;    // samples x 4
};

// Per-block record the sound system passes with VosFxP::Process (64 bytes).
// Tone generators get a VoiceBlockControls instead; networks pass whatever
// record they were given on to their units.
struct VosFxBlockInfo
{
    int32_t size;                 // 64
    VosMomEvent* outputEvents;    // left by the node for the caller
    void* clearedWord;            // cleared by the output client before each block
    uint8_t listeningInput;       // 1 when incoming notes come from the host
    VosMomEvent* inputEvents;     // incoming MIDI, or null
    uint8_t reserved[24];
};
static_assert(sizeof(void*) != 8 || sizeof(VosFxBlockInfo) == 64, "block info is 64 bytes");

// Set-up record of VosFxP::Init and of the unit factory (size 40).
struct VosFxInitRecord
{
    int32_t size;          // sizeof(VosFxInitRecord)
    const char* unitText;  // network or set text, may be null; other units ignore it
    int32_t unitTextLength;
    int32_t probeOnly;     // 1: the factory only answers whether the class exists
    VosContext* context;   // may be null
    void* reserved[1];
};
static_assert(sizeof(void*) != 8 || sizeof(VosFxInitRecord) == 40, "init record is 40 bytes");

// Parameter ids every node understands or reserves. Ids from 1024 up are the
// unit's own.
enum VosFxParameterId : int32_t
{
    kVosFxParamDry = 0,             // 8.24
    kVosFxParamWet = 1,             // 8.24
    kVosFxParamControlMode = 6,     // amplifier, oscillator, LFO: one value per block
    kVosFxParamInputGain = 131,     // networks: connection record
    kVosFxParamControlScale = 132,  // networks: connection record
    kVosFxParamUnitParameter = 133, // networks: unit parameter record
    kVosFxParamNoteOn = 512,        // VOS_FXSYNTH_NOTEINFO*
    kVosFxParamNoteOff = 513,       // VOS_FXSYNTH_NOTEINFO*
    kVosFxParamReset = 514,
    kVosFxParamRelease = 515,
    kVosFxParamReleaseAll = 517,    // voice-network sets: VOS_FXSYNTH_NOTEINFO*
    kVosFxParamResetAll = 518,      // voice-network sets: VOS_FXSYNTH_NOTEINFO*
    kVosFxParamUnitFirst = 1024,
};

// VosFxP::GetInfo selectors.
enum VosFxInfoSelector : int32_t
{
    kVosFxInfoDry = 0,
    kVosFxInfoWet = 1,
    kVosFxInfoLayout = 2,          // editor layout path (const char*), or null
    kVosFxInfoControlInputs = 5,   // VosFxControlInputTable*, or null
    kVosFxInfoIsControl = 6,       // 1 when the unit produces a control value
    kVosFxInfoContext = 20,        // the context of the set-up record
    kVosFxInfoDisplayName = 21,    // const char*, or null
    kVosFxInfoRecordCount = 128,   // networks: unit records including the input record
};

// Most samples (frames x channels) of one block that the base class works on;
// a format beyond it gets no dry copy and its blocks are not scaled.
constexpr int32_t kVosFxMaxBlockSamples = 1 << 20;

// Results of a call that returns an object or an error in the object's place:
// -1024..-1 is an error (-999 unknown or bad, -998 no memory), 0 no object.
inline bool VosFxIsError(intptr_t result) { return result >= -1024 && result <= -1; }

class VosFxP : public KxBase
{
public:
    // Format, levels, dry copy and context cleared; state -999.
    VosFxP() = default;
    // Frees the dry copy.
    ~VosFxP() override;

    using KxBase::Init;
    // Clears the format, forgets the dry copy, dry 0, wet 1.0; keeps the
    // record's context (null without a record; at most 40 bytes of the record
    // are read, and no more than its size says). Then KxBase::Init.
    // Subclasses clear their state, call this first and fail with it.
    virtual bool Init(const VosFxInitRecord* record);
    // Copies the format (no more than its size says) and sizes the dry copy
    // for a block. Answers 0; a dry copy that cannot be had leaves the dry part
    // out of later blocks. Allocates: not for the audio thread.
    virtual int32_t SetFormat(const VosFxFormat* format);
    // Processes one block in place. blockContext is the driving host's record
    // (VosFxBlockInfo, VoiceBlockControls, ...), passed on unchanged by
    // networks. The base does nothing and answers 0. Audio thread.
    virtual int32_t Process(int32_t* block, void* blockContext);
    // value is an int32 (8.24 or integer) sign-extended, or a record pointer.
    // The base stores ids 0 (dry) and 1 (wet) and ignores every other id. 0.
    virtual int32_t SetParameter(int32_t id, int64_t value);
    // The value text through ParseFxValue (a point makes it 8.24), then
    // SetParameterNumber. A null text sets 0.
    int32_t SetParameterText(int32_t id, const char* text);
    // A number from outside (a parameter text, a marker, a control link):
    // -999 and nothing set when TakesAddress(id), else SetParameter. Every
    // path of outside numbers goes through here, so a number is never taken
    // for an address.
    int32_t SetParameterNumber(int32_t id, int32_t value);
    // 1 for ids whose value is an address or a handle (records, note info,
    // samples, banks): only code passes them. The base answers the shared
    // ids (131..133, 512, 513, 517, 518); units with such ids of their own,
    // and nodes that pass ids on to others, add theirs.
    virtual bool TakesAddress(int32_t id);
    // The selectors above; 0 for any other.
    virtual intptr_t GetInfo(int32_t selector);
    // Networks answer their own selectors; the base 0.
    virtual intptr_t Query(int32_t selector, void* record);
    // First half of the dry/wet protocol: 0 when the block already holds the
    // output (wet 0), 1 when it holds the input x wet, 2 when also a dry copy
    // was kept for EndWetDry (none when SetFormat could not allocate it; the
    // audio thread never does). Audio thread.
    virtual int32_t BeginWetDry(int32_t* block);
    // Adds the kept dry copy to the processed block. 0.
    virtual int32_t EndWetDry(int32_t* block);
    // A whole parameter text through ParseFxParameterText with
    // SetParameterText as the setter. 0.
    virtual int32_t SetParametersText(const char* text);
    // Networks set a parameter text on one of their units; the base 0.
    virtual int32_t SetUnitParametersText(int32_t unitIndex, const char* text);
    // Tone generators release their note; the base nothing.
    virtual void ReleaseNote();
    // Junctions sum an input block into their accumulator; the base nothing.
    virtual void AddInput(const int32_t* samples, int32_t gain);
    // The observer unit takes its observer record; the base 0.
    virtual int32_t SetObserver(void* observerRecord);
    // 1 for the observer unit.
    virtual int32_t IsObserver();

    // GetInfo(21), or "Unknown" when that is null. Units give their name
    // through GetInfo, not here.
    const char* GetDisplayName();

    VosContext* GetContext() const { return m_context; }
    const VosFxFormat& GetFormat() const { return m_format; }
    int32_t GetDryLevel() const { return m_dryLevel; }
    int32_t GetWetLevel() const { return m_wetLevel; }

protected:
    VosFxFormat m_format{};
    int32_t m_dryLevel = 0;
    int32_t m_wetLevel = 0;
    int32_t* m_dryCopy = nullptr;  // m_dryCopySamples words from KxMalloc, made by SetFormat
    int32_t m_dryCopySamples = 0;
    VosContext* m_context = nullptr;

private:
    // The samples one block has in the current format, bounded.
    int32_t BlockSamples() const;
    bool EnsureDryCopy(int32_t samples);
};

// Calls SetObserver only on a unit that answers IsObserver 1; otherwise 0.
int32_t VosFxSetObserverOnObserverUnit(VosFxP* unit, void* observerRecord);
