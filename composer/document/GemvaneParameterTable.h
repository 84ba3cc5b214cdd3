#pragma once
// The schema of a composer document: the seven object types, one row per
// parameter of each type, and the fixed texts of choice values with their codes.
// All tables are static, read-only and terminated by a row without a name (text);
// every lookup is a linear walk in stored order and allocates nothing (any thread).
#include <cstdint>

// Object type numbers.
enum ZnObjectType : int32_t
{
    kZnObjectFile = 1,
    kZnObjectFrequencyJumpRule = 2, // shown to users as "Next Note Rule"
    kZnObjectHarmonyRule = 3,
    kZnObjectRhythmRule = 4,
    kZnObjectScaleRule = 5,
    kZnObjectPiece = 6,
    kZnObjectVoice = 7,
};
constexpr int32_t kZnObjectTypeCount = 7;

// Parameter kinds: fix the syntax of a value text and how it is encoded (17 is unused).
enum ZnParameterKind : int32_t
{
    kZnKindText = 1,
    kZnKindInteger = 2,
    kZnKindFactor = 3,
    kZnKindPitch = 4,
    kZnKindChoice = 5,
    kZnKindPatch = 6,
    kZnKindRoots = 7,
    kZnKindControllerNumber = 8,
    kZnKindValueList = 9,
    kZnKindEnvelope = 10,
    kZnKindHarmonyRuleName = 11,
    kZnKindScaleRuleName = 12,
    kZnKindNextNoteRuleName = 13,
    kZnKindRhythmRuleName = 14,
    kZnKindVoiceName = 15,
    kZnKindVoiceType = 16,
    kZnKindNotes = 18,
    kZnKindPatterns = 19,
    kZnKindScript = 20,
};

// The object type an instance-name kind (11 to 15) refers to; 0 for other kinds.
constexpr int32_t ZnReferencedObjectType(int32_t kind)
{
    switch (kind) {
    case kZnKindHarmonyRuleName: return kZnObjectHarmonyRule;
    case kZnKindScaleRuleName: return kZnObjectScaleRule;
    case kZnKindNextNoteRuleName: return kZnObjectFrequencyJumpRule;
    case kZnKindRhythmRuleName: return kZnObjectRhythmRule;
    case kZnKindVoiceName: return kZnObjectVoice;
    default: return 0;
    }
}

struct ZnObjectTypeRow
{
    int32_t type;
    const char* name;    // internal and tab-text name; null ends the table
    const char* xmlName; // XML element name, and the compact JSON key letter
    const char* label;   // what users see; names the File and Piece instances
};

struct ZnParameterRow
{
    int32_t objectType;
    int32_t id;              // unique across the whole table
    const char* name;        // null ends the table
    const char* defaultText;
    int32_t kind;            // ZnParameterKind
    int32_t minimum;         // vocabulary codes for kinds 5, 6, 7, 16; editor range for 2, 3, 4
    int32_t maximum;
    // True when the row's setter applies the value to a runtime object (at build and on
    // every change while playing); the setters themselves belong to the runtime.
    bool live;
    const char* shortLabel;  // shown instead of the name where present; may be null
};

struct ZnChoiceRow
{
    int32_t code;            // 0 ends the table
    const char* text;
};

constexpr int32_t kZnParameterRowCount = 176;
constexpr int32_t kZnChoiceRowCount = 299;

// The tables, each ending with its terminator row.
const ZnObjectTypeRow* ZnObjectTypeTable();
const ZnParameterRow* ZnObjectParameterTable();
const ZnChoiceRow* ZnChoiceVocabularyTable();

// Row name of a type number; null when no row has it.
const char* GemvaneObjectTypeName(int32_t type);
// Type of the first row whose name, label or XML name equals the text exactly; 0 when none.
int32_t GemvaneObjectTypeFromName(const char* text);
// Object type row of a type number; null when none.
const ZnObjectTypeRow* ZnFindObjectTypeRow(int32_t type);

// Parameter row with this id; null when none.
const ZnParameterRow* ZnFindParameterRow(int32_t id);

// Text of the vocabulary row with this code: "" for an unknown non-zero code, null for 0.
const char* GemvaneChoiceText(int32_t code);
// Code of the first row in stored order whose text equals the text exactly; -1 when none.
int32_t GemvaneChoiceCodeFromText(const char* text);

// Reads a patch text: optional white space, optional "D"/"d" (drum), a decimal number,
// optionally "." bank MSB and "." bank LSB; the rest is ignored. Program is the number
// minus 1 (the number itself for a drum); all three are clamped to 0..127. Every output
// is 0 or false when its part is missing. Null text reads as empty.
void ParseNoteSpec(const char* text, int32_t* program, int32_t* bankMsb, bool* msbPresent,
                   int32_t* bankLsb, bool* lsbPresent, bool* drum);
