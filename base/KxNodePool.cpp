#include "base/KxNodePool.h"

#include <atomic>
#include <mutex>
#include <new>
#include <thread>
#include <type_traits>

#include "base/KxMemory.h"
#include "base/KxRenderThread.h"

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

struct FreeBlock
{
    FreeBlock* next;
};

struct SizeClass
{
    std::mutex mutex;
    FreeBlock* free = nullptr;
    std::atomic<int64_t> inUse{0};
};

// A render thread's own free blocks of one size: taken and given without the
// class's mutex, which another thread may hold while a busy machine has
// preempted it (the render would wait for that thread's next time slice).
struct CachedClass
{
    FreeBlock* free = nullptr;
    int64_t count = 0;
};

// One render thread's lists. Only its thread uses them, but for a release or
// the thread's end, which take `busy` too (never contended while it renders).
struct RenderCache
{
    std::atomic<bool> claimed{false};
    std::atomic<bool> busy{false};
    CachedClass classes[kNodePoolClasses];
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
    RenderCache caches[kKxNodePoolRenderCaches];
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

class CacheHold
{
public:
    explicit CacheHold(RenderCache& cache) : m_cache(cache)
    {
        while (m_cache.busy.exchange(true, std::memory_order_acquire))
            std::this_thread::yield();
    }
    ~CacheHold() { m_cache.busy.store(false, std::memory_order_release); }
    CacheHold(const CacheHold&) = delete;
    CacheHold& operator=(const CacheHold&) = delete;

private:
    RenderCache& m_cache;
};

// Every block of the cache back on the shared lists. The cache is held.
void Drain(RenderCache& cache)
{
    Pools& pools = AllPools();
    for (size_t i = 0; i < kNodePoolClasses; ++i)
    {
        CachedClass& k = cache.classes[i];
        if (!k.free)
            continue;
        std::lock_guard<std::mutex> hold(pools.classes[i].mutex);
        Move(k.free, pools.classes[i].free, INT64_MAX);
        k.count = 0;
    }
}

// The calling render thread's cache, claimed at its first use and given back
// (its blocks drained) when the thread ends; null on any other thread or when
// every cache is taken.
struct CacheClaim
{
    RenderCache* cache = nullptr;
    bool tried = false;
    ~CacheClaim()
    {
        if (!cache)
            return;
        RenderCache* own = cache;
        // Blocks freed later in the thread's end go to the shared lists.
        cache = nullptr;
        {
            CacheHold hold(*own);
            Drain(*own);
        }
        own->claimed.store(false, std::memory_order_release);
    }
};
thread_local CacheClaim t_claim;

RenderCache* OwnCache()
{
    if (!KxIsRenderThread())
        return nullptr;
    if (!t_claim.tried)
    {
        t_claim.tried = true;
        for (RenderCache& cache : AllPools().caches)
            if (!cache.claimed.exchange(true, std::memory_order_acq_rel))
            {
                t_claim.cache = &cache;
                break;
            }
    }
    return t_claim.cache;
}

// Blocks for the cache's list when it is empty: a batch from the shared list
// when its mutex is free at once, else a chunk of its own.
void Refill(CachedClass& k, SizeClass& c, size_t blockBytes)
{
    if (c.mutex.try_lock())
    {
        std::lock_guard<std::mutex> hold(c.mutex, std::adopt_lock);
        if (!c.free)
            Grow(c.free, blockBytes);
        k.count += Move(c.free, k.free, kKxNodePoolRenderBatch);
    }
    if (!k.free)
        Grow(k.free, blockBytes, &k.count);
}

}  // namespace

void* KxNodePoolAlloc(size_t size)
{
    if (size > kKxNodePoolMaxBlockBytes)
        return KxMalloc(size);
    const size_t index = ClassOf(size);
    const size_t blockBytes = (index + 1) * kStep;
    SizeClass& c = AllPools().classes[index];
    if (RenderCache* cache = OwnCache())
    {
        CacheHold hold(*cache);
        CachedClass& k = cache->classes[index];
        if (!k.free)
            Refill(k, c, blockBytes);
        if (!k.free)
            throw std::bad_alloc();
        --k.count;
        c.inUse.fetch_add(1, std::memory_order_relaxed);
        return Pop(k.free, blockBytes);
    }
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
    SizeClass& c = AllPools().classes[index];
    c.inUse.fetch_sub(1, std::memory_order_relaxed);
    if (RenderCache* cache = OwnCache())
    {
        CacheHold hold(*cache);
        CachedClass& k = cache->classes[index];
        Push(k.free, block, blockBytes);
        // Past two batches one goes back, when the shared list is free at once.
        if (++k.count > 2 * kKxNodePoolRenderBatch && c.mutex.try_lock())
        {
            std::lock_guard<std::mutex> hold(c.mutex, std::adopt_lock);
            k.count -= Move(k.free, c.free, kKxNodePoolRenderBatch);
        }
        return;
    }
    std::lock_guard<std::mutex> hold(c.mutex);
    Push(c.free, block, blockBytes);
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
    // The render threads' blocks first (no instance renders while this runs).
    for (RenderCache& cache : pools.caches)
    {
        CacheHold hold(cache);
        Drain(cache);
    }
    // Every list held: no block is taken or given back while they are emptied.
    std::unique_lock<std::mutex> holds[kNodePoolClasses];
    for (size_t i = 0; i < kNodePoolClasses; ++i)
    {
        holds[i] = std::unique_lock<std::mutex>(pools.classes[i].mutex);
        if (pools.classes[i].inUse.load(std::memory_order_relaxed) != 0)
            return false;
    }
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
