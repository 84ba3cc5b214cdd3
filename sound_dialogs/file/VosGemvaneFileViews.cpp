/*
 * Holds the parameter groups as constant data and finds one by object label and item text. Each
 * table row pairs an entry text with a list of ids. A lookup walks the rows in order, tests the
 * label against the start of the entry and the item against what follows its first hyphen, and
 * returns a pointer into the table.
 */
#include "sound_dialogs/file/VosGemvaneFileViews.h"

#include <cstring>

namespace
{
// The closing 0 is the only mark of a list's end, so 0 cannot serve as an id. Lists may share ids:
// 53, 54, 56, 57 and 139 are also in the next one.
constexpr int32_t kVosGfvBasics[] = {69, 50, 48, 296, 49, 43, 44, 53, 54, 56, 57, 139, 0};
constexpr int32_t kVosGfvAmbient[] = {50, 33, 36, 37, 34, 35, 53, 54, 56, 57, 139, 0};
constexpr int32_t kVosGfvFollowing[] = {50, 41, 102, 101, 99, 100, 103, 42, 98, 0};
constexpr int32_t kVosGfvRepeat[] = {50, 138, 38, 135, 136, 137, 39, 0};
constexpr int32_t kVosGfvPatterns[] = {50, 51, 52, 80, 81, 82, 104, 97, 0};
constexpr int32_t kVosGfvChords[] = {50, 192, 200, 195, 201, 197, 194, 199, 202, 203, 193, 198, 0};
constexpr int32_t kVosGfvRules[] = {50, 62, 61, 63, 64, 46, 303, 0};
constexpr int32_t kVosGfvArticulation[] = {325, 326, 327, 328, 0};
constexpr int32_t kVosGfvControllers[] = {50, 86, 165, 58, 40, 109, 55, 60, 0};
constexpr int32_t kVosGfvMicroController1[] = {50, 184, 185, 186, 187, 188, 189, 190, 191, 304, 212, 306, 0};
// Runs parallel to the list above, position by position: 204 answers 184, 305 answers 304, 213
// answers 212.
constexpr int32_t kVosGfvMicroController2[] = {50, 204, 205, 206, 207, 208, 209, 210, 211, 305, 213, 307, 0};
constexpr int32_t kVosGfvMicroNoteDelay[] = {50, 148, 146, 147, 0};
constexpr int32_t kVosGfvMicroPitch[] = {50, 157, 140, 150, 149, 151, 152, 0};
constexpr int32_t kVosGfvMicroEnvelope[] = {50, 154, 153, 155, 156, 0};
constexpr int32_t kVosGfvNoteToCc[] = {50, 297, 298, 299, 300, 301, 302, 0};
constexpr int32_t kVosGfvUserEnv1[] = {50, 292, 293, 70, 0};
constexpr int32_t kVosGfvUserEnv2[] = {50, 294, 295, 59, 0};
constexpr int32_t kVosGfvVelocity[] = {50, 65, 0};
constexpr int32_t kVosGfvVelocityRange[] = {50, 66, 0};
constexpr int32_t kVosGfvVelocityChange[] = {50, 67, 0};
constexpr int32_t kVosGfvVelocityChangeRange[] = {50, 68, 0};
constexpr int32_t kVosGfvScale[] = {7, 0};
constexpr int32_t kVosGfvHarmony[] = {5, 0};
constexpr int32_t kVosGfvNextNote[] = {6, 0};
constexpr int32_t kVosGfvRhythm[] = {8, 0};
}  // namespace

// The header's count fixes the size; with fewer rows than that, the lookup would reach null
// entries.
const VosGemvaneFileView kVosGemvaneFileViews[kVosGemvaneFileViewCount] = {
    {"Voice - Basics", kVosGfvBasics},
    {"Voice - Ambient", kVosGfvAmbient},
    {"Voice - Following", kVosGfvFollowing},
    {"Voice - Repeat", kVosGfvRepeat},
    {"Voice - Patterns", kVosGfvPatterns},
    {"Voice - Chords", kVosGfvChords},
    {"Voice - Rules", kVosGfvRules},
    {"Voice - Articulation", kVosGfvArticulation},
    {"Voice - Controllers", kVosGfvControllers},
    {"Voice - Micro Controller 1", kVosGfvMicroController1},
    {"Voice - Micro Controller 2", kVosGfvMicroController2},
    {"Voice - Micro Note Delay", kVosGfvMicroNoteDelay},
    {"Voice - Micro Pitch", kVosGfvMicroPitch},
    {"Voice - Micro User Envelope 1", kVosGfvMicroEnvelope},
    {"Voice - Note to MIDI CC Map", kVosGfvNoteToCc},
    {"Voice - User Env 1 - Volume", kVosGfvUserEnv1},
    {"Voice - User Env 2 - Pan", kVosGfvUserEnv2},
    {"Voice - Env - Velocity", kVosGfvVelocity},
    {"Voice - Env - Vel Range", kVosGfvVelocityRange},
    {"Voice - Env - Vel Change", kVosGfvVelocityChange},
    {"Voice - Env - Vel Ch Range", kVosGfvVelocityChangeRange},
    {"Scale Rule", kVosGfvScale},
    {"Harmony Rule", kVosGfvHarmony},
    {"Next Note Rule", kVosGfvNextNote},
    {"Rhythm Rule", kVosGfvRhythm},
};

const char* VosGemvaneFileViewItem(const char* entry)
{
    if (!entry) return "";
    // Only the first hyphen splits: "Voice - Env - Velocity" gives "Env - Velocity". The result
    // points into entry, not to a copy.
    const char* hyphen = std::strchr(entry, '-');
    if (!hyphen) return entry;
    return hyphen[1] == ' ' ? hyphen + 2 : hyphen + 1;
}

const VosGemvaneFileView* VosGemvaneFileFindView(const char* label, const char* item)
{
    if (!label || !item) return nullptr;
    const size_t n = std::strlen(label);
    // The label need only be a prefix, but the item must match whole. "Scale Rule" has no hyphen,
    // so it is both label and item.
    for (const VosGemvaneFileView& view : kVosGemvaneFileViews)
        if (std::strncmp(view.entry, label, n) == 0 && std::strcmp(VosGemvaneFileViewItem(view.entry), item) == 0)
            return &view;
    return nullptr;
}

bool VosGemvaneFileIsPreferred(int32_t id)
{
    // Each of these ids is in one list only, so no group holds two.
    return id == 36 || id == 41 || id == 48 || id == 51 || id == 135 || id == 192;
}

