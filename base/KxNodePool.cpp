#include "base/KxNodePool.h"

#include <atomic>
#include <mutex>
#include <new>
#include <thread>
#include <type_traits>

#include "base/KxMemory.h"

#if defined(__SANITIZE_ADDRESS__)
#define KX_NODE_POOL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KX_NODE_POOL_ASAN 1
#endif
#endif
#ifdef KX_NODE_POOL_ASAN
#include <sanitizer/asan_interface.h>
// Free blocks are poisoned, so a use after free still shows under AddressSanitizer.
#define KX_POOL_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define KX_POOL_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define KX_POOL_POISON(p, n) ((void)(p), (void)(n))
#define KX_POOL_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace {

constexpr size_t kStep = 16;
constexpr size_t kNodePoolClasses = kKxNodePoolMaxBlockBytes / kStep;

}  // namespace

struct KxNodePoolBlock
{
    KxNodePoolBlock* next;
};

namespace {

using FreeBlock = KxNodePoolBlock;

struct SizeClass
{
    std::mutex mutex;
    FreeBlock* free = nullptr;
    // Counted without the mutex by a render's own lists.
    std::atomic<int64_t> inUse{0};
};

// The head of each chunk (16 bytes, so the blocks after it stay aligned):
// every chunk is on one list, reachable from static storage (leak checkers see
// the blocks on the free lists only through other blocks) and released by it.
struct alignas(16) Chunk
{
    Chunk* next;
};

// Static and never destroyed (trivially destructible): objects in static
// storage may free blocks after main returns, in any order.
struct Pools
{
    SizeClass classes[kNodePoolClasses];
    std::mutex total;
    int64_t held = 0;
    Chunk* chunks = nullptr;
    // Blocks on renders' own lists: a release waits until they are given back.
    std::atomic<int64_t> onRenderLists{0};
};
static_assert(std::is_trivially_destructible<Pools>::value, "the pools outlive every static object");

Pools g_pools;

Pools& AllPools()
{
    return g_pools;
}

size_t ClassOf(size_t size)
{
    return size == 0 ? 0 : (size - 1) / kStep;
}

// One more chunk on `list`; false at the bound. Whoever owns the list holds it.
bool Grow(FreeBlock*& list, size_t blockBytes, int64_t* added = nullptr)
{
    Pools& pools = AllPools();
    {
        std::lock_guard<std::mutex> hold(pools.total);
        if (pools.held + static_cast<int64_t>(kKxNodePoolChunkBytes) > kKxNodePoolMaxBytes)
            return false;
        pools.held += static_cast<int64_t>(kKxNodePoolChunkBytes);
    }
    unsigned char* chunk = nullptr;
    try
    {
        chunk = static_cast<unsigned char*>(KxMalloc(sizeof(Chunk) + kKxNodePoolChunkBytes));
    }
    catch (const std::bad_alloc&)
    {
        std::lock_guard<std::mutex> hold(pools.total);
        pools.held -= static_cast<int64_t>(kKxNodePoolChunkBytes);
        throw;
    }
    {
        std::lock_guard<std::mutex> hold(pools.total);
        auto* head = reinterpret_cast<Chunk*>(chunk);
        head->next = pools.chunks;
        pools.chunks = head;
    }
    chunk += sizeof(Chunk);
    const size_t count = kKxNodePoolChunkBytes / blockBytes;
    for (size_t i = count; i-- > 0;)
    {
        auto* block = reinterpret_cast<FreeBlock*>(chunk + i * blockBytes);
        block->next = list;
        KX_POOL_POISON(block, blockBytes);
        list = block;
    }
    if (added)
        *added += static_cast<int64_t>(count);
    return true;
}

FreeBlock* Pop(FreeBlock*& list, size_t blockBytes)
{
    FreeBlock* block = list;
    KX_POOL_UNPOISON(block, blockBytes);
    list = block->next;
    return block;
}

void Push(FreeBlock*& list, void* block, size_t blockBytes)
{
    auto* free = static_cast<FreeBlock*>(block);
    free->next = list;
    KX_POOL_POISON(free, blockBytes);
    list = free;
}

// Moves up to `count` blocks from `from` to `to`; how many moved.
int64_t Move(FreeBlock*& from, FreeBlock*& to, int64_t count)
{
    int64_t moved = 0;
    while (from && moved < count)
    {
        KX_POOL_UNPOISON(from, sizeof(FreeBlock));
        FreeBlock* next = from->next;
        from->next = to;
        KX_POOL_POISON(from, sizeof(FreeBlock));
        to = from;
        from = next;
        ++moved;
    }
    return moved;
}

// The render lists open on this thread. A plain pointer: no exit handler,
// which would keep a library using it loaded after its host unloads it.
thread_local KxNodePoolRenderLists* t_lists = nullptr;

}  // namespace

