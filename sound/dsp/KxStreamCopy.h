#pragma once
// Copies a whole stream (from its start) into another in blocks of a given
// size, then flushes the destination. Allocates: not for the audio thread.
#include <cstdint>

class KxStream;

// 0 when the source was read to its end; -998 when the block cannot be had;
// -999 for missing streams, a block size below 1, a failed seek or read, or a
// short write.
int32_t KxStreamCopy(KxStream* source, KxStream* destination, int32_t bufferSize);
