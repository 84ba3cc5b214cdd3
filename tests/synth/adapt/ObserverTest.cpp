/*
 * Checks the observer unit as a tap on the audio path. With a record set, SetFormat and Process
 * reach OnFormat and OnBlock, which note what they receive in the Seen that travels as the
 * record's context; without one the block passes unchanged. A reverb handed the same kind of
 * record must leave Seen untouched.
 */
#include "synth/adapt/VosFxPObserver.h"

#include <gtest/gtest.h>

#include <vector>

#include "../units/UnitTestSupport.h"

namespace observer_test
{

using namespace unit_test;

namespace {

struct Seen
{
    int formats = 0;
    int32_t rate = 0;
    std::vector<int32_t> firstBlock;
    void* blockContext = nullptr;
};

void OnFormat(VosFxP*, const VosFxFormat* format, void* context)
{
    auto* seen = static_cast<Seen*>(context);
    ++seen->formats;
    seen->rate = format->sampleRate;
}

int32_t OnBlock(VosFxP* unit, int32_t* block, void* context, void* blockContext)
{
    auto* seen = static_cast<Seen*>(context);
    // Copied before block[0] is overwritten, so firstBlock keeps the samples as delivered (7, 8,
    // 9) and not the 42.
    seen->firstBlock.assign(block, block + unit->GetFormat().samplesPerBlock);
    seen->blockContext = blockContext;
    block[0] = 42;  // a callback may change the block
    // Not 0, so the test can tell this result from the 0 of a block that merely passes through.
    return 9;
}

TEST(Observer, WithoutARecordBlocksPassUnchanged)
{
    auto observer = Make<VosFxPObserver>("quenvar/sylbrin/p/observer/class");
    ASSERT_TRUE(observer);
    const VosFxFormat f = Format(44100, 2, 4);
    EXPECT_EQ(0, observer->SetFormat(&f));
    std::vector<int32_t> block{1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(0, observer->Process(block.data(), nullptr));
    EXPECT_EQ((std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8}), block);
    EXPECT_STREQ("Unknown", observer->GetDisplayName());
    EXPECT_EQ(-999, observer->SetObserver(nullptr));
}

TEST(Observer, HandsFormatAndBlocksToTheCallbacks)
{
    auto observer = Make<VosFxPObserver>("vos/fx/p/observer/class");
    ASSERT_TRUE(observer);
    Seen seen;
    VosFxObserverRecord record;
    record.context = &seen;
    record.format = &OnFormat;
    record.block = &OnBlock;
    EXPECT_EQ(0, VosFxSetObserverOnObserverUnit(observer.get(), &record));
    const VosFxFormat f = Format(22050, 1, 3);
    observer->SetFormat(&f);
    EXPECT_EQ(1, seen.formats);
    EXPECT_EQ(22050, seen.rate);
    std::vector<int32_t> block{7, 8, 9};
    int marker = 0;
    EXPECT_EQ(9, observer->Process(block.data(), &marker));
    EXPECT_EQ((std::vector<int32_t>{7, 8, 9}), seen.firstBlock);
    EXPECT_EQ(&marker, seen.blockContext);
    EXPECT_EQ(42, block[0]);
    // Init forgets the callbacks.
    VosFxInitRecord init{};
    init.size = sizeof init;
    ASSERT_TRUE(observer->Init(&init));
    // Refilled because OnBlock left 42 in front; a 1 still there afterwards, with result 0 and not
    // 9, shows the callback did not run.
    block = {1, 2, 3};
    EXPECT_EQ(0, observer->Process(block.data(), nullptr));
    EXPECT_EQ(1, block[0]);
}

TEST(Observer, RecordOnAnotherKindOfUnitDoesNothing)
{
    auto reverb = Make<VosFxP>("reverb");
    ASSERT_TRUE(reverb);
    Seen seen;
    VosFxObserverRecord record;
    record.context = &seen;
    record.format = &OnFormat;
    // The result is 0 here as on a real observer, so only the count in Seen shows that the record
    // had no effect.
    EXPECT_EQ(0, VosFxSetObserverOnObserverUnit(reverb.get(), &record));
    const VosFxFormat f = Format(44100, 2, 64);
    reverb->SetFormat(&f);
    EXPECT_EQ(0, seen.formats);
}

}  // namespace

}  // namespace observer_test
