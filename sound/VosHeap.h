#pragma once
// Fixed-size node allocator of the timed-event modules. Every heap draws its
// nodes from the base library's node pool (base/KxNodePool.h), in one size
// class, so a node may be freed through any heap: event lists travel from the
// composer node's queue to the synthesizer's and are freed there. Creating a
// heap makes sure its node count is on hand; nodes go back to the pool when
// freed, so in steady state Alloc and Free allocate nothing from the system.
//
// Threads: any. Create allocates (not for the audio thread); Alloc allocates
// only when more nodes are live than the pool ever held.
#include <cstdint>

#include "base/KxBase.h"

// Largest node a heap hands out: all heaps share this one size class.
constexpr int32_t kVosHeapMaxNodeBytes = 32;

class VosHeap : public KxBase
{
public:
    // Null when initialisation fails.
    static VosHeap* Create(int32_t nodeSize, int32_t nodeCount);

    using KxBase::Init;
    // nodeSize 1..32; makes sure nodeCount nodes are on hand. False for a
    // size or count out of range.
    virtual bool Init(int32_t nodeSize, int32_t nodeCount);
    // An uncleared block of the node size; throws std::bad_alloc past the
    // pool's bound, as KxMalloc does when memory runs out.
    void* Alloc();
    // Gives a node from any heap back; null is allowed.
    void Free(void* node);

    int32_t GetNodeSize() const { return m_nodeSize; }
    int32_t GetNodeCount() const { return m_nodeCount; }

private:
    int32_t m_nodeSize = 4;
    int32_t m_nodeCount = 1024;
};
