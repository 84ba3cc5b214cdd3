/*
 * Maps an object name and a group name to a constant, zero-terminated list of parameter ids, and
 * maps such a list back to its view number. FindParameterGroupView compares names to pick a
 * number, and ViewIds uses that number as an index into kViews. GetParameterGroupViewNumber goes
 * the other way by comparing addresses, so it recognises just the very arrays handed out here.
 * Nothing is allocated or changed, and callers must not free or copy the lists if they want the
 * number back.
 */
#include "editor/views/GemvaneParameterGroupView.h"

#include <cstring>

// An item's position is not its view number: "Voice - Basics" is item 0 but view 9, and "File" is
// the last item but view 0. The group is what follows the first " - ", since some groups contain
// that separator themselves, as in "Voice - User Env 1 - Volume".
const char* const kGemvaneParameterGroupItems[kGemvaneParameterGroupItemCount] = {
    "Voice - Basics", "Voice - Ambient", "Voice - Following", "Voice - Repeat", "Voice - Patterns",
    "Voice - Chords", "Voice - Rules", "Voice - Scripts", "Voice - Comments", "Voice - Articulation",
    "Voice - Controllers", "Voice - Micro Controller 1", "Voice - Micro Controller 2", "Voice - Micro Note Delay",
    "Voice - Micro Pitch", "Voice - Micro User Envelope 1", "Voice - Note to MIDI CC Map",
    "Voice - User Env 1 - Volume", "Voice - User Env 2 - Pan", "Voice - Env - Velocity", "Voice - Env - Vel Range",
    "Voice - Env - Vel Change", "Voice - Env - Vel Ch Range", "Scale Rule", "Harmony Rule", "Next Note Rule",
    "Rhythm Rule", "Piece - Basics", "Piece - Tempo", "Piece - Rules", "Piece - Roots", "Piece - Scripts", "File"};

