#pragma once
#include <cstdint>

class KxContext;
class KxStream;

// Writes the whole source stream (from its start, in blocks of blockSize bytes)
// into the disk file at path, through the one safe writer (platform/KxSafeFile.h):
// the bytes go to a new temporary file with a unique name in the same folder
// (never through a link), which is synced and then renamed over the target; the
// folder is synced after the rename. So a failed write, or a
// process killed at any moment, leaves the old file or the new one whole. A new
// file gets the usual permissions (0666 less the umask); a replaced one keeps its
// own. 0; -997 when the target exists and is not a regular file (a folder, a link,
// a device: refused, nothing written); -998 when the block cannot be had; -999
// when the file cannot be written (the temporary file is removed then).
int32_t KxWriteStreamToFile(KxContext* context, KxStream* source, const char* path, int32_t blockSize);
