#pragma once
// What the synth documents send to the soft-synth module: keyed line
// messages (network texts, unit parameters, connections) and bank
// assignments. The soft-synth module implements it; it applies each message
// under the sound lock where the engine needs it. Controlling thread.
#include <cstdint>

class VosMomDls;
class VosFxP;

// Keys of line messages.
enum : int32_t
{
    VOS_SOFTSYNTH_KEY_LINE_UNIT = 15,            // a line's borrowed unit, or one of its parameters
    VOS_SOFTSYNTH_KEY_EFFECTS = 16,              // "<effects" text, or a unit of an insert/global network
    VOS_SOFTSYNTH_KEY_VOICE_NETWORK = 17,        // one "<fxms" block, or a unit of a voice-network set
    VOS_SOFTSYNTH_KEY_EFFECTS_CONTROLLER = 28,   // controller scale (parameter 132) of an insert/global network
    VOS_SOFTSYNTH_KEY_EFFECTS_INPUT = 29,        // audio input gain (parameter 131) of an insert/global network
    VOS_SOFTSYNTH_KEY_VOICE_CONTROLLER = 30,     // controller scale of a voice-network set
    VOS_SOFTSYNTH_KEY_VOICE_INPUT = 31,          // audio input gain of a voice-network set
};

// One line message; zero-filled, then size, line and one payload.
struct VosSoftSynthLineRecord
{
    int32_t size;
    int32_t line;             // 0..15, -1 the global network
    const char* text;         // text form: a complete block
    int32_t textLength;       // bytes
    const char* parameters;   // unit form: a unit parameter text
    int32_t unit;             // unit form: the unit's index in the network
    const void* connection;   // connection form: the caller's connection record
    // Key 15 only (read when the record's size covers them):
    uint8_t noPan;            // 1 turns the line's pan off
    uint8_t noSends;          // 1 turns the line's reverb and chorus sends off
    VosFxP* lineUnit;         // the borrowed unit (kept alive by the sender)
};

// The record's name in the sound-design panels and adapters.
using VosSynthValueRecord = VosSoftSynthLineRecord;

// Kinds of bank assignments.
enum : int32_t
{
    VOS_BANK_LOAD_ALL_ITEM = 4,    // a document's load-all item
    VOS_BANK_ASSIGN_ALL = 5,       // every instrument under its own bank and program
    VOS_BANK_UNLOAD_ALL = 6,       // every assignment of the module removed
    VOS_BANK_LOAD_BANK_ITEM = 8,
    VOS_BANK_ASSIGN_BANK = 9,
    VOS_BANK_LOAD_PATCH_ITEM = 22,
    VOS_BANK_ASSIGN_PATCH = 23,
};

// Laid out as the soft-synth module's own bank-assignment record.
struct KxBankAssignment
{
    int32_t size;
    VosMomDls* bank;        // the module; the receiver takes its own reference while it names it
    int32_t kind;
    int32_t targetBank;
    int32_t targetProgram;
    int32_t sourceBank;
    int32_t sourceProgram;
};

class VosSoftSynthSink
{
public:
    virtual ~VosSoftSynthSink() = default;
    // A keyed line message; the answer is not examined by the documents.
    virtual int32_t SetValue(int32_t key, const VosSoftSynthLineRecord* record) = 0;
    // A bank assignment: 0 accepted, anything else refused.
    virtual int32_t RegisterBank(const KxBankAssignment* assignment) = 0;
};
