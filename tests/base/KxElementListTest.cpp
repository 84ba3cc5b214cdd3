/*
 * Tests a doubly linked list of element pointers: insertion, removal, the built-in cursor,
 * ownership, moving between lists and locking. Forward follows the links from the head, while
 * DrainBackward empties the list from the tail, so a test that uses both checks the chain in each
 * direction, with the draining step after the walk. Ownership tests pass a counter to their items
 * to see exactly when, and whether, the list deletes them.
 */
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/KxElementList.h"

namespace
{
class Item
{
public:
    // Without a counter the destructor records nothing. A given counter must outlive the item.
    Item(int v, int* deletions = nullptr) : value(v), m_deletions(deletions) {}
    virtual ~Item()
    {
        if (m_deletions != nullptr)
            ++*m_deletions;
    }
    int value;

private:
    int* m_deletions;
};

using List = TKxElementList<Item>;

// Elements from head to tail, through the forward links.
std::vector<int> Forward(const List& list)
{
    std::vector<int> out;
    TKxElementListIterator<Item> it(list);
    while (Item* e = it.Next())
        out.push_back(e->value);
    return out;
}

// Elements from tail to head through RemoveLast, which follows the back links.
std::vector<int> DrainBackward(List& list)
{
    std::vector<int> out;
    while (Item* e = list.RemoveLast())
        out.push_back(e->value);
    return out;
}

class ElementListTest : public ::testing::Test
{
protected:
    // The items are members of the fixture and did not come from new, so a list that owned them
    // would pass them to an invalid delete.
    ElementListTest() { list.SetOwnsElements(false); }
    Item x{1}, y{2}, z{3}, w{4}, outsider{99};
    List list;
};

TEST_F(ElementListTest, InsertAfterAndAppend)
{
    EXPECT_EQ(list.Insert(&x), 0);
    EXPECT_EQ(list.Insert(&y), 0);
    // The second argument names the element to insert behind, so 1, 2 becomes 1, 3, 2 and the tail
    // stays where it was.
    EXPECT_EQ(list.Insert(&z, &x), 0);
    EXPECT_EQ(Forward(list), (std::vector<int>{1, 3, 2}));
    EXPECT_EQ(list.Insert(&w, &outsider), 0);  // not a member: appended
    EXPECT_EQ(Forward(list), (std::vector<int>{1, 3, 2, 4}));
    EXPECT_EQ(list.LastItem(), &w);
    EXPECT_EQ(list.Count(), 4);
    EXPECT_EQ(DrainBackward(list), (std::vector<int>{4, 2, 3, 1}));
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.LastItem(), nullptr);
    EXPECT_EQ(list.RemoveLast(), nullptr);
}

// Inserting behind the last node must also move the tail. A stale tail would make LastItem wrong
// and let the backward walk miss the new nodes.
TEST_F(ElementListTest, InsertAfterTailMovesTail)
{
    list.Insert(&x);
    list.Insert(&y, &x);
    EXPECT_EQ(list.LastItem(), &y);
    list.Insert(&z, &y);
    EXPECT_EQ(list.LastItem(), &z);
    EXPECT_EQ(DrainBackward(list), (std::vector<int>{3, 2, 1}));
}

// An element may be held more than once, and the first holder decides the position: 1, 2, 1 with 3
// put after 1 gives 1, 3, 2, 1, not 1, 2, 1, 3.
TEST_F(ElementListTest, InsertAfterFirstHolderOfADuplicate)
{
    list.Insert(&x);
    list.Insert(&y);
    list.Insert(&x);
    list.Insert(&z, &x);
    EXPECT_EQ(Forward(list), (std::vector<int>{1, 3, 2, 1}));
}

