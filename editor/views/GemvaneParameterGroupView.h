#pragma once
// The parameter-group views of the document panel: each item of the group
// list names an object and, for the voice and the piece, a group of its
// parameters; the view table turns an (object, group) pair into the ordered
// parameter ids the table shows and the view number (0 to 32) under which
// column widths are stored. Constant data; any thread.
#include <cstdint>

constexpr int32_t kGemvaneParameterGroupItemCount = 33;
constexpr int32_t kGemvaneParameterGroupViewCount = 33;

// The group list's items in their order ("Voice - Basics" ... "File").
extern const char* const kGemvaneParameterGroupItems[kGemvaneParameterGroupItemCount];

// The view's zero-terminated parameter-id list; never null: an object or
// group the table does not hold gives the "File" view. Names compare
// exactly; an empty (or null) group counts as "Basics".
const int32_t* FindParameterGroupView(const char* objectName, const char* groupName);
// The view number of a list FindParameterGroupView answered; 0 for anything else.
int32_t GetParameterGroupViewNumber(const int32_t* view);
