#pragma once
#include <cstdint>

#include "base/KxBase.h"

// Fixed-size node allocator of the timed-event module. The count is kept but
// does not bound the allocations.
class VosHeap : public KxBase
{
public:
    // Null when initialisation fails.
    static VosHeap* Create(int32_t nodeSize, int32_t nodeCount);

    using KxBase::Init;
    virtual bool Init(int32_t nodeSize, int32_t nodeCount);
    // An uncleared block of the node size. Allocates: not for the audio thread.
    void* Alloc();
    void Free(void* node);

    int32_t GetNodeSize() const { return m_nodeSize; }
    int32_t GetNodeCount() const { return m_nodeCount; }

private:
    int32_t m_nodeSize = 4;
    int32_t m_nodeCount = 1024;
};
