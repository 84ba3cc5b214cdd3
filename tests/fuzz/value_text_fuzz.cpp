// Value texts of composer documents come from other people's files: envelopes,
// rule elements and patch texts must parse without reading or writing out of bounds.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "composer/document/GemvaneParameterTable.h"
#include "composer/document/ZnValueText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);  // NUL-terminated copy

    int32_t points[kZnEnvelopePoints];
    ZnParseEnvelope(text.c_str(), points);
    for (int32_t p : points)
    {
        if (p < 0 || p > kZnEnvelopeMaxLevel)
            abort();
    }
    char buffer[kZnValueTextBufferSize];
    if (ZnFormatEnvelope(points, buffer, sizeof buffer) >= static_cast<int32_t>(sizeof buffer))
        abort();
    // A formatted envelope reads back to the same integer levels.
    int32_t again[kZnEnvelopePoints];
    ZnParseEnvelope(buffer, again);
    for (int32_t i = 0; i < kZnEnvelopePoints; ++i)
    {
        if ((again[i] >> 16) != (points[i] >> 16))
            abort();
    }

    for (int32_t count : {12, 9})
    {
        int32_t elements[kZnMaxRuleElements];
        ZnParseRuleWeights(text.c_str(), elements, count);
        for (int32_t i = 0; i < count; ++i)
        {
            if (elements[i] < 0)
                abort();
        }
        FormatValueList(elements, count, buffer, sizeof buffer);
    }

    int32_t program, msb, lsb;
    bool hasMsb, hasLsb, drum;
    ParseNoteSpec(text.c_str(), &program, &msb, &hasMsb, &lsb, &hasLsb, &drum);
    if (program < 0 || program > 127 || msb < 0 || msb > 127 || lsb < 0 || lsb > 127)
        abort();
    return 0;
}
