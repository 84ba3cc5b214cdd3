#pragma once
// The built-in ZIP archives compiled into the deliverables, in their mount
// order: an archive listed earlier wins a lookup over one listed later.
#include <cstddef>

struct GemvaneBuiltInArchive
{
    const char* name;           // e.g. "gemvane_seed.zip"
    const unsigned char* data;  // the whole ZIP image, read in place
    size_t size;
};

int GemvaneBuiltInArchiveCount();
// Out-of-range indexes give {nullptr, nullptr, 0}.
GemvaneBuiltInArchive GemvaneGetBuiltInArchive(int index);
