#pragma once
// The in-memory DLS bank: instruments by bank and program, their regions
// (key and velocity ranges linked to waves of the pool), waves, wave-sample
// records and articulation. Built by the reader (RiffDlsReader.h) or empty for
// a custom bank; read by the synthesizer's channels at every note-on, on the
// audio thread under the sound lock. Building, AdjustGain and destruction
// allocate or free: never during rendering. Lookups allocate nothing.
//
// Files: DlsCollection.cpp (ownership, pool, binding, info, gain),
// DlsResolve.cpp (lookups, connection search, note resolution, defaults).
#include <cstdint>

#include "synth/dls/DlsNoteRecords.h"

class DlsCollection;
class DlsInstrument;
class VosContext;
class VosSndmap;

// DLS connection sources, controls and destinations the model names.
enum : uint16_t
{
    kDlsSrcNone = 0,
    kDlsSrcLfo = 1,
    kDlsSrcKeyOnVelocity = 2,
    kDlsSrcKeyNumber = 3,
    kDlsSrcEg2 = 5,
    kDlsSrcPitchWheel = 6,
    kDlsSrcChannelPressure = 8,
    kDlsSrcVibrato = 9,
    kDlsSrcCc1 = 0x81,
    kDlsSrcCc7 = 0x87,
    kDlsSrcCc10 = 0x8A,
    kDlsSrcCc11 = 0x8B,
    kDlsSrcCc91 = 0xDB,
    kDlsSrcCc93 = 0xDD,
    kDlsSrcRpn0 = 0x100,
    kDlsSrcRpn1 = 0x101,
    kDlsSrcRpn2 = 0x102,

    kDlsDstGain = 1,
    kDlsDstPitch = 3,
    kDlsDstPan = 4,
    kDlsDstKeyNumber = 5,
    kDlsDstChorusSend = 0x80,
    kDlsDstReverbSend = 0x81,
    kDlsDstLfoFrequency = 0x104,
    kDlsDstLfoDelay = 0x105,
    kDlsDstVibratoFrequency = 0x114,
    kDlsDstVibratoDelay = 0x115,
    kDlsDstEg1Attack = 0x206,
    kDlsDstEg1Decay = 0x207,
    kDlsDstEg1Release = 0x209,
    kDlsDstEg1Sustain = 0x20A,
    kDlsDstEg1Delay = 0x20B,
    kDlsDstEg1Hold = 0x20C,
    kDlsDstEg1Shutdown = 0x20D,
    kDlsDstEg2Attack = 0x30A,
    kDlsDstEg2Decay = 0x30B,
    kDlsDstEg2Release = 0x30D,
    kDlsDstEg2Sustain = 0x30E,
    kDlsDstEg2Delay = 0x30F,
    kDlsDstEg2Hold = 0x310,
    kDlsDstFilterCutoff = 0x500,
    kDlsDstFilterResonance = 0x501,

    kDlsTransformConcave = 1
};

constexpr int32_t kDlsDefaultConnectionCount = 56;
constexpr uint32_t kDlsDrumBank = 0x80000000u;

// Inclusive 16-bit range.
struct DlsRegionRange
{
    uint16_t low;
    uint16_t high;
    bool Contains(uint32_t v) const { return low <= v && v <= high; }
};

struct DlsConnectionBlock
{
    DlsCollection* owner;
    uint16_t source;
    uint16_t control;
    uint16_t destination;
    uint16_t transform;  // bits 0-3 output, 4-7 control, 8/9 control bipolar/invert,
                         // 10-13 source, 14/15 source bipolar/invert
    int32_t scale;       // in the destination's unit

    static void Set(DlsConnectionBlock* block, DlsCollection* owner, uint16_t source, bool sourceBipolar,
                    bool sourceInvert, uint16_t sourceTransform, uint16_t control, bool controlBipolar,
                    bool controlInvert, uint16_t controlTransform, uint16_t destination, int32_t scale);
};

class DlsArticulator
{
public:
    explicit DlsArticulator(DlsCollection* owner) : collection(owner) {}
    virtual ~DlsArticulator();
    DlsArticulator(const DlsArticulator&) = delete;
    DlsArticulator& operator=(const DlsArticulator&) = delete;

    // First block with these three ids, or null.
    const DlsConnectionBlock* Find(uint16_t source, uint16_t control, uint16_t destination) const;

    DlsCollection* collection;
    uint32_t connectionCount = 0;
    DlsConnectionBlock* connections = nullptr;  // KxCalloc, owned
};

class DlsWaveClass
{
public:
    DlsWaveClass() = default;
    virtual ~DlsWaveClass();
    DlsWaveClass(const DlsWaveClass&) = delete;
    DlsWaveClass& operator=(const DlsWaveClass&) = delete;

    DlsWaveFormat format{};
    uint32_t length = 0;                 // frames
    const void* data = nullptr;          // file memory or a converted buffer
    DlsWaveSample* waveSample = nullptr; // owned copy, or null
    uint32_t dataOffset = 0;
    void* ownedSamples = nullptr;        // KxMalloc, freed with the wave
};

// The reader's record of one wave of the pool.
struct DlsPoolWave
{
    DlsPoolWave* next;
    uint32_t offset;  // of the wave's list, from the first byte after "wvpl"
    DlsWaveFormat format;
    uint32_t length;
    const void* data;
    uint32_t dataOffset;
    bool hasWaveSample;
    DlsWaveSample waveSample;
};

struct DlsPoolCue
{
    uint32_t offset;
    DlsWaveClass* wave;  // owned; null until bound
};

class DlsRegion
{
public:
    explicit DlsRegion(DlsInstrument* owner) : instrument(owner) {}
    virtual ~DlsRegion();
    DlsRegion(const DlsRegion&) = delete;
    DlsRegion& operator=(const DlsRegion&) = delete;

