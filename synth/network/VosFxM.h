#pragma once
// Effect networks: VosFxM, a small graph of units read from a network text
// ("<fxm> <unit t="compressor" p="1024=0;"/></fxm>") that behaves as one unit,
// and its two junctions, VosFxMJ (sums earlier audio snapshots with gains)
// and VosFxMJC (sums control values). Units are numbered in text order from
// 1; record 0 is the block as it enters the network. Control units run first,
// once per block, each giving one 8.24 value that controller connections scale
// into parameters of later units; then the audio units run in place on the
// block, one after the other.
//
// VosFxM.cpp holds the structure, processing, queries and edits;
// VosFxM_Text.cpp the reader and the writer of the editor's exact form.
//
// Threads: Process runs on the audio thread and allocates nothing. Init,
// edits (SetParameter 131..133, SetUnitParametersText) and releasing a
// network in use happen under the sound lock of VosContext.
#include <cstdint>
#include <string>
#include <vector>

#include "synth/fx/VosFxUnit.h"

class KxString;
class VosFxMJ;
class VosFxMJC;

// Edit record of SetParameter 131: gain of an incoming audio connection.
struct VosFxMInputGainEdit
{
    int32_t size;
    int32_t ignored0;
    int32_t connection;  // 0-based, in text order of the junction's i= entries
    int32_t ignored1;
    int32_t gain;        // 8.24
    int32_t record;
};

// Edit record of SetParameter 132: scale (and reported parameter id) of an
// incoming controller connection.
struct VosFxMControlScaleEdit
{
    int32_t size;
    int32_t ignored0;
    int32_t connection;
    int32_t ignored1;
    int32_t parameterId;
    int32_t scale;       // 8.24
    int32_t record;
};

// Edit record of SetParameter 133: one parameter of one unit.
struct VosFxMUnitParameterEdit
{
    int32_t size;
    int32_t record;
    int32_t parameterId;
    int32_t padding;
    int64_t value;
};

// Query 130: what the network editor shows of one unit.
struct VosFxMUnitDescription
{
    int32_t size;                 // in
    int32_t record;               // in
    VosFxP* unit;                 // out: no reference added; null when absent
    char* kind;                   // out: copy from KxMalloc, the caller frees it
    char* parameters;             // out: copy from KxMalloc (empty when none)
    int32_t control;              // out: 1 for control units and junctions
    int32_t audioInputs;          // out: incoming audio connections
    int32_t controlInputs;        // out: incoming controller connections
    const VosFxControlInputTable* controlTable;  // out: the unit's GetInfo 5
};

// Query 131: one incoming audio connection.
struct VosFxMAudioInputQuery
{
    int32_t size;        // in
    int32_t record;      // in
    int32_t connection;  // in, 0-based
    int32_t source;      // out
    int32_t gain;        // out, 8.24
};

// Query 132: one incoming controller connection.
struct VosFxMControlInputQuery
{
    int32_t size;        // in
    int32_t record;      // in
    int32_t connection;  // in
    int32_t source;      // out
    int32_t parameterId; // out
    int32_t scale;       // out, 8.24
};

// Query 133: ask one unit (mode 1 Query with the argument, else GetInfo).
struct VosFxMAskUnit
{
    int32_t size;
    int32_t record;
    int32_t selector;
    int32_t mode;
    void* argument;
};

// Query selectors of VosFxM.
enum : int32_t
{
    kVosFxMQueryUnit = 129,           // value: record number; unit with a reference added
    kVosFxMQueryDescription = 130,    // VosFxMUnitDescription*
    kVosFxMQueryAudioInput = 131,     // VosFxMAudioInputQuery*
    kVosFxMQueryControlInput = 132,   // VosFxMControlInputQuery*
    kVosFxMQueryAskUnit = 133,        // VosFxMAskUnit*
    kVosFxMQueryKind = 134,           // value: record number; kind text owned by the network
};

class VosFxM : public VosFxP
{
public:
    static VosFxP* Construct(const VosFxInitRecord* record);

    VosFxM() = default;
    ~VosFxM() override;

    // Needs the record's text (length above 0); reads it with ReadUnitText.
    // False (the network emptied) without a text or when reading fails.
    // Allocates: not for the audio thread.
    bool Init(const VosFxInitRecord* record) override;
    // Keeps a copy and gives the format to every unit. 0.
    int32_t SetFormat(const VosFxFormat* format) override;
    // Control phase, then audio phase. 0 when an audio unit ran, else -1
    // (the block unchanged). Audio thread.
    int32_t Process(int32_t* block, void* blockContext) override;
    // 131..133 edit records; 512/513 give every unit one copy of the note
    // record; every other id goes to every unit in text order. 0 or -999.
    int32_t SetParameter(int32_t id, int64_t value) override;
    // Other ids go on to every unit, so any unit's address ids are the network's too.
    bool TakesAddress(int32_t id) override;
    // 128: records including record 0; otherwise the base.
    intptr_t GetInfo(int32_t selector) override;
    // Selectors 129..134 above; 0 for any other.
    intptr_t Query(int32_t selector, void* record) override;
    // -999 for a number outside the records; else applies the text to the
    // unit (its answer) and keeps a copy as the record's parameter text.
    int32_t SetUnitParametersText(int32_t unitIndex, const char* text) override;

