#pragma once
#include <cstdint>

class KxContext;
struct AomDeviceFormat;

// The auto-delete list: the file in the user's application-data folder.
constexpr const char* kBrevlinAutoDeleteName = "brevlin_autodelete.dat";

// Deletes every path listed in "brevlin_autodelete.dat" (one a line, a last
// line without "\n" included, empty lines skipped; relative paths under the
// documents folder; a folder only when empty), then the list itself.
// Failures are ignored. Message thread.
void BrevlinRunAutoDeleteList(KxContext* context);

// Among the listed device formats, the one with the highest rate above
// 8000 Hz: its rate and channels; else 8000 Hz and 0 channels (false).
bool BrevlinChooseDeviceFormat(const AomDeviceFormat* formats, int32_t count, int32_t* rate, int32_t* channels);
