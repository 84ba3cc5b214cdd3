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
    GemvaneValueEdit* next = nullptr;  // the document's lists of handed-over and taken edits
    Gemvane_File_ParameterInstance* value = nullptr;
    // The new text: the row's default text or `owned`. An edit of the arrays only (a
    // rule weight or an envelope point) keeps the text: `text` is then the value's own.
    const char* text = nullptr;
    char* owned = nullptr;
    bool keepsText = false;
    int64_t patternElements = 0;
    bool hasElements = false;
    bool hasEnvelope = false;
    int32_t elements[kZnMaxRuleElements] = {};
    int32_t envelope[kZnEnvelopePoints] = {};
    ZnPreparedValue* prepared = nullptr;  // for the runtime object's setter; null when it has none
    bool taken = false;                   // swapped in: `owned` belongs to the value
    char* replaced = nullptr;             // the owned text it replaced, freed with the record

    GemvaneValueEdit() = default;
    GemvaneValueEdit(const GemvaneValueEdit&) = delete;
    GemvaneValueEdit& operator=(const GemvaneValueEdit&) = delete;
    // Frees what it replaced, its prepared form and, when never taken, its own text.
    ~GemvaneValueEdit();
};
