#pragma once
// Free lists of small fixed-size blocks for the objects the audio thread makes
// and drops at a high rate: queued MIDI events, composed notes, list nodes.
// Blocks are grouped by size in 16-byte steps up to kKxNodePoolMaxBlockBytes;
// a freed block goes back on its list, not to the system (until a release), so
// once the lists hold as many blocks as were ever live together, allocating
// and freeing only move a pointer under a short per-size mutex. Larger sizes
// go to KxMalloc and KxFree.
//
// Any thread. An allocation allocates from the system only when its list is
// empty (a new chunk); a block must be freed with the size it was made with.
#include <cstddef>
#include <cstdint>

// Largest block the lists keep.
constexpr size_t kKxNodePoolMaxBlockBytes = 256;
// Bytes a list takes from the system at a time.
constexpr size_t kKxNodePoolChunkBytes = 64 * 1024;
// Bytes all lists together may hold (512 MB): past it an allocation throws
// std::bad_alloc, as KxMalloc does when memory runs out.
constexpr int64_t kKxNodePoolMaxBytes = 512LL * 1024 * 1024;

// A block of at least `size` bytes (uncleared, 16-byte aligned). Throws std::bad_alloc.
void* KxNodePoolAlloc(size_t size);
// Null is allowed.
void KxNodePoolFree(void* block, size_t size);
// Makes sure `count` blocks of `size` are on hand (at most up to the bound);
// the blocks stay in the lists for anyone.
void KxNodePoolReserve(size_t size, int64_t count);

// Gives every chunk back to the system when no block is handed out, for a
// library about to be unloaded (its lists would go with it, their chunks
// lost); false, and nothing changes, while any block is in use. Later
// allocations take new chunks.
bool KxNodePoolRelease();

// Figures for tests and benchmarks: bytes taken from the system, blocks handed out.
int64_t KxNodePoolBytesHeld();
int64_t KxNodePoolBlocksInUse();

// Class-level allocation through the lists, for a class made and deleted on
// the audio thread: put KX_NODE_POOL_ALLOCATION in its declaration. Classes
// derived from it are pooled by their own size (deletion through a virtual
// destructor passes the right size).
#define KX_NODE_POOL_ALLOCATION                                                                         \
    static void* operator new(size_t size) { return KxNodePoolAlloc(size); }                            \
    static void* operator new(size_t size, const std::nothrow_t&) noexcept                              \
    {                                                                                                  \
        try                                                                                             \
        {                                                                                               \
            return KxNodePoolAlloc(size);                                                               \
        }                                                                                               \
        catch (...)                                                                                     \
        {                                                                                               \
            return nullptr;                                                                             \
        }                                                                                               \
    }                                                                                                  \
    static void operator delete(void* block, size_t size) { KxNodePoolFree(block, size); }             \
    static void operator delete(void* block, size_t size, const std::nothrow_t&) noexcept               \
    {                                                                                                  \
        KxNodePoolFree(block, size);                                                                    \
    }
