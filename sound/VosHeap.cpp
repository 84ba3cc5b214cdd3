/*
 * Serves every heap from one shared pool size class. Create runs Init, which checks the sizes and
 * reserves the nodes.
 */
#include "sound/VosHeap.h"

#include <new>

#include "base/KxNodePool.h"

VosHeap* VosHeap::Create(int32_t nodeSize, int32_t nodeCount)
{
    VosHeap* heap = new (std::nothrow) VosHeap();
    if (!heap)
        return nullptr;
    bool made = false;
    try
    {
        // A bad_alloc from the reservation counts as a failed Init, so the heap is deleted below
        // instead of leaking.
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
    // Reserves by the shared class, not by nodeSize: 8-byte nodes still take 32 bytes each.
    KxNodePoolReserve(kVosHeapMaxNodeBytes, nodeCount);
    return true;
}

void* VosHeap::Alloc()
{
    return KxNodePoolAlloc(kVosHeapMaxNodeBytes);
}

void VosHeap::Free(void* node)
{
    KxNodePoolFree(node, kVosHeapMaxNodeBytes);
}
