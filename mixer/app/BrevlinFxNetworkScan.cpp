// The effect network text scan of the FX slot editor.
#include "mixer/app/BrevlinFxNetworkScan.h"

#include <cstring>

#include "mixer/app/BrevlinLimits.h"

namespace
{
const char kFxScanUnitStart[] = "unit t=\"";
// sizeof counts the terminating zero, so one is taken off to get the length to skip.
constexpr size_t kFxScanUnitStartLength = sizeof kFxScanUnitStart - 1;
const char kFxScanParameters[] = "p=\"";
constexpr size_t kFxScanParametersLength = sizeof kFxScanParameters - 1;

bool FxScanIsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
}  // namespace

BrevlinFxUnitSpan BrevlinFindEditableFxUnit(const char* text, int32_t length, BrevlinFxLayoutLookup lookup,
                                            void* context)
{
    BrevlinFxUnitSpan span;
    if (!text || length <= 0 || length > kBrevlinMaxFxTextBytes)
        return span;
    const std::string all(text, static_cast<size_t>(length));
    size_t at = all.find(kFxScanUnitStart);
    // The count includes junctions and units without a layout, so unitIndex is the place among all
    // units, not among the editable ones.
    for (int32_t unit = 1; at != std::string::npos && unit <= kBrevlinMaxFxScanUnits; ++unit)
    {
        const size_t typeStart = at + kFxScanUnitStartLength;
        const size_t typeEnd = all.find('"', typeStart);
        if (typeEnd == std::string::npos)
            break;
        const size_t next = all.find(kFxScanUnitStart, typeEnd + 1);
        const std::string type = all.substr(typeStart, typeEnd - typeStart);
        // Moved on before the tests below, so that each continue goes to the next unit instead of
        // repeating this one.
        at = next;
        if (type.empty() || type == "j" || type == "j/c")
            continue;
        std::string layout;
        if (!lookup || !lookup(type.c_str(), context, layout) || layout.empty())
            continue;
        span.found = true;
        span.type = type;
        span.layout = layout;
        span.unitIndex = unit;
        // Starts as an empty span just after the type's closing quote, the place where
        // BrevlinBuildNetworkText inserts a new attribute if no p= is found.
        span.start = span.end = static_cast<int32_t>(typeEnd + 1);
        // Only this unit's own p= attribute (a later unit's belongs to it).
        const size_t limit = next == std::string::npos ? all.size() : next;
        for (size_t p = all.find(kFxScanParameters, typeEnd + 1); p != std::string::npos && p < limit;
             p = all.find(kFxScanParameters, p + 1))
        {
            // Skips a longer attribute name that merely ends in p. Reading p - 1 stays in range
            // because the search starts after the type's closing quote.
            if (!FxScanIsSpace(all[p - 1]))
                continue;
            const size_t valueStart = p + kFxScanParametersLength;
            const size_t valueEnd = all.find('"', valueStart);
            // A value without a closing quote before the next unit is not taken, and the span
            // stays empty.
            if (valueEnd == std::string::npos || valueEnd > limit)
                break;
            span.hasParameters = true;
            // In <unit t="rev" p="1,2"> the type's closing quote is at 12 and p at 14, so start is
            // 17, end is 20 and the parameters are "1,2".
            span.start = static_cast<int32_t>(valueStart);
            span.end = static_cast<int32_t>(valueEnd);
            span.parameters = all.substr(valueStart, valueEnd - valueStart);
            break;
        }
        return span;
    }
    return span;
}

// The span must come from this same text, as only its bounds are checked here. With no parameters,
// unit t="rev" has start and end 12, and "5" gives unit t="rev" p="5".
std::string BrevlinBuildNetworkText(const char* text, int32_t length, const BrevlinFxUnitSpan& span,
                                    const char* parameters)
{
    if (!text || length < 0)
        return std::string();
    const std::string all(text, static_cast<size_t>(length));
    if (!span.found || span.start < 0 || span.end < span.start || span.end > length)
        return all;
    std::string out = all.substr(0, static_cast<size_t>(span.start));
    if (!span.hasParameters)
        out += " p=\"";
    out += parameters ? parameters : "";
    if (!span.hasParameters)
        out += "\"";
    // Resumes at end, so an existing value's own closing quote is kept and none is added for it.
    out += all.substr(static_cast<size_t>(span.end));
    return out;
}
