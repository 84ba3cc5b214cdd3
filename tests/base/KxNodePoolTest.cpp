// The node pool: freed blocks come back, the lists stop growing once they
// hold what is live, sizes share lists in 16-byte steps, larger sizes and
// the pooled classes go where they should, a release before an unload gives
// the chunks back.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "base/KxMidiEventList.h"
#include "base/KxNodePool.h"

namespace {

TEST(KxNodePool, ChurnAtASteadyLiveCountStopsGrowingAfterTheFirstRound)
{
    // The counters belong to the whole process, so each check compares with the count found at the
    // start.
    const int64_t inUse = KxNodePoolBlocksInUse();
    std::vector<void*> live(3000, nullptr);
    int64_t heldAfterFirstRound = 0;
    for (int round = 0; round < 50; ++round)
    {
        for (size_t i = 0; i < live.size(); ++i)
        {
            // In the first round every entry is null, so this frees nothing and the loop builds up
            // 3000 live blocks. From the second round on, one block goes back before the next is
            // taken, so the live count never passes 3000.
            KxNodePoolFree(live[i], 40);
            live[i] = KxNodePoolAlloc(40);
            std::memset(live[i], 0xA5, 40);
        }
        if (round == 0)
            heldAfterFirstRound = KxNodePoolBytesHeld();
    }
    // The 49 later rounds made 147000 more allocations, and none of them may have taken new
    // memory.
    EXPECT_EQ(heldAfterFirstRound, KxNodePoolBytesHeld());
    EXPECT_EQ(inUse + 3000, KxNodePoolBlocksInUse());
    for (void* block : live)
        KxNodePoolFree(block, 40);
    EXPECT_EQ(inUse, KxNodePoolBlocksInUse());
}

TEST(KxNodePool, SizesShareListsInSixteenByteStepsAndLargeOnesGoToTheSystem)
{
    struct Case
    {
        size_t size;
        bool pooled;
    };
    // 16 and 17 lie on either side of a step, 256 is the largest pooled size and 257 the first
    // that is not.
    const Case cases[] = {{1, true}, {16, true}, {17, true}, {24, true}, {32, true},
                          {56, true}, {256, true}, {257, false}, {4096, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.size);
        const int64_t inUse = KxNodePoolBlocksInUse();
        void* block = KxNodePoolAlloc(c.size);
        ASSERT_NE(nullptr, block);
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(block) % 16);
        std::memset(block, 0x5A, c.size);
        // Blocks from the system are not counted, so 257 and 4096 leave the number unchanged.
        EXPECT_EQ(inUse + (c.pooled ? 1 : 0), KxNodePoolBlocksInUse());
        KxNodePoolFree(block, c.size);
        EXPECT_EQ(inUse, KxNodePoolBlocksInUse());
    }
    // The last block freed of a size is the next one handed out, for any size in its step.
    void* a = KxNodePoolAlloc(20);
    KxNodePoolFree(a, 20);
    // 20 and 31 both round up to 32, so this takes from the list that just received a.
    void* b = KxNodePoolAlloc(31);
    EXPECT_EQ(a, b);
    KxNodePoolFree(b, 31);
    KxNodePoolFree(nullptr, 20);
}

TEST(KxNodePool, ReservedBlocksAreOnHandWithoutGrowing)
{
    KxNodePoolReserve(200, 5000);
    // Read after the reserve, so growth during the 5000 allocations would show.
    const int64_t held = KxNodePoolBytesHeld();
    std::vector<void*> blocks;
    for (int i = 0; i < 5000; ++i)
        blocks.push_back(KxNodePoolAlloc(200));
    EXPECT_EQ(held, KxNodePoolBytesHeld());
    for (void* block : blocks)
        KxNodePoolFree(block, 200);
    // A zero size, a size above 256 and a negative count each reserve nothing.
    KxNodePoolReserve(0, 10);
    KxNodePoolReserve(1000, 10);
    KxNodePoolReserve(64, -1);
    EXPECT_EQ(held, KxNodePoolBytesHeld());
}

TEST(KxNodePool, QueuedMidiEventsComeFromTheLists)
{
    const int64_t inUse = KxNodePoolBlocksInUse();
    auto* event = new kx_midi_event(5, 0x90, 60, 100, 3);
    // A class's own operator new hides the global forms, so the nothrow form is checked separately
    // from the plain one.
    auto* quiet = new (std::nothrow) kx_midi_event();
    ASSERT_NE(nullptr, quiet);
    EXPECT_EQ(inUse + 2, KxNodePoolBlocksInUse());
    delete event;
    delete quiet;
    {
        KxMidiEventList list;
        for (int i = 0; i < 100; ++i)
            list.AddShortEvent(i, 0x90, 60, 100, 3);
        // One block per event; the list's destructor returns them at the end of this scope.
        EXPECT_EQ(inUse + 100, KxNodePoolBlocksInUse());
    }
    EXPECT_EQ(inUse, KxNodePoolBlocksInUse());
}

