#pragma once
// The FX slot editor's reading of an effect network text: the first unit
// that has a parameter dialog (junctions never do) with the place of its
// parameter text, and the network text rebuilt with that unit's parameters
// replaced. Network texts are shared content: the scan reads at most
// kBrevlinMaxFxTextBytes and kBrevlinMaxFxScanUnits units. Any thread.
#include <cstdint>
#include <string>

// Where the first editable unit's parameter text lies in the network text.
struct BrevlinFxUnitSpan
{
    bool found = false;
    int32_t start = 0;      // first byte of the parameter text
    int32_t end = 0;        // one past its last byte (start when empty)
    int32_t unitIndex = 0;  // 1-based among all units of the text
    bool hasParameters = false;  // the unit carries p="..."
    std::string type;
    std::string layout;     // its dialog's layout path
    std::string parameters; // the parameter text as found
};

// The dialog layout path of a unit type, or false when it has none.
using BrevlinFxLayoutLookup = bool (*)(const char* type, void* context, std::string& layout);

// Scans the text for units ("unit t=" and a quoted type); a unit's
// parameter text is the quoted value of its own " p=" (searched only up to
// the next unit). Junctions ("j", "j/c") and empty types are skipped; every
// other type is offered to lookup. The first with a layout is returned.
BrevlinFxUnitSpan BrevlinFindEditableFxUnit(const char* text, int32_t length, BrevlinFxLayoutLookup lookup,
                                            void* context);

// The text up to the span, the parameters (inside ` p="..."` inserted after
// the type's closing quote when the unit had none), then the rest. The text
// unchanged when the span does not fit it.
std::string BrevlinBuildNetworkText(const char* text, int32_t length, const BrevlinFxUnitSpan& span,
                                    const char* parameters);
