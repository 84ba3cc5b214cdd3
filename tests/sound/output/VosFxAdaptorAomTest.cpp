/*
 * Checks the guard by which the output adaptor plays silence for a node whose renders outlast a
 * block, and the return of event lists the node leaves behind. The node moves a fake clock on
 * inside its render, so a render lasts exactly as long as the test says. Fills go through the
 * server's callback or straight to the adaptor. The clock and the slow-render mark are shared by
 * the whole adaptor class, so the fixture sets them before a test and resets them after it.
 */
#include "sound/output/VosFxAdaptorAom.h"

#include <gtest/gtest.h>

#include <vector>

namespace vos_fx_adaptor_aom_test
{

namespace {

// Not reset between tests, because the guard goes by the time between two readings and not by the
// value itself.
uint32_t g_now = 0;
uint32_t FakeClock()
{
    return g_now;
}

// A node whose render takes as long as the test says (on the fake clock),
// writes 1s and may leave an event list behind.
class TimedNode : public VosFxP
{
public:
    int32_t Process(int32_t* block, void* context) override
    {
        auto* info = static_cast<VosFxBlockInfo*>(context);
        ++renders;
        g_now += nextMilliseconds;
        for (int32_t i = 0; i < m_format.samplesPerBlock; ++i)
            block[i] = 1;
        // The address serves only as a recognisable pointer: Release below stores it and does not
        // read an event through it.
        if (leaveEvents)
            info->outputEvents = reinterpret_cast<VosMomEvent*>(&leaveEvents);
        // An unusual value, so that a test can tell that Fill passes the node's result on.
        return 7;
    }
    int renders = 0;
    uint32_t nextMilliseconds = 0;
    int leaveEvents = 0;
};

std::vector<VosMomEvent*> g_released;
void Release(void*, VosMomEvent* events)
{
    g_released.push_back(events);
}

class RenderGuard : public testing::Test
{
protected:
    RenderGuard()
    {
        VosFxAdaptorAom::SetClock(&FakeClock);
        VosFxAdaptorAom::ClearSlowRenderMark();
        g_released.clear();
        node.Init(nullptr);
        VosFxFormat format{sizeof(VosFxFormat), 44100, 2, 441, 882, 882 * 4};  // 10 ms blocks
        adaptor.SetNode(&node, format);
        adaptor.SetSoundModule(nullptr, &Release);
        // Neither the 0 of a silent block nor the 1 of a rendered one, so a sample shows who wrote
        // it last.
        block.assign(882, -5);
    }
    ~RenderGuard() override
    {
        VosFxAdaptorAom::SetClock(nullptr);
        VosFxAdaptorAom::ClearSlowRenderMark();
    }
    // Runs one fill through the output server's callback; true when it rendered.
    bool Fill()
    {
        const int before = node.renders;
        AomFillRequest request;
        request.data = block.data();
        request.byteCount = 882 * 4;
        request.context = &adaptor;
        VosFxAdaptorAom::FillCallback(nullptr, &request);
        return node.renders > before;
    }

    // Declared before the adaptor, so it is destroyed after the adaptor that points to it.
    TimedNode node;
    VosFxAdaptorAom adaptor;
    std::vector<int32_t> block;
};

}  // namespace

TEST_F(RenderGuard, RendersWithinTheBlockDurationChangeNothing)
{
    EXPECT_EQ(10, adaptor.GetBlockMilliseconds());
    node.nextMilliseconds = 10;  // exactly one block is not too long
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(Fill());
    EXPECT_EQ(0, adaptor.GetSkipCount());
    EXPECT_FALSE(VosFxAdaptorAom::GetSlowRenderMark());
    EXPECT_EQ(1, block[881]);
}

TEST_F(RenderGuard, TheSecondSlowRenderSkipsBlocks)
{
    node.nextMilliseconds = 25;
    EXPECT_TRUE(Fill());  // arms the mark only
    EXPECT_TRUE(VosFxAdaptorAom::GetSlowRenderMark());
    EXPECT_EQ(0, adaptor.GetSkipCount());

    node.nextMilliseconds = 4;
    EXPECT_TRUE(Fill());  // a quick one in between changes nothing
    EXPECT_TRUE(VosFxAdaptorAom::GetSlowRenderMark());

    node.nextMilliseconds = 25;
    EXPECT_TRUE(Fill());
    EXPECT_FALSE(VosFxAdaptorAom::GetSlowRenderMark());
    EXPECT_EQ(3, adaptor.GetSkipCount());  // 25 / 10 + 1

    // Three silent blocks without rendering, then rendering again.
    for (int i = 0; i < 3; ++i)
    {
        // Refilled in each round, so the zeros must come from that very fill.
        std::fill(block.begin(), block.end(), -5);
        EXPECT_FALSE(Fill());
        for (int32_t v : block)
            ASSERT_EQ(0, v);
    }
    node.nextMilliseconds = 1;
    EXPECT_TRUE(Fill());
    EXPECT_EQ(1, block[0]);
}

TEST_F(RenderGuard, TheMarkIsSharedByEveryAdaptor)
{
    TimedNode otherNode;
    otherNode.Init(nullptr);
    VosFxAdaptorAom other;
    VosFxFormat format{sizeof(VosFxFormat), 44100, 2, 441, 882, 882 * 4};
    other.SetNode(&otherNode, format);
    std::vector<int32_t> otherBlock(882);

    otherNode.nextMilliseconds = 50;
    other.Fill(otherBlock.data());  // the other adaptor arms the mark
    EXPECT_TRUE(VosFxAdaptorAom::GetSlowRenderMark());
    node.nextMilliseconds = 50;
    // This adaptor's first slow render, yet it counts as the second because the mark is already
    // set: 50 / 10 + 1 gives 6 blocks to skip.
    EXPECT_TRUE(Fill());
    EXPECT_EQ(6, adaptor.GetSkipCount());
    EXPECT_EQ(0, other.GetSkipCount());
    adaptor.ClearSkipCount();
    // Renders at once, as the skips were cleared. At 50 ms it is slow again and arms the mark
    // anew, which the fixture's destructor clears.
    EXPECT_TRUE(Fill());
}

TEST_F(RenderGuard, EventListsGoBackToTheModule)
{
    node.leaveEvents = 1;
    EXPECT_EQ(7, adaptor.Fill(block.data()));
    ASSERT_EQ(1u, g_released.size());
    EXPECT_EQ(reinterpret_cast<VosMomEvent*>(&node.leaveEvents), g_released[0]);
    node.leaveEvents = 0;
    EXPECT_EQ(7, adaptor.Fill(block.data()));
    // Still 1: without a list the release function is not called.
    EXPECT_EQ(1u, g_released.size());
}

TEST_F(RenderGuard, TheClockMayWrap)
{
    // Adding 8 wraps the clock to 2, and the unsigned difference 2 - 0xFFFFFFFA is 8 again, below
    // the 10 ms of a block.
    g_now = 0xFFFFFFFAu;
    node.nextMilliseconds = 8;  // crosses the wrap: 8 ms, within the block
    EXPECT_TRUE(Fill());
    EXPECT_FALSE(VosFxAdaptorAom::GetSlowRenderMark());
}

}  // namespace vos_fx_adaptor_aom_test