namespace
{
// The closing 0 is the only mark of a list's end, so each list needs it and 0 cannot serve as a
// parameter id.
constexpr int32_t kFile[] = {3, 4, 311, 0};
constexpr int32_t kParameterGroupViewNextNote[] = {6, 0};
constexpr int32_t kParameterGroupViewHarmony[] = {5, 0};
constexpr int32_t kParameterGroupViewRhythm[] = {8, 0};
constexpr int32_t kParameterGroupViewScale[] = {7, 0};
constexpr int32_t kPieceBasics[] = {324, 15, 16, 17, 18, 291, 14, 0};
constexpr int32_t kPieceTempo[] = {10, 11, 73, 72, 71, 0};
constexpr int32_t kPieceRules[] = {27, 26, 25, 0};
constexpr int32_t kPieceRoots[] = {19, 0};
constexpr int32_t kPieceScripts[] = {312, 314, 315, 318, 320, 0};
// The voice lists start with id 50, except kVoiceArticulation. An id may stand in several views:
// 53, 54, 56, 57 and 139 are here and in kVoiceAmbient.
constexpr int32_t kVoiceBasics[] = {50, 48, 296, 49, 69, 43, 44, 53, 54, 56, 57, 139, 0};
constexpr int32_t kVoiceAmbient[] = {50, 33, 36, 37, 34, 35, 53, 54, 56, 57, 139, 0};
constexpr int32_t kVoiceFollowing[] = {50, 41, 102, 101, 99, 100, 103, 42, 98, 0};
constexpr int32_t kVoiceRepeat[] = {50, 138, 38, 135, 136, 137, 39, 0};
constexpr int32_t kVoicePatterns[] = {50, 51, 52, 80, 81, 82, 104, 97, 0};
constexpr int32_t kVoiceRules[] = {50, 62, 61, 63, 64, 46, 303, 0};
constexpr int32_t kVoiceControllers[] = {50, 86, 165, 58, 40, 109, 55, 60, 0};
constexpr int32_t kVoiceMicroPitch[] = {50, 157, 140, 150, 149, 151, 152, 0};
constexpr int32_t kVoiceMicroEnvelope[] = {50, 154, 153, 155, 156, 0};
constexpr int32_t kVoiceMicroNoteDelay[] = {50, 148, 146, 147, 0};
constexpr int32_t kVoiceMicroController1[] = {50, 184, 185, 186, 187, 188, 189, 190, 191, 304, 212, 306, 0};
constexpr int32_t kVoiceMicroController2[] = {50, 204, 205, 206, 207, 208, 209, 210, 211, 305, 213, 307, 0};
constexpr int32_t kVoiceUserEnvelope1[] = {50, 292, 293, 70, 0};
constexpr int32_t kVoiceVelocity[] = {50, 65, 0};
constexpr int32_t kVoiceVelocityRange[] = {50, 66, 0};
constexpr int32_t kVoiceVelocityChange[] = {50, 67, 0};
constexpr int32_t kVoiceVelocityChangeRange[] = {50, 68, 0};
constexpr int32_t kVoiceUserEnvelope2[] = {50, 294, 295, 59, 0};
constexpr int32_t kVoiceNoteToCc[] = {50, 297, 298, 299, 300, 301, 302, 0};
constexpr int32_t kVoiceChords[] = {50, 192, 200, 195, 201, 197, 194, 199, 202, 203, 193, 198, 0};
constexpr int32_t kVoiceScripts[] = {50, 313, 316, 322, 317, 319, 321, 0};
constexpr int32_t kVoiceComments[] = {50, 234, 235, 0};
constexpr int32_t kVoiceArticulation[] = {325, 326, 327, 328, 0};

struct View
{
    // Must equal the row's position in kViews, because one lookup goes by index and the other
    // returns this field.
    int32_t number;
    // Also the key of the reverse lookup, so two views must not share one array.
    const int32_t* ids;
};

// Indexed by view number.
constexpr View kViews[kGemvaneParameterGroupViewCount] = {
    {0, kFile},
    {1, kParameterGroupViewNextNote},
    {2, kParameterGroupViewHarmony},
    {3, kParameterGroupViewRhythm},
    {4, kParameterGroupViewScale},
    {5, kPieceBasics},
    {6, kPieceTempo},
    {7, kPieceRules},
    {8, kPieceRoots},
    {9, kVoiceBasics},
    {10, kVoiceAmbient},
    {11, kVoiceFollowing},
    {12, kVoiceRepeat},
    {13, kVoicePatterns},
    {14, kVoiceRules},
    {15, kVoiceControllers},
    {16, kVoiceMicroPitch},
    {17, kVoiceMicroEnvelope},
    {18, kVoiceMicroNoteDelay},
    {19, kVoiceMicroController1},
    {20, kVoiceMicroController2},
    {21, kVoiceUserEnvelope1},
    {22, kVoiceVelocity},
    {23, kVoiceVelocityRange},
    {24, kVoiceVelocityChange},
    {25, kVoiceVelocityChangeRange},
    {26, kVoiceUserEnvelope2},
    {27, kVoiceNoteToCc},
    {28, kVoiceChords},
    {29, kVoiceScripts},
    {30, kPieceScripts},
    {31, kVoiceComments},
    {32, kVoiceArticulation},
};

// The voice's groups other than Basics, by name.
struct VoiceGroup
{
    const char* name;
    int32_t view;
};
// View 30 is absent because it belongs to the Piece: "Scripts" means 29 for a voice and 30 for a
// piece. "Basics" is handled before this table is searched.
constexpr VoiceGroup kVoiceGroups[] = {
    {"Ambient", 10},
    {"Following", 11},
    {"Repeat", 12},
    {"Patterns", 13},
    {"Rules", 14},
    {"Controllers", 15},
    {"Micro Pitch", 16},
    {"Micro User Envelope 1", 17},
    {"Micro Note Delay", 18},
    {"Micro Controller 1", 19},
    {"Micro Controller 2", 20},
    {"User Env 1 - Volume", 21},
    {"Env - Velocity", 22},
    {"Env - Vel Range", 23},
    {"Env - Vel Change", 24},
    {"Env - Vel Ch Range", 25},
    {"User Env 2 - Pan", 26},
    {"Note to MIDI CC Map", 27},
    {"Chords", 28},
    {"Scripts", 29},
    {"Comments", 31},
    {"Articulation", 32},
};

// strcmp does not accept null, so callers replace null names first.
bool Is(const char* a, const char* b)
{
    return std::strcmp(a, b) == 0;
}

const int32_t* ViewIds(int32_t number)
{
    // No range check: the number must be from 0 to 32.
    return kViews[number].ids;
}
}  // namespace

const int32_t* FindParameterGroupView(const char* objectName, const char* groupName)
{
    const char* object = objectName != nullptr ? objectName : "";
    const char* group = groupName != nullptr ? groupName : "";
    // Matters for "Piece" and "Voice" alone; the other objects have one view and their group is
    // ignored.
    const bool basics = *group == 0 || Is(group, "Basics");
    if (Is(object, "File")) return ViewIds(0);
    if (Is(object, "Piece"))
    {
        if (basics) return ViewIds(5);
        if (Is(group, "Tempo")) return ViewIds(6);
        if (Is(group, "Rules")) return ViewIds(7);
        if (Is(group, "Scripts")) return ViewIds(30);
        // Reached by "Roots" and by any other Piece group not named above.
        return ViewIds(8);
    }
    if (!Is(object, "Voice"))
    {
        if (Is(object, "Scale Rule")) return ViewIds(4);
        if (Is(object, "Harmony Rule")) return ViewIds(2);
        // Both names share view 1.
        if (Is(object, "Next Note Rule") || Is(object, "Frequency Jump Rule")) return ViewIds(1);
        if (Is(object, "Rhythm Rule")) return ViewIds(3);
        return ViewIds(0);
    }
    if (basics) return ViewIds(9);
    // For example, "Voice" with "Env - Velocity" finds view 22, whose list is 50, 65 and the
    // closing 0.
    for (const VoiceGroup& g : kVoiceGroups)
        if (Is(group, g.name)) return ViewIds(g.view);
    return ViewIds(0);
}

int32_t GetParameterGroupViewNumber(const int32_t* view)
{
    // Compares pointers, not ids, so a copy of a list is not found. The result 0 is also the
    // number of the "File" view and cannot be told from a failed search.
    for (const View& v : kViews)
        if (v.ids == view) return v.number;
    return 0;
}
