// The FX slot editor reads network texts from mixes and preset files: scan
// them for the first editable unit (a fixed lookup stands in for the unit
// factory), rebuild the text with new parameters and check the rebuilt text
// keeps everything outside the span.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "mixer/app/BrevlinFxNetworkScan.h"

namespace
{
bool FxSlotScanFuzzLookup(const char* type, void*, std::string& layout)
{
    // Every type but one containing "x" has a dialog.
    if (std::string(type).find('x') != std::string::npos)
        return false;
    layout = std::string("quenvar/sylbrin/fx/") + type + "/gui.xml";
    return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    const char* text = reinterpret_cast<const char*>(data);
    const int32_t length = static_cast<int32_t>(size);
    const BrevlinFxUnitSpan span = BrevlinFindEditableFxUnit(text, length, &FxSlotScanFuzzLookup, nullptr);
    if (!span.found)
        return 0;
    if (span.start < 0 || span.end < span.start || span.end > length || span.unitIndex < 1)
        std::abort();
    const std::string params = "1024=0.5;1025=3;";
    const std::string rebuilt = BrevlinBuildNetworkText(text, length, span, params.c_str());
    const std::string head(text, static_cast<size_t>(span.start));
    const std::string tail(text + span.end, static_cast<size_t>(length - span.end));
    if (rebuilt.compare(0, head.size(), head) != 0 ||
        rebuilt.compare(rebuilt.size() - tail.size(), tail.size(), tail) != 0)
        std::abort();
    // Scanned again (within the scan's size bound) the same unit is found at
    // the same place, now with the new parameters.
    if (rebuilt.size() > 262144)
        return 0;
    const BrevlinFxUnitSpan again = BrevlinFindEditableFxUnit(rebuilt.data(), static_cast<int32_t>(rebuilt.size()),
                                                              &FxSlotScanFuzzLookup, nullptr);
    if (!again.found || again.unitIndex != span.unitIndex || again.parameters != params)
        std::abort();
    return 0;
}
