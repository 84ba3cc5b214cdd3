#pragma once
// The DLS model's plain records: a wave's format, its wave-sample record, the
// resolution groups and the description records. The note records the lookup
// fills (DlsNoteData, DlsNoteArticulationInfo) are the unit interface's.
// Plain data, any thread.
#include <cstdint>

#include "synth/fx/VosFxUnit.h"

// A wave's format, as its "fmt " chunk gives it.
struct DlsWaveFormat
{
    uint16_t formatTag;       // 1 PCM, 6 A-law
    uint16_t channels;
    uint32_t sampleRate;
    uint32_t avgBytesPerSec;
    uint16_t blockAlign;
    uint16_t bitsPerSample;
};

// A wave-sample record ("wsmp"): tuning, gain and one loop. 28 bytes.
struct DlsWaveSample
{
    uint16_t unityNote;
    int16_t fineTune;      // cents
    int32_t attenuation;   // dB x 655360; a gain, so negative is quieter
    uint32_t options;
    uint32_t loopCount;    // 0 or 1
    uint32_t loopType;     // 0 forward, 1 loop until release
    uint32_t loopStart;    // frames
    uint32_t loopLength;   // frames
};
static_assert(sizeof(DlsWaveSample) == 28, "wave-sample record is 28 bytes");

// Groups of DlsInstrument::ResolveNote.
enum : uint32_t
{
    kDlsGroupEg1 = 1,
    kDlsGroupEg2 = 2,
    kDlsGroupVibrato = 4,
    kDlsGroupLfo = 8,
    kDlsGroupPan = 16,
    kDlsGroupFilter = 32,
    kDlsGroupsChannel = 61  // what the synthesizer's channels ask for
};

// Description records of DlsCollection::BuildInfo.
struct DlsInstrumentInfo
{
    int32_t size;
    int32_t bank;
    int32_t program;
    int32_t drum;
    int32_t regionCount;
    int32_t firstRegion;
    int32_t articulationCount;
    DlsNoteArticulationInfo articulation;
    int32_t reserved[4];  // keeps the record at 160 bytes
};
static_assert(sizeof(DlsInstrumentInfo) == 160, "instrument description is 160 bytes");

struct DlsRegionInfo
{
    int32_t size;
    char sampleFileName[256];
    int32_t unityNote;
    int32_t keyLow, keyHigh, velocityLow, velocityHigh;
    int32_t startFrame, endFrame;  // -1: the sample's own
    int32_t loopCount, loopType, loopStart, loopLength;
    int32_t articulationCount;
    DlsNoteArticulationInfo articulation;
    int32_t reserved[4];  // keeps the record at 440 bytes
};
static_assert(sizeof(DlsRegionInfo) == 440, "region description is 440 bytes");

struct DlsCollectionInfo
{
    int32_t size;
    DlsInstrumentInfo* instruments;
    DlsRegionInfo* regions;
    int32_t instrumentCount;
    int32_t regionCount;
};
static_assert(sizeof(void*) != 8 || sizeof(DlsCollectionInfo) == 32, "description record is 32 bytes");
