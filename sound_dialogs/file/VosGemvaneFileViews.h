#pragma once
// The composer-file panel's constant tables: its 25 parameter groups (the
// voice's groups, then one per rule kind) with their parameter ids, the
// parameters a group opens on, and the 17 items of the pattern template menu.
// Constant data; any thread.
#include "editor/script/GemvanePatternPresets.h"
#include <cstdint>

struct VosGemvaneFileView
{
    const char* entry;   // "Voice - Basics", ..., "Rhythm Rule"
    const int32_t* ids;  // zero-terminated
};

constexpr int32_t kVosGemvaneFileViewCount = 25;
extern const VosGemvaneFileView kVosGemvaneFileViews[kVosGemvaneFileViewCount];

// The group's item text: the entry after its first hyphen without the one
// space after it ("User Env 1 - Volume"); an entry without one as it is.
const char* VosGemvaneFileViewItem(const char* entry);
// The view of an object label ("Voice", "Scale Rule", ...) and group item, or null.
const VosGemvaneFileView* VosGemvaneFileFindView(const char* label, const char* item);
// Ids 36, 41, 48, 51, 135 and 192: a group that holds one opens on the last of them.
bool VosGemvaneFileIsPreferred(int32_t id);

// The pattern presets the editor's pattern editor offers too.
constexpr int32_t kVosGemvanePatternMenuCount = kGemvanePatternPresetCount;
inline const char* const* const kVosGemvanePatternMenu = kGemvanePatternPresetTexts;