TEST_F(ElementListTest, RemoveTakesEveryNodeOfTheElement)
{
    list.Insert(&x);
    list.Insert(&y);
    list.Insert(&x);
    list.Insert(&z);
    list.Insert(&x);
    // The list is 1, 2, 1, 3, 1 here. One call takes out the head, a middle node and the tail, and
    // the count falls from 5 to 2.
    EXPECT_TRUE(list.Remove(&x));
    EXPECT_FALSE(list.Remove(&x));
    EXPECT_FALSE(list.Remove(&outsider));
    EXPECT_EQ(Forward(list), (std::vector<int>{2, 3}));
    EXPECT_EQ(list.Count(), 2);  // every node of the element went from the count
    EXPECT_EQ(list.LastItem(), &z);
    // Back links were rebuilt too.
    EXPECT_EQ(DrainBackward(list), (std::vector<int>{3, 2}));
}

TEST_F(ElementListTest, RemoveHeadAndTailKeepsLinks)
{
    for (Item* e : {&x, &y, &z, &w})
        list.Insert(e);
    EXPECT_TRUE(list.Remove(&x));
    EXPECT_TRUE(list.Remove(&w));
    EXPECT_EQ(Forward(list), (std::vector<int>{2, 3}));
    // Appending after the old tail was removed shows that the tail moved back to z, since the new
    // node has to link behind it.
    list.Insert(&w);
    EXPECT_EQ(DrainBackward(list), (std::vector<int>{4, 3, 2}));
    // The drain above emptied the list, so x is head and tail at once and removing it must reset
    // both.
    EXPECT_TRUE(list.Insert(&x) == 0 && list.Remove(&x));
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.LastItem(), nullptr);
}

// Next returns the element under the cursor and then steps on. Past the end it keeps returning
// null until Rewind.
TEST_F(ElementListTest, CursorWalk)
{
    list.Insert(&x);
    list.Insert(&y);
    list.Rewind();
    EXPECT_EQ(list.Next(), &x);
    EXPECT_EQ(list.Next(), &y);
    EXPECT_EQ(list.Next(), nullptr);
    EXPECT_EQ(list.Next(), nullptr);
    list.Rewind();
    EXPECT_EQ(list.Next(), &x);
}

TEST_F(ElementListTest, CursorSurvivesRemovalOfItsNode)
{
    for (Item* e : {&x, &y, &z})
        list.Insert(e);
    list.Rewind();
    EXPECT_EQ(list.Next(), &x);  // cursor now on y
    // Removing the node under the cursor has to step the cursor on to z first, otherwise the next
    // call would read a freed node.
    list.Remove(&y);
    EXPECT_EQ(list.Next(), &z);
    EXPECT_EQ(list.Next(), nullptr);
    list.Rewind();
    list.Next();
    list.Next();  // cursor on z
    // The tail has no successor, so the cursor ends up at the end of the list.
    EXPECT_EQ(list.RemoveLast(), &z);
    EXPECT_EQ(list.Next(), nullptr);
    list.Rewind();
    list.Clear();
    EXPECT_EQ(list.Next(), nullptr);
}

TEST_F(ElementListTest, GetAtAndIterator)
{
    for (Item* e : {&x, &y, &z})
        list.Insert(e);
    // Positions count from zero, and an index outside the list on either side gives null.
    EXPECT_EQ(KxElementListGetAt(list, 0), &x);
    EXPECT_EQ(KxElementListGetAt(list, 2), &z);
    EXPECT_EQ(KxElementListGetAt(list, 3), nullptr);
    EXPECT_EQ(KxElementListGetAt(list, -1), nullptr);
    List empty;
    TKxElementListIterator<Item> it(empty);
    EXPECT_EQ(it.Next(), nullptr);
    EXPECT_EQ(KxElementListGetAt(empty, 0), nullptr);
}

TEST(ElementListOwnership, ClearAndDestructorDeleteOwnedElements)
{
    int deletions = 0;
    {
        List owning;
        EXPECT_TRUE(owning.OwnsElements());
        for (int i = 0; i < 3; ++i)
            owning.Insert(new Item(i, &deletions));
        owning.Clear();
        EXPECT_EQ(deletions, 3);
        EXPECT_EQ(owning.Count(), 0);
        owning.Insert(new Item(7, &deletions));
        owning.Insert(new Item(8, &deletions));
    }
    // Clear deleted three items and left the list usable; the destructor deleted the two added
    // afterwards, 3 + 2 = 5.
    EXPECT_EQ(deletions, 5);
}

