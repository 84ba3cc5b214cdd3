// Parameter texts arrive inside network texts, synth documents and the
// clipboard: any bytes must parse without reading outside the text, hand the
// setter only value texts inside it, and write back what they read.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/KxString.h"
#include "sound/graph/VosFxP.h"
#include "sound/graph/VosFxParameterText.h"

namespace {

struct Bounds
{
    const char* begin;
    const char* end;
    int32_t calls;
};

int32_t CheckAndWrite(void* context, int32_t id, const char* valueText)
{
    Bounds* bounds = static_cast<Bounds*>(context);
    if (valueText < bounds->begin || valueText > bounds->end)
        abort();
    ++bounds->calls;
    // Whatever was read, written as an integer entry, reads back the same.
    const int32_t value = ParseFxValue(valueText, 0);
    KxString full;
    AppendFxParameterInt(nullptr, &full, id, value, 0);
    int32_t again[2] = {0, 0};
    ParseFxParameterText(again, full.GetText(), [](void* out, int32_t readId, const char* text) {
        static_cast<int32_t*>(out)[0] = readId;
        static_cast<int32_t*>(out)[1] = ParseFxValue(text, 0);
        return 0;
    });
    if (again[0] != id || again[1] != value)
        abort();
    char printed[64];
    if (FormatFxFixed(printed, sizeof printed, value, 3) >= static_cast<int32_t>(sizeof printed))
        abort();
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);  // NUL-terminated copy
    const char* begin = text.c_str();
    Bounds bounds{begin, begin + std::strlen(begin), 0};
    ParseFxParameterText(&bounds, begin, CheckAndWrite);
    // An entry needs at least "0=" and most a ";" as well.
    if (bounds.calls > static_cast<int32_t>(size / 2) + 1)
        abort();

    ParseFxValue(begin, 0);
    ParseFxValue(begin, 1);

    VosFxP unit;
    if (!unit.Init(static_cast<const VosFxInitRecord*>(nullptr)))
        abort();
    unit.SetParametersText(begin);
    return 0;
}