// The render lists' insides, for the pool's functions.
struct KxNodePoolRenderAccess
{
    static FreeBlock*& List(KxNodePoolRenderLists& lists, size_t index)
    {
        return lists.m_free[index];
    }
    static int64_t& Count(KxNodePoolRenderLists& lists, size_t index) { return lists.m_count[index]; }

    static void* Alloc(KxNodePoolRenderLists& lists, size_t index, size_t blockBytes)
    {
        FreeBlock*& list = List(lists, index);
        int64_t& count = Count(lists, index);
        Pools& pools = AllPools();
        if (!list)
        {
            // A batch from the shared list when its mutex is free at once, else a chunk of its own.
            SizeClass& c = pools.classes[index];
            int64_t added = 0;
            if (c.mutex.try_lock())
            {
                std::lock_guard<std::mutex> hold(c.mutex, std::adopt_lock);
                if (!c.free)
                    Grow(c.free, blockBytes);
                added = Move(c.free, list, KxNodePoolRenderLists::kBatch);
            }
            if (!list)
                Grow(list, blockBytes, &added);
            count += added;
            pools.onRenderLists.fetch_add(added, std::memory_order_relaxed);
            if (!list)
                throw std::bad_alloc();
        }
        --count;
        pools.onRenderLists.fetch_sub(1, std::memory_order_relaxed);
        pools.classes[index].inUse.fetch_add(1, std::memory_order_relaxed);
        return Pop(list, blockBytes);
    }

    static void Free(KxNodePoolRenderLists& lists, void* block, size_t index, size_t blockBytes)
    {
        FreeBlock*& list = List(lists, index);
        int64_t& count = Count(lists, index);
        Pools& pools = AllPools();
        SizeClass& c = pools.classes[index];
        c.inUse.fetch_sub(1, std::memory_order_relaxed);
        Push(list, block, blockBytes);
        ++count;
        pools.onRenderLists.fetch_add(1, std::memory_order_relaxed);
        // Past two batches one goes back, when the shared list is free at once.
        if (count > 2 * KxNodePoolRenderLists::kBatch && c.mutex.try_lock())
        {
            std::lock_guard<std::mutex> hold(c.mutex, std::adopt_lock);
            const int64_t moved = Move(list, c.free, KxNodePoolRenderLists::kBatch);
            count -= moved;
            pools.onRenderLists.fetch_sub(moved, std::memory_order_relaxed);
        }
    }

    // Every block back on the shared lists. The lists are held (m_open).
    static void DrainHeld(KxNodePoolRenderLists& lists)
    {
        Pools& pools = AllPools();
        for (size_t i = 0; i < KxNodePoolRenderLists::kClasses; ++i)
        {
            FreeBlock*& list = List(lists, i);
            if (!list)
                continue;
            std::lock_guard<std::mutex> hold(pools.classes[i].mutex);
            const int64_t moved = Move(list, pools.classes[i].free, INT64_MAX);
            lists.m_count[i] = 0;
            pools.onRenderLists.fetch_sub(moved, std::memory_order_relaxed);
        }
    }
};

KxNodePoolRenderLists::~KxNodePoolRenderLists()
{
    Drain();
}

void KxNodePoolRenderLists::Drain()
{
    // A render's scope on them ends within its block.
    while (m_open.exchange(true, std::memory_order_acquire))
        std::this_thread::yield();
    KxNodePoolRenderAccess::DrainHeld(*this);
    m_open.store(false, std::memory_order_release);
}

int64_t KxNodePoolRenderLists::BlocksOnHand() const
{
    int64_t total = 0;
    for (int64_t count : m_count)
        total += count;
    return total;
}

KxNodePoolRenderScope::KxNodePoolRenderScope(KxNodePoolRenderLists& lists)
{
    if (t_lists || lists.m_open.exchange(true, std::memory_order_acquire))
        return;
    m_opened = &lists;
    t_lists = &lists;
}