    // Reads a network text into an empty network: 0, -999 for a malformed
    // text (what was read stays for the caller to release), -998 no memory.
    static int32_t ReadUnitText(VosFxM* network, const char* text, int32_t length);
    // What the network a text describes would allocate at format (and its
    // unit count), read without making a unit. 0, or ReadUnitText's -999.
    static int32_t EstimateTextBytes(const char* text, int32_t length, const VosFxFormat& format, int64_t* bytes,
                                     int32_t* units, int64_t* nanosPerSecond = nullptr);

    // Appends the network in the exact form the network editor writes:
    // "<fxm>", one "<unit .../>" per unit, "</fxm>\n". Allocates.
    void WriteText(KxString* out) const;

    int32_t GetRecordCount() const { return static_cast<int32_t>(m_records.size()); }

private:
    struct Accumulator
    {
        int32_t parameterId;
        int32_t value;  // 8.24, summed over one block
    };
    struct ControlLink
    {
        int32_t number;       // within the target's incoming list
        int32_t scale;        // 8.24
        int32_t source;
        int32_t target;
        int32_t parameterId;  // reported; the accumulator decides what is fed
        int32_t accumulator;  // index in the target's accumulators
    };
    struct AudioLink
    {
        int32_t number;
        int32_t gain;         // 8.24
        int32_t source;
        int32_t target;
    };
    struct UnitRecord
    {
        std::string kind;
        std::string parameters;
        VosFxP* unit = nullptr;  // one reference, owned
        VosFxMJ* audioJunction = nullptr;     // unit, when it is one
        VosFxMJC* controlJunction = nullptr;  // unit, when it is one
        int32_t number = 0;
        bool control = false;
        bool junction = false;
        std::vector<Accumulator> accumulators;
        std::vector<int32_t> outControl;  // indexes into m_controlLinks
        std::vector<int32_t> outAudio;    // indexes into m_audioLinks
        std::vector<int32_t> inControl;
        std::vector<int32_t> inAudio;
    };

    void Clear();
    void ApplyAccumulators(UnitRecord& record);
    bool ValidRecord(int32_t number) const { return number >= 0 && number < GetRecordCount(); }
    intptr_t DescribeUnit(VosFxMUnitDescription* description);

    // Reader steps, VosFxM_Text.cpp.
    int32_t ReadElement(const std::string& text, size_t start, size_t end);
    void FinishReading();

    std::vector<UnitRecord> m_records;
    std::vector<ControlLink> m_controlLinks;
    std::vector<AudioLink> m_audioLinks;
    std::vector<int32_t> m_controlOrder;
    std::vector<int32_t> m_audioOrder;
    bool m_structureOnly = false;  // reading for an estimate: no unit is made
};

// Audio junction: the weighted sum of the blocks it received replaces the
// block. Its accumulator is sized by SetFormat.
class VosFxMJ : public VosFxP
{
public:
    static VosFxP* Construct(const VosFxInitRecord* record);
    ~VosFxMJ() override;

    // Keeps the format, reallocates the accumulator; -998 when it cannot.
    int32_t SetFormat(const VosFxFormat* format) override;
    // The accumulator into the block (cleared when there is none). 0.
    int32_t Process(int32_t* block, void* blockContext) override;
    // First input since the reset sets, later ones add input x gain.
    void AddInput(const int32_t* samples, int32_t gain) override;
    // Clears the accumulator and the count; the network calls it per block.
    void ResetInputs();

private:
    int32_t* m_accumulator = nullptr;
    int32_t m_samples = 0;
    int32_t m_inputs = 0;
};

// Control junction: sums control values (8.24 products) into one value.
class VosFxMJC : public VosFxP
{
public:
    static VosFxP* Construct(const VosFxInitRecord* record);

    int32_t SetFormat(const VosFxFormat* format) override;
    // Writes the accumulated value as the one output value. 0.
    int32_t Process(int32_t* block, void* blockContext) override;
    void AddInput(const int32_t* samples, int32_t gain) override;
    // 6 gives 1, every other selector 0.
    intptr_t GetInfo(int32_t selector) override;
    void ResetInputs();

private:
    int32_t m_value = 0;
    int32_t m_inputs = 0;
};
