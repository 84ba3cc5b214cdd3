#pragma once
// Fixed-size node allocator of the timed-event modules. Every heap draws its
// nodes from one process-wide free list of 32-byte slots, so a node may be
// freed through any heap (event lists travel from the composer node's queue
// to the synthesizer's and are freed there). Creating a heap reserves its
// node count in the list; nodes come back to the list when freed and are
// never returned to the system, so once the list holds the most nodes ever
// live together, Alloc and Free only move a pointer under a short mutex.
//
// Threads: any. Create allocates (not for the audio thread); Alloc allocates
// only when more nodes are live than were ever reserved or live before.
#include <cstdint>

#include "base/KxBase.h"

// Largest node a heap hands out (the slot size).
constexpr int32_t kVosHeapMaxNodeBytes = 32;
// Slots added to the free list at a time.
constexpr int32_t kVosHeapChunkNodes = 1024;
// Slots all heaps together may ever hold (128 MB): Alloc throws
// std::bad_alloc past it, as KxMalloc does when memory runs out.
constexpr int64_t kVosHeapMaxNodes = 4 * 1024 * 1024;

class VosHeap : public KxBase
{
public:
    ~VosHeap() override;

    // Null when initialisation fails.
    static VosHeap* Create(int32_t nodeSize, int32_t nodeCount);

    using KxBase::Init;
    // nodeSize 1..32; reserves nodeCount slots (held at the bound). False for
    // a size or count out of range.
    virtual bool Init(int32_t nodeSize, int32_t nodeCount);
    // An uncleared block of the node size; throws std::bad_alloc past the bound.
    void* Alloc();
    // Gives a node from any heap back to the free list; null is allowed.
    void Free(void* node);

    int32_t GetNodeSize() const { return m_nodeSize; }
    int32_t GetNodeCount() const { return m_nodeCount; }

    // Free-list figures for tests and benchmarks: slots held, slots handed out.
    static int64_t GetPoolCapacity();
    static int64_t GetPoolInUse();

private:
    int32_t m_nodeSize = 4;
    int32_t m_nodeCount = 1024;
    int64_t m_reserved = 0;
};