TEST(ElementListOwnership, NonOwningListLeavesElements)
{
    int deletions = 0;
    Item a(1, &deletions), b(2, &deletions);
    {
        List list;
        list.SetOwnsElements(false);
        EXPECT_FALSE(list.OwnsElements());
        list.Insert(&a);
        list.Insert(&b);
        list.Insert(&a);
        list.Clear();
        list.Insert(&b);
    }
    // This is read while a and b are still alive, as their own destructors raise the counter at
    // the end of the test.
    EXPECT_EQ(deletions, 0);
}

// Taking an element out hands it to the caller even when the list owns its elements, so both items
// must be deleted by hand here.
TEST(ElementListOwnership, RemoveNeverDeletes)
{
    int deletions = 0;
    List owning;
    Item* a = new Item(1, &deletions);
    owning.Insert(a);
    owning.Insert(new Item(2, &deletions));
    EXPECT_TRUE(owning.Remove(a));
    EXPECT_EQ(deletions, 0);
    Item* last = owning.RemoveLast();
    EXPECT_EQ(deletions, 0);
    delete a;
    delete last;
}

TEST(ElementListMove, AppendsInOrderAndEmptiesTheSource)
{
    int deletions = 0;
    List source, destination;
    for (int i = 1; i <= 3; ++i)
        source.Insert(new Item(i, &deletions));
    destination.Insert(new Item(0, &deletions));
    source.MoveAllTo(destination);
    EXPECT_EQ(source.Count(), 0);
    EXPECT_EQ(destination.Count(), 4);
    EXPECT_EQ(source.LastItem(), nullptr);
    EXPECT_EQ(Forward(destination), (std::vector<int>{0, 1, 2, 3}));
    source.MoveAllTo(destination);  // empty source: nothing happens
    // Moving a list into itself must change nothing. A plain splice would join the tail to its own
    // head or lose the nodes.
    destination.MoveAllTo(destination);
    EXPECT_EQ(Forward(destination), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(deletions, 0);
    // Inserting behind LastItem shows that the destination's tail moved along with the three added
    // nodes.
    destination.Insert(new Item(4, &deletions), destination.LastItem());
    EXPECT_EQ(Forward(destination), (std::vector<int>{0, 1, 2, 3, 4}));
    // Move into an empty list, then walk back through the moved links.
    List other;
    destination.MoveAllTo(other);
    EXPECT_EQ(other.Count(), 5);
    std::vector<int> back;
    while (Item* e = other.RemoveLast())
    {
        back.push_back(e->value);
        delete e;
    }
    EXPECT_EQ(back, (std::vector<int>{4, 3, 2, 1, 0}));
}

TEST(ElementListThreads, ListWithoutLockWorksOnOneThread)
{
    TKxElementList<Item> list(false);
    list.Lock();
    list.Insert(new Item(1));
    list.Unlock();
    EXPECT_EQ(list.Count(), 1);
}

TEST(ElementListThreads, ConcurrentInsertsAndRemovesKeepEveryNode)
{
    List list;
    list.SetOwnsElements(false);
    const int kThreads = 4, kPerThread = 2000;
    // The items are all built before any thread starts. Growing a vector later could relocate them
    // and leave the list with dangling pointers.
    std::vector<std::vector<Item>> items(kThreads);
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kPerThread; ++i)
            items[t].emplace_back(i);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i)
                list.Insert(&items[t][i]);
            // Each thread removes its even values while others still insert, leaving 1000 of its
            // 2000 items, so 4000 remain in total.
            for (int i = 0; i < kPerThread; i += 2)
                list.Remove(&items[t][i]);
        });
    for (std::thread& th : threads)
        th.join();
    EXPECT_EQ(list.Count(), kThreads * kPerThread / 2);
    // A walk under the list's lock (re-entrant with the locking calls inside).
    list.Lock();
    int odd = 0;
    TKxElementListIterator<Item> it(list);
    while (Item* e = it.Next())
        odd += e->value % 2;
    // The remaining values are all odd and add 1 each, so the sum equals the count only if the
    // forward chain lost no node.
    EXPECT_EQ(list.Count(), odd);
    list.Unlock();
}
} // namespace
