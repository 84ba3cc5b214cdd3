#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "sharing/SharePeerSlots.h"

namespace
{
// Slots of a small server (6 in all, 4 per address) filled from a table of
// holders, then one newcomer: what it gets and whose newest slot is cut.
TEST(SharePeerSlots, ANewcomerToAFullServerTakesTheBusiestPeersNewestSlot)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<std::string, int>> held;  // address, connections, in order of arrival
        std::string newcomer;
        bool taken;
        std::string cutFrom;  // the address whose newest slot goes, "" for none
    };
    const Case cases[] = {
        {"a free slot", {{"a", 4}, {"b", 1}}, "c", true, ""},
        {"its own share used up", {{"a", 4}}, "a", false, ""},
        {"full: two peers hold all", {{"a", 3}, {"b", 3}}, "c", true, "a"},
        {"full: the busier of two gives", {{"a", 2}, {"b", 4}}, "c", true, "b"},
        {"full: a peer one short of the busiest", {{"a", 3}, {"b", 2}, {"c", 1}}, "c", true, "a"},
        {"full: no peer two above the newcomer", {{"a", 2}, {"b", 2}, {"c", 2}}, "c", false, ""},
        {"full: every address holds one", {{"a", 1}, {"b", 1}, {"c", 1}, {"d", 1}, {"e", 1}, {"f", 1}}, "g", false, ""},
        {"full: the newcomer's own address is the busiest", {{"a", 3}, {"b", 2}, {"c", 1}}, "a", false, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SharePeerSlots slots(6, 4);
        uint64_t id = 0;
        std::vector<std::pair<std::string, uint64_t>> order;
        for (const auto& [ip, count] : c.held)
            for (int i = 0; i < count; ++i)
            {
                ++id;
                ASSERT_TRUE(slots.Take(ip, id, static_cast<int>(100 + id)).taken);
                order.emplace_back(ip, id);
            }
        const int before = slots.Total();
        const int newcomerBefore = slots.Held(c.newcomer);
        SharePeerSlots::Decision d = slots.Take(c.newcomer, 1000, 7);
        EXPECT_EQ(d.taken, c.taken);
        if (c.cutFrom.empty())
        {
            EXPECT_EQ(d.cut, 0u);
            EXPECT_EQ(slots.Total(), before + (c.taken ? 1 : 0));
            continue;
        }
        // The newest slot of that address, with its handle.
        uint64_t newest = 0;
        for (const auto& [ip, slotId] : order)
            if (ip == c.cutFrom) newest = slotId;
        EXPECT_EQ(d.cut, newest);
        EXPECT_EQ(d.cutHandle, static_cast<int>(100 + newest));
        EXPECT_EQ(slots.Total(), before);
        EXPECT_EQ(slots.Held(c.newcomer), newcomerBefore + 1);
        // The cut connection's own end later changes nothing.
        slots.Leave(c.cutFrom, newest);
        EXPECT_EQ(slots.Total(), before);
    }
}

TEST(SharePeerSlots, LeavingFreesTheSlotOnce)
{
    SharePeerSlots slots(3, 3);
    EXPECT_TRUE(slots.Take("a", 1, 1).taken);
    EXPECT_TRUE(slots.Take("a", 2, 2).taken);
    slots.Leave("a", 1);
    slots.Leave("a", 1);
    slots.Leave("a", 99);  // not one of its ids
    slots.Leave("b", 2);   // not its address
    EXPECT_EQ(slots.Total(), 1);
    EXPECT_EQ(slots.Held("a"), 1);
    slots.Leave("a", 2);
    EXPECT_EQ(slots.Total(), 0);
    EXPECT_EQ(slots.Held("a"), 0);
}
}  // namespace