KxNodePoolRenderScope::~KxNodePoolRenderScope()
{
    if (!m_opened)
        return;
    t_lists = nullptr;
    m_opened->m_open.store(false, std::memory_order_release);
}

void* KxNodePoolAlloc(size_t size)
{
    if (size > kKxNodePoolMaxBlockBytes)
        return KxMalloc(size);
    const size_t index = ClassOf(size);
    const size_t blockBytes = (index + 1) * kStep;
    if (t_lists)
        return KxNodePoolRenderAccess::Alloc(*t_lists, index, blockBytes);
    SizeClass& c = AllPools().classes[index];
    std::lock_guard<std::mutex> hold(c.mutex);
    if (!c.free && !Grow(c.free, blockBytes))
        throw std::bad_alloc();
    FreeBlock* block = Pop(c.free, blockBytes);
    c.inUse.fetch_add(1, std::memory_order_relaxed);
#if defined(__GNUC__) && !defined(KX_NODE_POOL_ASAN)
    // The free list is in no order of addresses: fetch the next block while the caller
    // fills this one, so that a structure built of many nodes waits for memory once.
    if (c.free)
        __builtin_prefetch(c.free, 1);
#endif
    return block;
}

void KxNodePoolFree(void* block, size_t size)
{
    if (!block)
        return;
    if (size > kKxNodePoolMaxBlockBytes)
    {
        KxFree(block);
        return;
    }
    const size_t index = ClassOf(size);
    const size_t blockBytes = (index + 1) * kStep;
    if (t_lists)
    {
        KxNodePoolRenderAccess::Free(*t_lists, block, index, blockBytes);
        return;
    }
    SizeClass& c = AllPools().classes[index];
    std::lock_guard<std::mutex> hold(c.mutex);
    Push(c.free, block, blockBytes);
    c.inUse.fetch_sub(1, std::memory_order_relaxed);
}

void KxNodePoolReserve(size_t size, int64_t count)
{
    if (size == 0 || size > kKxNodePoolMaxBlockBytes || count <= 0)
        return;
    const size_t index = ClassOf(size);
    const size_t blockBytes = (index + 1) * kStep;
    SizeClass& c = AllPools().classes[index];
    std::lock_guard<std::mutex> hold(c.mutex);
    int64_t onHand = 0;
    for (FreeBlock* b = c.free; b && onHand < count;)
    {
        ++onHand;
        KX_POOL_UNPOISON(b, sizeof(FreeBlock));
        FreeBlock* next = b->next;
        KX_POOL_POISON(b, sizeof(FreeBlock));
        b = next;
    }
    while (onHand < count && Grow(c.free, blockBytes))
        onHand += static_cast<int64_t>(kKxNodePoolChunkBytes / blockBytes);
}

int64_t KxNodePoolBytesHeld()
{
    Pools& pools = AllPools();
    std::lock_guard<std::mutex> hold(pools.total);
    return pools.held;
}

int64_t KxNodePoolBlocksInUse()
{
    int64_t total = 0;
    for (SizeClass& c : AllPools().classes)
        total += c.inUse.load(std::memory_order_relaxed);
    return total;
}

bool KxNodePoolRelease()
{
    Pools& pools = AllPools();
    // Every list held: no block is taken or given back while they are emptied.
    std::unique_lock<std::mutex> holds[kNodePoolClasses];
    for (size_t i = 0; i < kNodePoolClasses; ++i)
    {
        holds[i] = std::unique_lock<std::mutex>(pools.classes[i].mutex);
        if (pools.classes[i].inUse.load(std::memory_order_relaxed) != 0)
            return false;
    }
    // A render's own lists still hold blocks of the chunks.
    if (pools.onRenderLists.load(std::memory_order_relaxed) != 0)
        return false;
    Chunk* chunks = nullptr;
    {
        std::lock_guard<std::mutex> hold(pools.total);
        chunks = pools.chunks;
        pools.chunks = nullptr;
        pools.held = 0;
    }
    for (SizeClass& c : pools.classes)
        c.free = nullptr;
    while (chunks)
    {
        Chunk* next = chunks->next;
        KX_POOL_UNPOISON(chunks, sizeof(Chunk) + kKxNodePoolChunkBytes);
        KxFree(chunks);
        chunks = next;
    }
    return true;
}
