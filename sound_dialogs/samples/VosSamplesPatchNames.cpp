#include "sound_dialogs/samples/VosSamplesPatchNames.h"

#include <cstdio>

#include "composer/document/GemvaneParameterTable.h"

namespace
{
// Choice codes of the composer's vocabulary: melodic patches from 32, drum
// keys 27..87 from 160.
constexpr int32_t kMelodicChoiceBase = 32;
constexpr int32_t kDrumChoiceBase = 133;
constexpr int32_t kFirstNamedDrumKey = 27;
constexpr int32_t kLastNamedDrumKey = 87;

std::string Numbered(const char* format, int32_t n)
{
    char text[24];
    std::snprintf(text, sizeof text, format, n);
    return text;
}
}  // namespace

std::string NameOfPatch(int32_t patch, bool drum)
{
    const char* name = nullptr;
    if (drum && patch >= kFirstNamedDrumKey && patch <= kLastNamedDrumKey)
        name = GemvaneChoiceText(patch + kDrumChoiceBase);
    else if (!drum && patch >= 0 && patch <= 127)
        name = GemvaneChoiceText(patch + kMelodicChoiceBase);
    if (name && name[0]) return name;
    return Numbered(drum ? "D%d" : "%d", patch);
}

int32_t ProgramOfPatchName(const char* text)
{
    if (!text) return 0;
    int32_t n = 0;
    bool digits = false;
    for (; *text >= '0' && *text <= '9' && n < 100000; ++text)
    {
        n = n * 10 + (*text - '0');
        digits = true;
    }
    return digits ? n - 1 : 0;
}
