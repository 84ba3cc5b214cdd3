#include "sound/VosHeap.h"

#include <mutex>
#include <new>

#include "base/KxMemory.h"

#if defined(__SANITIZE_ADDRESS__)
#define VOS_HEAP_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VOS_HEAP_ASAN 1
#endif
#endif
#ifdef VOS_HEAP_ASAN
#include <sanitizer/asan_interface.h>
// Free slots are poisoned, so a node used after its Free still shows under AddressSanitizer.
#define VOS_HEAP_POISON(p) ASAN_POISON_MEMORY_REGION((p), kVosHeapMaxNodeBytes)
#define VOS_HEAP_UNPOISON(p) ASAN_UNPOISON_MEMORY_REGION((p), kVosHeapMaxNodeBytes)
#else
#define VOS_HEAP_POISON(p) ((void)(p))
#define VOS_HEAP_UNPOISON(p) ((void)(p))
#endif

namespace {

struct FreeSlot
{
    FreeSlot* next;
};

// The process-wide free list. Made once and never deleted: heaps in static
// objects may still free nodes after main returns, and the chunks stay
// reachable through it.
struct NodePool
{
    std::mutex mutex;
    FreeSlot* free = nullptr;
    int64_t capacity = 0;
    int64_t reserved = 0;
    int64_t inUse = 0;

    // One more chunk on the free list; false at the bound. The mutex is held.
    bool Grow()
    {
        if (capacity + kVosHeapChunkNodes > kVosHeapMaxNodes)
            return false;
        auto* chunk = static_cast<unsigned char*>(
            KxMalloc(static_cast<uint64_t>(kVosHeapChunkNodes) * kVosHeapMaxNodeBytes));
        for (int32_t i = kVosHeapChunkNodes - 1; i >= 0; --i)
        {
            auto* slot = reinterpret_cast<FreeSlot*>(chunk + static_cast<size_t>(i) * kVosHeapMaxNodeBytes);
            slot->next = free;
            VOS_HEAP_POISON(slot);
            free = slot;
        }
        capacity += kVosHeapChunkNodes;
        return true;
    }
};

NodePool& Pool()
{
    static NodePool* pool = new NodePool();
    return *pool;
}

}  // namespace

VosHeap::~VosHeap()
{
    if (m_reserved > 0)
    {
        NodePool& pool = Pool();
        std::lock_guard<std::mutex> hold(pool.mutex);
        pool.reserved -= m_reserved;
    }
}

VosHeap* VosHeap::Create(int32_t nodeSize, int32_t nodeCount)
{
    VosHeap* heap = new (std::nothrow) VosHeap();
    if (!heap)
        return nullptr;
    bool made = false;
    try
    {
        made = heap->Init(nodeSize, nodeCount);
    }
    catch (const std::bad_alloc&)
    {
        made = false;
    }
    if (!made)
    {
        delete heap;
        return nullptr;
    }
    return heap;
}

bool VosHeap::Init(int32_t nodeSize, int32_t nodeCount)
{
    if (nodeSize <= 0 || nodeSize > kVosHeapMaxNodeBytes || nodeCount < 0 || !KxBase::Init())
        return false;
    m_nodeSize = nodeSize;
    m_nodeCount = nodeCount;
    NodePool& pool = Pool();
    std::lock_guard<std::mutex> hold(pool.mutex);
    const int64_t wanted = nodeCount < kVosHeapMaxNodes ? nodeCount : kVosHeapMaxNodes;
    m_reserved += wanted;
    pool.reserved += wanted;
    // Slots beyond the bound are simply not made; Alloc refuses them later.
    while (pool.capacity < pool.reserved && pool.Grow())
    {
    }
    return true;
}

void* VosHeap::Alloc()
{
    NodePool& pool = Pool();
    std::lock_guard<std::mutex> hold(pool.mutex);
    if (!pool.free && !pool.Grow())
        throw std::bad_alloc();
    FreeSlot* slot = pool.free;
    VOS_HEAP_UNPOISON(slot);
    pool.free = slot->next;
    ++pool.inUse;
    return slot;
}

void VosHeap::Free(void* node)
{
    if (!node)
        return;
    NodePool& pool = Pool();
    std::lock_guard<std::mutex> hold(pool.mutex);
    auto* slot = static_cast<FreeSlot*>(node);
    slot->next = pool.free;
    VOS_HEAP_POISON(slot);
    pool.free = slot;
    --pool.inUse;
}

int64_t VosHeap::GetPoolCapacity()
{
    NodePool& pool = Pool();
    std::lock_guard<std::mutex> hold(pool.mutex);
    return pool.capacity;
}

int64_t VosHeap::GetPoolInUse()
{
    NodePool& pool = Pool();
    std::lock_guard<std::mutex> hold(pool.mutex);
    return pool.inUse;
}
