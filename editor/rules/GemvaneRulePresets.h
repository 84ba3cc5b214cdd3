#pragma once
// The built-in rule presets of the composer: one ordered table per rule
// kind (5 harmony, 6 next note, 7 scale, 8 rhythm) of names and weights
// texts. Row order is fixed: mixes store the indexes. Rows 0 "Use Cell Rules"
// and 1 "Custom" have no weights; row 2 is "Default". Any thread (constant data).
#include <cstdint>

// The index of the first row of that name (byte for byte), or -1; a kind
// other than 5-8 looks in the scale table.
int32_t GemvaneRulePresetIndexByName(int32_t kind, const char* name);
// The row's name; "Unknown" for a kind other than 5-8 or an index outside.
const char* GemvaneRulePresetName(int32_t kind, int32_t index);
// The row's weights text; "Unknown" for a kind other than 5-8, "" for an
// index outside the table.
const char* GemvaneRulePresetValues(int32_t kind, int32_t index);
