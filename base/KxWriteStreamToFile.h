#pragma once
#include <cstdint>

class KxContext;
class KxStream;

// Writes the whole source stream (from its start, in blocks of blockSize bytes)
// into the disk file at path. The bytes go to a temporary file in the same
// folder first, which is flushed and then renamed over the target, so a failed
// write leaves an existing file intact. 0; -998 when the block cannot be had;
// -999 when the file cannot be written (nothing is left behind then).
int32_t KxWriteStreamToFile(KxContext* context, KxStream* source, const char* path, int32_t blockSize);