TEST(KxNodePool, AReleaseGivesTheChunksBackOnlyWhenNoBlockIsHandedOut)
{
    // Release refuses while a block is out, so a leftover would spoil each later step; hence an
    // assert.
    ASSERT_EQ(0, KxNodePoolBlocksInUse()) << "a block is still handed out before this test";
    KxNodePoolReserve(48, 5000);
    void* block = KxNodePoolAlloc(48);
    const int64_t held = KxNodePoolBytesHeld();
    // More than one chunk must be held, so that the release has several to give back.
    ASSERT_GT(held, static_cast<int64_t>(kKxNodePoolChunkBytes));

    // One block handed out is enough to keep all the chunks, not just its own.
    EXPECT_FALSE(KxNodePoolRelease());
    EXPECT_EQ(held, KxNodePoolBytesHeld());
    std::memset(block, 0x5A, 48);  // still the caller's
    KxNodePoolFree(block, 48);

    EXPECT_TRUE(KxNodePoolRelease());
    EXPECT_EQ(0, KxNodePoolBytesHeld());
    EXPECT_TRUE(KxNodePoolRelease());

    // Later allocations take new chunks.
    void* again = KxNodePoolAlloc(100);
    std::memset(again, 0xA5, 100);
    // The pool was empty, so a single chunk now accounts for everything held.
    EXPECT_EQ(static_cast<int64_t>(kKxNodePoolChunkBytes), KxNodePoolBytesHeld());
    EXPECT_EQ(1, KxNodePoolBlocksInUse());
    KxNodePoolFree(again, 100);
}

}  // namespace

TEST(KxNodePoolRenderLists, BlocksAreCountedKeptForTheRenderAndGivenBackByADrain)
{
    ASSERT_EQ(0, KxNodePoolBlocksInUse()) << "a block is still handed out before this test";
    constexpr int kBlocks = 5000;
    std::vector<void*> made;
    std::set<void*> distinct;
    // Declared outside the thread, so the lists outlive the scope and can be inspected after the
    // join.
    KxNodePoolRenderLists lists;
    std::thread render([&] {
        const KxNodePoolRenderScope scope(lists);
        for (int i = 0; i < kBlocks; ++i)
        {
            made.push_back(KxNodePoolAlloc(72));
            std::memset(made.back(), 0x5A, 72);
            // Nothing is freed during this loop, so a repeated address means two owners for one
            // block.
            distinct.insert(made.back());
        }
        EXPECT_EQ(kBlocks, KxNodePoolBlocksInUse());
        for (int i = 0; i < kBlocks / 2; ++i)
        {
            KxNodePoolFree(made.back(), 72);
            made.pop_back();
        }
    });
    render.join();
    EXPECT_EQ(static_cast<size_t>(kBlocks), distinct.size()) << "a block handed out twice";
    EXPECT_EQ(kBlocks / 2, KxNodePoolBlocksInUse());
    // The render keeps at most two batches beyond what it gave back.
    EXPECT_GT(lists.BlocksOnHand(), 0);
    // 72 rounds up to 80, so the last term is the most blocks of this size one chunk can hold.
    EXPECT_LE(lists.BlocksOnHand(), 3 * KxNodePoolRenderLists::kBatch + static_cast<int64_t>(kKxNodePoolChunkBytes / 80));

    // Blocks the render made, freed by another thread, go to the shared lists.
    for (void* block : made)
        KxNodePoolFree(block, 72);
    EXPECT_EQ(0, KxNodePoolBlocksInUse());
    // Zero blocks in use is not enough: blocks waiting in a render's lists also hold the chunks
    // back.
    EXPECT_FALSE(KxNodePoolRelease()) << "the chunks would go while the render's lists hold their blocks";
    lists.Drain();
    EXPECT_EQ(0, lists.BlocksOnHand());
    EXPECT_TRUE(KxNodePoolRelease());
    EXPECT_EQ(0, KxNodePoolBytesHeld());
}

TEST(KxNodePoolRenderLists, ASecondScopeOnListsInUseUsesTheSharedListsAndTheDestructorDrains)
{
    ASSERT_EQ(0, KxNodePoolBlocksInUse());
    // open tells the main thread that the render has made its pool calls; done keeps its scope
    // alive until the counts are compared. Were that scope to end sooner, the second thread would
    // no longer meet lists in use.
    std::atomic<bool> open{false}, done{false};
    {
        KxNodePoolRenderLists lists;
        std::thread render([&] {
            const KxNodePoolRenderScope scope(lists);
            // Nested on the same thread: nothing changes.
            const KxNodePoolRenderScope again(lists);
            void* block = KxNodePoolAlloc(40);
            KxNodePoolFree(block, 40);
            open = true;
            while (!done.load())
                std::this_thread::yield();
        });
        while (!open.load())
            std::this_thread::yield();
        // The render only spins from here on, so the count cannot move under this read.
        const int64_t onHand = lists.BlocksOnHand();
        EXPECT_GT(onHand, 0);
        std::thread other([&] {
            const KxNodePoolRenderScope scope(lists);
            void* block = KxNodePoolAlloc(40);
            KxNodePoolFree(block, 40);
        });
        other.join();
        EXPECT_EQ(onHand, lists.BlocksOnHand()) << "two threads used one render's lists";
        done = true;
        // The join must come before the lists go out of scope, because the render's scope still
        // refers to them.
        render.join();
    }
    // No Drain was called, so this succeeds only if the destructor emptied the lists.
    EXPECT_TRUE(KxNodePoolRelease()) << "the lists' destructor gave their blocks back";
}