    // The region's articulator, else the instrument's; within it the first
    // matching block, else the first matching default. Null without either
    // articulator.
    const DlsConnectionBlock* FindConnection(uint16_t source, uint16_t control, uint16_t destination) const;

    DlsRegionRange keyRange{0, 127};
    DlsRegionRange velocityRange{0, 127};
    uint16_t options = 0;
    uint16_t keyGroup = 0;
    uint16_t waveLinkOptions = 0;
    uint16_t phaseGroup = 0;
    uint32_t channel = 0;
    uint32_t poolIndex = 0;
    int32_t fixedGain = -1;                    // 8.24; -1: from the attenuation
    DlsWaveSample* ownWaveSample = nullptr;    // owned
    DlsArticulator* articulator = nullptr;     // owned
    DlsInstrument* instrument;
    DlsWaveClass* wave = nullptr;              // bound after loading
    const DlsWaveSample* waveSample = nullptr; // own record, else the wave's
    const void* customData = nullptr;
    int32_t customLength = 0;
};

class DlsInstrument
{
public:
    explicit DlsInstrument(DlsCollection* owner) : collection(owner) {}
    virtual ~DlsInstrument();
    DlsInstrument(const DlsInstrument&) = delete;
    DlsInstrument& operator=(const DlsInstrument&) = delete;

    // Regions containing key and velocity, in file order, up to maximum.
    int32_t FindRegions(uint32_t key, uint32_t velocity, int32_t maximum, const DlsRegion** out) const;
    // Fills the note data and the articulation groups of the first region
    // that sounds the note; 0, or -999 when none does. With sends, also the
    // region's effect sends.
    int32_t ResolveNote(int32_t key, int32_t velocity, DlsNoteData* note, uint32_t groups,
                        DlsNoteArticulationInfo* articulation, DlsNoteSends* sends = nullptr) const;

    DlsCollection* collection;
    uint32_t regionCount = 0;
    uint32_t bank = 0;  // bit 31 marks a drum instrument
    uint32_t program = 0;
    DlsRegion** regions = nullptr;          // KxCalloc, owned with the regions
    DlsArticulator* articulator = nullptr;  // owned
};

class DlsCollection
{
public:
    // Empty, bank level 1; call SetDefaultConnections before use.
    explicit DlsCollection(VosContext* context);
    virtual ~DlsCollection();
    DlsCollection(const DlsCollection&) = delete;
    DlsCollection& operator=(const DlsCollection&) = delete;

    // The 56 default connections; 0, or -998 when memory runs out.
    int32_t SetDefaultConnections();

    const DlsInstrument* FindInstrument(bool drum, uint32_t bankMsb, uint32_t bankLsb, uint32_t program) const;
    // The patch; with fallback also (0, 0, program) and (0, 0, 0), same drum bit.
    const DlsInstrument* FindInstrumentWithFallback(const DlsPatchId& patch, bool fallback) const;
    // The wave of a cue, or null for an index out of range or an unbound cue.
    DlsWaveClass* GetCueWave(int64_t index) const;

    // Selector 1: the bank level. Selector 0: a new DlsCollectionInfo (free
    // with KxFree) when there are instruments and regions, else 0; -998 when
    // memory runs out. Other selectors 0. Allocates: not for the audio thread.
    intptr_t BuildInfo(int32_t selector) const;
    // Adds dB to every region's own wave-sample attenuation; the instrument count.
    uint32_t AdjustGain(double db);

    // Building (the reader and the custom-bank builder). Allocate; may throw
    // std::bad_alloc, the collection stays consistent and releasable.
    // False past kDlsMaxPoolWaves.
    bool AddPoolWave(uint32_t offset, const DlsWaveClass& image, const DlsWaveSample* waveSample);
    // Left channel (stereo) or an aligned copy of 16-bit mono: a buffer the
    // collection owns; null for a layout it cannot convert.
    const void* AddConvertedPcm(const void* data, uint32_t bytes, uint32_t bitsPerSample, uint32_t channels);
    // G.711 A-law bytes to 16-bit samples in a buffer the collection owns.
    const void* AddDecodedALaw(const void* data, uint32_t bytes);
    // Binds cues to pool waves by offset; 0 or -998.
    int32_t BindPoolCues();
    // Binds every region to its wave and effective wave-sample record, and
    // limits loops to the wave's frames (a loop past the data is cut or dropped).
    void BindRegionWaves();

    uint32_t instrumentCount = 0;
    bool versionPresent = false;
    uint16_t version[4] = {0, 0, 0, 0};
    DlsInstrument** instruments = nullptr;  // KxCalloc, owned
    uint32_t cueCount = 0;
    DlsPoolCue* cues = nullptr;             // KxCalloc, owned
    VosSndmap** attachedResources = nullptr;  // one per cue, or null; released with the collection
    DlsConnectionBlock* defaultConnections = nullptr;  // 56, owned
    int32_t bankLevel = 1;
    DlsPoolWave* poolWaves = nullptr;       // singly linked, owned
    VosContext* context;

private:
    struct ConvertedBuffer
    {
        ConvertedBuffer* next;
        void* data;
    };
    void* NewConvertedBuffer(uint64_t bytes);
    static void LimitLoop(DlsWaveSample* sample, uint32_t frames);

    DlsPoolWave* m_poolTail = nullptr;
    uint32_t m_poolWaveCount = 0;
    ConvertedBuffer* m_converted = nullptr;
};

// The 56 default connections of a collection (DlsCollection::SetDefaultConnections).
int32_t setDefaultConnections(DlsCollection* collection);
