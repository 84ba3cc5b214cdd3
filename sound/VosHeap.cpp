#include "sound/VosHeap.h"

#include "base/KxMemory.h"

VosHeap* VosHeap::Create(int32_t nodeSize, int32_t nodeCount)
{
    VosHeap* heap = new VosHeap();
    if (!heap->Init(nodeSize, nodeCount))
    {
        delete heap;
        return nullptr;
    }
    return heap;
}

bool VosHeap::Init(int32_t nodeSize, int32_t nodeCount)
{
    if (nodeSize <= 0 || nodeCount < 0 || !KxBase::Init())
        return false;
    m_nodeSize = nodeSize;
    m_nodeCount = nodeCount;
    return true;
}

void* VosHeap::Alloc()
{
    return KxMalloc(static_cast<uint64_t>(m_nodeSize));
}

void VosHeap::Free(void* node)
{
    KxFree(node);
}
