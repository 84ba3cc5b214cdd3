/*
 * Holds the constant preset tables and answers lookups by name and by row. RulePresetTableOf picks
 * the table for a kind, together with a row count taken from the array itself. The lookup by name
 * accepts other kinds and searches the scale table, while the two lookups by row refuse them. What
 * they return are string literals, so the pointers stay valid and are not to be freed.
 */
#include "editor/rules/GemvaneRulePresets.h"

#include <cstring>

namespace
{
// One preset. The weights are numbers separated by single spaces, and a filled row has as many as
// the others in its table: 13 for harmony and next note, 12 for scale, 9 for rhythm.
struct RulePresetRow
{
    const char* name;
    const char* weights;
};

const RulePresetRow kRulePresetsHarmony[] = {
    {"Use Cell Rules", ""},
    {"Custom", ""},
    {"Default", ".0469 0 0 .079 .1099 .127 .079 .079 .079 .0149 .012 0 0"},
};

const RulePresetRow kRulePresetsNextNote[] = {
    {"Use Cell Rules", ""},
    {"Custom", ""},
    {"Default", ".0379 .127 .127 .0879 .0379 .025 .012 .012 .012 .012 .006 .003 0"},
};

// A new scale belongs at the end, although the names after "Minor" run alphabetically: a row put
// in before "Dorian" would make a stored index 5 mean something else.
const RulePresetRow kRulePresetsScale[] = {
    {"Use Cell Rules", ""},
    {"Custom", ""},
    {"Default", ".127 0 .063 0 .127 .063 0 .127 0 .063 0 .063"},
    {"Major", "1.0000 0.0000 0.4961 0.0000 1.0000 0.4961 0.0000 1.0000 0.0000 0.4961 0.0000 0.4961"},
    {"Minor", "1.0000 0.0000 1.0000 1.0000 0.0000 1.0000 0.0000 1.0000 1.0000 0.0000 1.0000 0.0000"},
    {"Dorian", "1.0000 0.0000 0.4961 0.4961 0.0000 0.4961 0.0000 1.0000 0.0000 0.4961 0.4961 0.0000"},
    {"Hypodorian", "1.0000 0.0000 0.4961 0.4961 0.0000 0.4961 0.0000 1.0000 0.4961 0.0000 0.4961 0.0000"},
    {"Hypolydian", "1.0000 0.0000 0.4961 0.0000 1.0000 0.4961 0.0000 1.0000 0.0000 0.4961 0.0000 0.4961"},
    {"Hypomixolydian", "1.0000 0.0000 0.4961 0.4961 0.0000 0.4961 0.0000 1.0000 0.0000 0.4961 0.4961 0.0000"},
    {"Hypophyrgian", "1.0000 0.4961 0.0000 0.4961 0.0000 0.4961 0.4961 0.0000 0.4961 0.0000 0.4961 0.0000"},
    {"Lydian", "1.0000 0.0000 0.4961 0.0000 1.0000 0.0000 0.4961 1.0000 0.0000 0.4961 0.0000 0.4961"},
    {"Mixolydian", "1.0000 0.0000 0.4961 0.0000 1.0000 0.4961 0.0000 1.0000 0.0000 0.4961 0.4961 0.0000"},
    {"Pentatonic", "1.0000 0.0000 1.0000 0.0000 0.0000 1.0000 0.0000 1.0000 0.0000 1.0000 0.0000 0.0000"},
    {"Phyrgian", "1.0000 0.4961 0.0000 0.4961 0.0000 0.4961 0.0000 1.0000 0.4961 0.0000 0.4961 0.0000"},
};

// Weights are not scaled to a common sum: "Everything" is nine ones, while "Default" has nothing
// above .127.
const RulePresetRow kRulePresetsRhythm[] = {
    {"Use Cell Rules", ""},
    {"Custom", ""},
    {"Default", "0 0 .127 .063 .063 .0309 .0309 0 0"},
    {"All But Dotted", "1.0000 1.0000 1.0000 0.0000 1.0000 0.0000 1.0000 1.0000 1.0000"},
    {"Slow", "1.0000 1.0000 1.0000 0.0000 1.0000 0.0000 0.0000 0.0000 0.0000"},
    {"Fast Syncopated", "0.0000 0.0000 0.0000 0.0000 0.0000 1.0000 1.0000 1.0000 1.0000"},
    {"Fast Plain", "0.0000 0.0000 0.0000 0.0000 0.0000 0.0000 1.0000 0.0000 1.0000"},
    {"Very Slow", "1.0000 0.0000 0.5000 0.0000 0.2727 0.0000 0.0000 0.0000 0.0000"},
    {"Semiquavers Only", "0.0000 0.0000 0.0000 0.0000 0.0000 0.0000 0.0000 0.0000 1.0000"},
    {"Middle", "0.0000 1.0000 0.0000 1.0000 1.0000 1.0000 0.0000 1.0000 0.0000"},
    {"Everything", "1.0000 1.0000 1.0000 1.0000 1.0000 1.0000 1.0000 1.0000 1.0000"},
};

struct RulePresetTable
{
    const RulePresetRow* rows;
    int32_t count;
};

// Taking the array by reference lets the compiler supply N, so the count follows the rows: 3 for
// harmony, 14 for scale, 11 for rhythm.
template <size_t N>
constexpr RulePresetTable RulePresetTableOfRows(const RulePresetRow (&rows)[N])
{
    return {rows, static_cast<int32_t>(N)};
}

bool IsRulePresetKind(int32_t kind) { return kind >= 5 && kind <= 8; }

// The table of a kind; another kind uses the scale table.
RulePresetTable RulePresetTableOf(int32_t kind)
{
    switch (kind)
    {
    case 5: return RulePresetTableOfRows(kRulePresetsHarmony);
    case 6: return RulePresetTableOfRows(kRulePresetsNextNote);
    case 8: return RulePresetTableOfRows(kRulePresetsRhythm);
    default: return RulePresetTableOfRows(kRulePresetsScale);
    }
}
}  // namespace

int32_t GemvaneRulePresetIndexByName(int32_t kind, const char* name)
{
    if (!name) return -1;
    const RulePresetTable table = RulePresetTableOf(kind);
    for (int32_t i = 0; i < table.count; ++i)
        if (std::strcmp(table.rows[i].name, name) == 0) return i;
    return -1;
}

const char* GemvaneRulePresetName(int32_t kind, int32_t index)
{
    const RulePresetTable table = RulePresetTableOf(kind);
    // The kind needs its own test because the table chosen for an unknown kind is the scale table:
    // without it, kind 0 with index 3 would answer "Major".
    if (!IsRulePresetKind(kind) || index < 0 || index >= table.count) return "Unknown";
    return table.rows[index].name;
}

const char* GemvaneRulePresetValues(int32_t kind, int32_t index)
{
    if (!IsRulePresetKind(kind)) return "Unknown";
    const RulePresetTable table = RulePresetTableOf(kind);
    // An index outside gives the same empty text as rows 0 and 1, so a caller cannot tell them
    // apart by the weights alone.
    if (index < 0 || index >= table.count) return "";
    return table.rows[index].weights;
}
