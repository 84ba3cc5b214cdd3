#pragma once
// File-kind sniffing: what a block of bytes handed to the MIDI file module is,
// and the meta handler that plays it. Also the share-text tests the composer
// editor uses and the channel program selection of the synthesizer.
// Controlling thread (the handler's open allocates).
#include <cstddef>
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
// Whether a file may be read by the document loader (VosLoadGemvaneDocument),
// told from its bytes handed over in order, reading no more of it than that
// takes: a composer document in a form IsGemvaneText recognises or a synth
// container ("VRD2", "SYL2", synth share text). A signature decides within
// the first 24 bytes; otherwise XML and tab text are looked for up to the
// first NUL byte, as IsGemvaneText does (random bytes hold one within a few
// hundred), so only text without a NUL is read to its end. kNot only where
// IsGemvaneText and the container signatures answer no for the whole file.
// No allocation; any thread.
class VosMomDocumentSniff
{
public:
    enum Verdict : int32_t
    {
        kUndecided = 0,  // more bytes are needed
        kMay = 1,        // of a stored form or a container: only a load tells whether it reads
        kNot = 2,        // of no stored form: the loader cannot read it
    };
    // Takes the file's next bytes; answers the verdict so far (final once decided).
    Verdict Feed(const uint8_t* bytes, size_t length);
    // The file ended after the bytes fed: the final verdict.
    Verdict End();

private:
    static constexpr size_t kHeadBytes = 24;
    enum class Form : uint8_t
    {
        kHead,  // the signature's bytes are still coming
        kXml,   // "<?xml": "<gemvane>" is looked for
        kTab,   // no signature: a "File" line followed by a TAB-led line is looked for
    };
    enum class Line : uint8_t
    {
        kWord,       // the line's first letters match "file" so far
        kAfterWord,  // "file" read: CR or LF next
        kAfterCr,    // "file" CR: LF next
        kAfterLf,    // "file" line ended: TAB next
        kRest,       // the line cannot be the "File" line: its end is looked for
    };
    void Classify();
    void Scan(const uint8_t* bytes, size_t length);
    // The index before the next `stop` byte after `at` (or before `length`),
    // or `length` with kNot when a NUL comes first.
    size_t SkipTo(uint8_t stop, const uint8_t* bytes, size_t at, size_t length);

    Verdict m_verdict = kUndecided;
    Form m_form = Form::kHead;
    Line m_line = Line::kWord;
    int32_t m_matched = 0;  // letters of "file" at the line's start, or of "<gemvane>"
    uint8_t m_head[kHeadBytes] = {};
    size_t m_headLength = 0;
};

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
