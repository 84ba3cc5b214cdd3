#pragma once
// File-kind sniffing: what a block of bytes handed to the MIDI file module is,
// and the meta handler that plays it. Also the share-text tests the composer
// editor uses and the channel program selection of the synthesizer.
// Controlling thread (the handler's open allocates).
#include <cstdint>

#include "sound/modules/VosMomTypes.h"

class VosMomMidifileMeta;
struct VosMomMidifileFlags;

// File kinds.
enum : int32_t
{
    VOSMOM_KIND_SMF = 0,
    VOSMOM_KIND_CONTAINER = 1,  // multi-file container or synth share text
    VOSMOM_KIND_SMAF = 2,
    VOSMOM_KIND_MOD = 3,
    VOSMOM_KIND_COMPOSER = 4,
    VOSMOM_KIND_RTTTL = 5,
    VOSMOM_KIND_IMELODY = 6,
    VOSMOM_KIND_XMF1 = 7,
    VOSMOM_KIND_XMF = 8,
    VOSMOM_KIND_MFI = 9,
};

// Synth share-link prefixes, 24 bytes each.
extern const char kSylbrinShareTextPrefix[];      // "...?sbn3"
extern const char kSylbrinOldShareTextPrefix[];  // "...?sbn2", recognised, not readable
constexpr int32_t kSylbrinShareTextPrefixLength = 24;

// What a MIDI file module and its handler exchange (all zero after reset).
struct VosMomMetaAnalyse
{
    virtual ~VosMomMetaAnalyse() = default;
    void Reset();

    int32_t replacementSize = 0;
    const uint8_t* replacementData = nullptr;  // owned by the handler's document
    int32_t kind = 0;
    int32_t handlerPlays = 0;
    VosMomMidifileMeta* handler = nullptr;  // owned reference
    void* outputObject = nullptr;           // given to the output module with key 12
    int32_t handlerFlag = 0;
    const VosMomMidifileFlags* openFlags = nullptr;
    VosContext* soundContext = nullptr;
    void* module = nullptr;
};

// Runs the tests in order, sets the kind and, for kinds 1, 3 and 4, creates
// and opens the handler. 0 recognised (kind 0 makes no handler); -999 under 4
// bytes, a refused kind, or a handler that cannot be made or opened; -996
// nothing recognised.
int32_t VosMomAnalyseFile(VosMomMetaAnalyse* record, int32_t size, const uint8_t* data, VosMom* output,
                          const VosMomMidifileFlags* flags);

// A composer document in any stored form the document loader reads: share
// text (flag 1); XML holding "<gemvane>", compact JSON ("{"n":"), a ZIP
// holding a ".gemvane" member, or tab text (a "File" line followed by a
// TAB-led line) (flag 0).
bool IsGemvaneText(const void* data, int32_t length, int32_t* shareFlag);
// Synth share text: "?sbn3" gives flag 1, the older "?sbn2" flag 0.
bool IsSylbrinShareText(const void* data, int32_t length, int32_t* flag);
bool IsModFile(int32_t size, const uint8_t* data);
bool IsRtttlText(int32_t size, const uint8_t* data);
bool IsIMelodyText(int32_t size, const uint8_t* data);

// Program selection state of one synthesizer channel. Audio thread.
struct HvSynthNoteState
{
    uint8_t program;
    uint8_t bankHigh;
    uint8_t bankLow;
    uint8_t drum;
    uint8_t pendingMsb;
    int32_t pendingLsb;  // -1 = none
    uint8_t defaultDrum;

    void Init(uint8_t isDrum);
    void SetBankMsb(uint8_t value);
    void SetBankLsb(uint8_t value);
    // A bank select takes effect only here.
    void SetProgram(uint8_t newProgram);
};
