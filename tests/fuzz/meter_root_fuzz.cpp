// Meters, root names and word lists come from other people's documents: they must
// parse to usable values (bars of 20 ticks or more, roots 56..68) without reading
// past the text.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "composer/core/ZnMeter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size); // NUL-terminated copy

    ZnMeter meter;
    ZnParseMeter(text.c_str(), meter);
    if (meter.barLength < 20 || meter.barLength > 6000 || (meter.denominator != 4 && meter.denominator != 8))
        abort();

    const int root = ZnRootNoteValue(text.c_str());
    if (root < 56 || root > 68)
        abort();

    const int words = ZnWordCount(text.c_str());
    for (int i = 0; i < words; ++i) {
        const int offset = ZnWordOffset(text.c_str(), i);
        if (offset < 0 || static_cast<size_t>(offset) >= text.size())
            abort();
    }
    if (ZnWordOffset(text.c_str(), words) != -1)
        abort();
    return 0;
}
