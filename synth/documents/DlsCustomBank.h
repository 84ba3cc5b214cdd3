#pragma once
// A DLS bank built in memory from the sample members of a synth file: one
// mono wave per sample node and one instrument per instrument record, with
// regions sliced from their waves and articulation turned into connection
// blocks. Built on the thread that loads or applies a synth document, before
// the bank is assigned; allocates. Waves keep the voice kernel's convention:
// 8-bit samples unsigned, 16-bit samples signed.
#include <cstdint>

#include "synth/dls/DlsNoteRecords.h"

class DlsArticulator;
class DlsCollection;
class VosMomFileNodeCollection;

struct VosMomDlsCustom
{
    VosMomFileNodeCollection* nodes = nullptr;  // kind 0 nodes become the waves (not owned)
    int32_t instrumentCount = 0;
    const DlsInstrumentInfo* instruments = nullptr;
    int32_t regionCount = 0;                    // carried, not used by the builder
    const DlsRegionInfo* regions = nullptr;     // instrument k: from its first region, its count
};

// 0; -999 when a sample cannot be decoded or a region names a sample that is
// not there (the rest is still built, the bank counts as failed); -998 when
// memory runs out. Without any sample node: 0 and an empty collection.
int32_t BuildCustomDlsCollection(DlsCollection* collection, const VosMomDlsCustom* custom);

// One connection block per present (not -201) value of the articulation.
void ApplyArticulationInfo(DlsArticulator* articulator, const DlsNoteArticulationInfo& articulation);
// Grows the block array by one; a failed allocation loses the block silently.
void DlsAppendConnection(DlsArticulator* articulator, uint16_t source, bool sourceBipolar, uint16_t control,
                         uint16_t destination, int32_t scale);

// In place, to what the voice kernel reads: 8-bit unsigned, 16-bit signed.
// Convention 1 is already that (WAV); 0 is the opposite.
void ConvertPcmForVoice(int32_t bits, int32_t convention, void* buffer, int32_t samples);
// The first channel of interleaved stereo, converted as ConvertPcmForVoice.
void ExtractLeftChannel(int32_t bits, const void* source, void* destination, int32_t frames, int32_t convention);
