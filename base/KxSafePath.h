#pragma once
#include "base/KxString.h"

// The one check for names and paths that come from outside data (archive
// members, document references, typed names, request paths): they must stay
// inside the folder or archive they belong to.

// True for a non-empty relative name with "/" or "\" separators: no leading
// separator, no ".." component, no ":" (drive letters, devices, streams), no
// control byte and at most 259 bytes.
bool KxIsSafeRelativeName(const char* name);

// The name, checked as above, joined under root with "/" separators ("."
// and empty components dropped). False (out untouched) when the name is refused.
bool KxResolveUnderRoot(const char* root, const char* name, KxString& out);
