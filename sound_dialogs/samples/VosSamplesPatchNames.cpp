/*
 * Converts patch and bank numbers to list texts and back. Patch names come from the composer's
 * choice table with a plain number as the fallback, while the reverse functions parse only the
 * leading digits, so the wording after them does not matter except for the drum mark.
 */
#include "sound_dialogs/samples/VosSamplesPatchNames.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "composer/document/GemvaneParameterTable.h"

namespace
{
// Choice codes of the composer's vocabulary: melodic patches from 32, drum
// keys 27..87 from 160.
constexpr int32_t kMelodicChoiceBase = 32;
// Added to the key itself: 27 + 133 = 160 and 87 + 133 = 220.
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
    // A missing or empty table text falls through to the number, so drum key 20, outside the named
    // range, reads "D20".
    if (name && name[0]) return name;
    return Numbered(drum ? "D%d" : "%d", patch);
}

int32_t ProgramOfPatchName(const char* text)
{
    if (!text) return 0;
    int32_t n = 0;
    bool digits = false;
    // The bound stops the loop at six significant digits at most, well before n could overflow.
    // "001-Acoustic Grand Piano" gives 1 and so program 0.
    for (; *text >= '0' && *text <= '9' && n < 100000; ++text)
    {
        n = n * 10 + (*text - '0');
        digits = true;
    }
    return digits ? n - 1 : 0;
}

std::string NameOfBank(int32_t bank)
{
    // Unsigned bits let the top one be masked off: 0x80000001 reads "1 (drum)".
    const uint32_t bits = static_cast<uint32_t>(bank);
    char text[32];
    std::snprintf(text, sizeof text, "%d%s", static_cast<int32_t>(bits & 0x7FFFFFFFu),
                  (bits & 0x80000000u) ? " (drum)" : "");
    return text;
}

int32_t BankOfName(const char* text)
{
    if (!text) return 0;
    int64_t n = 0;
    // The sum is 64-bit and the loop ends once it passes INT32_MAX; the value is then clamped,
    // which keeps the top bit free for the drum mark.
    for (const char* p = text; *p >= '0' && *p <= '9' && n <= INT32_MAX; ++p) n = n * 10 + (*p - '0');
    uint32_t bank = static_cast<uint32_t>(n > INT32_MAX ? INT32_MAX : n);
    if (std::strstr(text, "(drum)")) bank |= 0x80000000u;
    return static_cast<int32_t>(bank);
}
