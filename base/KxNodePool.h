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
#include <atomic>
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
// lost); false, and nothing changes, while any block is in use or on a
// render's own lists (KxNodePoolRenderLists). Later allocations take new chunks.
bool KxNodePoolRelease();

// Figures for tests and benchmarks: bytes taken from the system, blocks handed out.
int64_t KxNodePoolBytesHeld();
int64_t KxNodePoolBlocksInUse();

// Blocks a render keeps for its own thread, so that it never waits for the
// shared lists' mutex: another thread may hold that while a busy machine has
// preempted it, and the render would wait for that thread's next time slice.
// While a KxNodePoolRenderScope on them is open, the thread's allocations and
// frees of pooled sizes use these lists without a mutex; they take a batch
// from the shared lists, or give one back, only when the shared mutex is free
// at once, and take a chunk of their own rather than wait for it. Owned by
// what renders (a plug-in instance, an output device) for its life, and given
// back to the shared lists by Drain or the destructor (any thread; it waits
// while a scope on them is open). No thread-exit handler is involved, so a
// library holding them unloads.
struct KxNodePoolBlock;

class KxNodePoolRenderLists
{
public:
    KxNodePoolRenderLists() = default;
    ~KxNodePoolRenderLists();
    KxNodePoolRenderLists(const KxNodePoolRenderLists&) = delete;
    KxNodePoolRenderLists& operator=(const KxNodePoolRenderLists&) = delete;

    void Drain();
    // Blocks on hand here (a test's figure).
    int64_t BlocksOnHand() const;

    // Blocks the lists take from the shared ones at a time, and keep at most
    // beyond twice that before giving a batch back.
    static constexpr int64_t kBatch = 64;
    static constexpr size_t kClasses = kKxNodePoolMaxBlockBytes / 16;

private:
    friend class KxNodePoolRenderScope;
    friend struct KxNodePoolRenderAccess;
    KxNodePoolBlock* m_free[kClasses] = {};
    int64_t m_count[kClasses] = {};
    std::atomic<bool> m_open{false};  // a scope is open on them, or a drain runs
};

// Opens the lists on the calling thread until the scope ends. A scope on
// lists already open elsewhere, or on a thread that has a scope open, does
// nothing (that thread uses the shared lists).
class KxNodePoolRenderScope
{
public:
    explicit KxNodePoolRenderScope(KxNodePoolRenderLists& lists);
    ~KxNodePoolRenderScope();
    KxNodePoolRenderScope(const KxNodePoolRenderScope&) = delete;
    KxNodePoolRenderScope& operator=(const KxNodePoolRenderScope&) = delete;

private:
    KxNodePoolRenderLists* m_opened = nullptr;
};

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
