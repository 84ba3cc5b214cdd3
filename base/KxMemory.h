#pragma once
#include <cstddef>
#include <cstdint>

// The one set of raw allocation functions. Buffers that base functions hand to
// callers come from KxMalloc and go back through KxFree.

// n bytes, contents undefined. Throws std::bad_alloc when the platform cannot
// meet the request; never returns null. Allocates: not for the audio thread.
void* KxMalloc(uint64_t n);

// count * size zeroed bytes; throws std::bad_alloc on failure or overflow.
void* KxCalloc(uint64_t count, uint64_t size);

// Frees a block from KxMalloc, KxCalloc or KxRealloc; null is allowed.
void KxFree(void* p);

// A new block of newSize bytes holding the first min(oldSize, newSize) bytes of
// the old one; the old block is freed. Null when the new block cannot be had
// (the old block is then left untouched).
void* KxRealloc(void* old, uint64_t oldSize, uint64_t newSize);

// value 0 clears n bytes; any other value is written as n/4 consecutive 32-bit
// words (a trailing partial word is left alone).
void KxFill32(void* p, uint32_t value, int64_t n);
