#include "base/KxNodePool.h"

#include <mutex>
#include <new>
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

struct FreeBlock
{
    FreeBlock* next;
};

struct SizeClass
{
    std::mutex mutex;
    FreeBlock* free = nullptr;
    int64_t inUse = 0;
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

// One more chunk on the class's list; false at the bound. The class's mutex is held.
bool Grow(SizeClass& c, size_t blockBytes)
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
        block->next = c.free;
        KX_POOL_POISON(block, blockBytes);
        c.free = block;
    }
    return true;
}

}  // namespace

void* KxNodePoolAlloc(size_t size)
{
    if (size > kKxNodePoolMaxBlockBytes)
        return KxMalloc(size);
    const size_t index = ClassOf(size);
    const size_t blockBytes = (index + 1) * kStep;
    SizeClass& c = AllPools().classes[index];
    std::lock_guard<std::mutex> hold(c.mutex);
    if (!c.free && !Grow(c, blockBytes))
        throw std::bad_alloc();
    FreeBlock* block = c.free;
    KX_POOL_UNPOISON(block, blockBytes);
    c.free = block->next;
    ++c.inUse;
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
    SizeClass& c = AllPools().classes[index];
    std::lock_guard<std::mutex> hold(c.mutex);
    auto* free = static_cast<FreeBlock*>(block);
    free->next = c.free;
    KX_POOL_POISON(free, (index + 1) * kStep);
    c.free = free;
    --c.inUse;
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
    while (onHand < count && Grow(c, blockBytes))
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
    {
        std::lock_guard<std::mutex> hold(c.mutex);
        total += c.inUse;
    }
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
        if (pools.classes[i].inUse != 0)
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
