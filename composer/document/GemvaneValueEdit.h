#pragma once
// One edit of a value, built whole by the editing thread (its text copied, its arrays
// parsed, what the runtime's setter derives from it prepared) so that putting it in
// place is a swap: under the document lock, or by the render at the start of a block
// when the edit is handed to it. After the swap the record keeps what it replaced,
// and is freed with it off the render. Allocates: built and freed off the audio thread.
#include <cstdint>

#include "composer/document/ZnValueText.h"

class Gemvane_File_ParameterInstance;
struct ZnPreparedValue;

struct GemvaneValueEdit
{
    GemvaneValueEdit* next = nullptr;  // the document's list of taken edits
    Gemvane_File_ParameterInstance* value = nullptr;
    // The new text: the row's default text or `owned` (an edit of one rule weight or
    // envelope point copies the text as it reads).
    const char* text = nullptr;
    char* owned = nullptr;
    // Whether the runtime object's setter runs: a new text's does; a weight or point
    // is read in place (unless it replaced a new text the render had not taken).
    bool runsSetter = true;
    int64_t patternElements = 0;
    bool hasElements = false;
    bool hasEnvelope = false;
    int32_t elements[kZnMaxRuleElements] = {};
    int32_t envelope[kZnEnvelopePoints] = {};
    ZnPreparedValue* prepared = nullptr;  // for the runtime object's setter; null when it has none
    bool taken = false;                   // swapped in: `owned` belongs to the value
    char* replaced = nullptr;             // the owned text it replaced, freed with the record
    // Replaced in its slot while a take that may be swapping it in ran: freed once
    // that many takes have ended.
    uint64_t freeAfter = 0;
    // When it was set, in the document's order of sets (0: a value being made or
    // read): a take skips a record older than what the value holds, so the newest
    // set wins wherever it was made.
    uint64_t order = 0;

    GemvaneValueEdit() = default;
    GemvaneValueEdit(const GemvaneValueEdit&) = delete;
    GemvaneValueEdit& operator=(const GemvaneValueEdit&) = delete;
    // Frees what it replaced, its prepared form and, when never taken, its own text.
    ~GemvaneValueEdit();
};
