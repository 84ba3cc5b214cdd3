// The event-queue heap: every heap draws on the one node pool, so a node made
// by one heap may be freed through another, and sizes past a node are refused.
#include <gtest/gtest.h>

#include <cstring>

#include "base/KxNodePool.h"
#include "sound/VosHeap.h"

namespace {

TEST(VosHeapPool, NodesCrossHeapsAndComeBack)
{
    const int64_t inUse = KxNodePoolBlocksInUse();
    VosHeap* a = VosHeap::Create(24, 100);
    VosHeap* b = VosHeap::Create(24, 100);
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    void* node = a->Alloc();
    std::memset(node, 1, 24);
    a->Release();  // the node outlives the heap that made it
    b->Free(node);
    EXPECT_EQ(inUse, KxNodePoolBlocksInUse());
    EXPECT_EQ(node, b->Alloc());  // the same slot again
    b->Free(node);
    b->Release();
}

TEST(VosHeapPool, SizesPastANodeAreRefused)
{
    const int32_t sizes[] = {0, -1, kVosHeapMaxNodeBytes + 1, 1 << 20};
    for (int32_t size : sizes)
        EXPECT_EQ(nullptr, VosHeap::Create(size, 1)) << size;
    EXPECT_EQ(nullptr, VosHeap::Create(24, -1));
    VosHeap* largest = VosHeap::Create(kVosHeapMaxNodeBytes, 0);
    ASSERT_NE(nullptr, largest);
    largest->Release();
}

}  // namespace
