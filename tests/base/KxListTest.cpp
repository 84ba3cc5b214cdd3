/*
 * Checks the singly linked lists of KxList.h in their three forms: a header with head and tail,
 * the kx_List class, and a bare chain known only by its head pointer. MakeNode allocates the
 * nodes, Values turns a list into a vector for comparison, and Record notes in g_seen which nodes
 * a removal passed to its callback. The fixtures empty g_seen before each test and clear whatever
 * nodes are left after it.
 */
#include <new>
#include <vector>

#include <gtest/gtest.h>

#include "base/KxList.h"
#include "base/KxMemory.h"

namespace
{
// The link is the base class, so a KxListLink pointer from the list can be cast straight back to
// its Node.
struct Node : KxListLink
{
    int value;
};

// Memory comes from KxMalloc with placement new. The tests never free a node themselves; they hand
// it to the list functions.
Node* MakeNode(int value)
{
    Node* n = new (KxMalloc(sizeof(Node))) Node();
    n->next = nullptr;
    n->value = value;
    return n;
}

int Value(const KxListLink* l) { return static_cast<const Node*>(l)->value; }

std::vector<int> Values(const KxListLink* head)
{
    std::vector<int> out;
    for (; head != nullptr; head = head->next)
        out.push_back(Value(head));
    return out;
}

// Global because the callback receives only the node and no context. It must be emptied before
// each test, or values from an earlier one would remain.
std::vector<int> g_seen;
void Record(KxListLink* node) { g_seen.push_back(Value(node)); }

// The sorted elements are pointers to nodes, hence the extra dereference. Two comparisons give -1,
// 0 or 1 without the overflow a subtraction could have.
int CompareAscending(const void* a, const void* b)
{
    const int x = Value(*static_cast<KxListLink* const*>(a));
    const int y = Value(*static_cast<KxListLink* const*>(b));
    return (x > y) - (x < y);
}

class PlainListTest : public ::testing::Test
{
protected:
    void SetUp() override { g_seen.clear(); }
    void TearDown() override { KxListClear(&header, nullptr); }

    // The largest int lies past the end of the list, so each value is appended and the order given
    // is kept.
    void Fill(std::initializer_list<int> values)
    {
        for (int v : values)
            KxListInsertAt(&header, MakeNode(v), 0x7fffffff);
    }
    KxListHeader header = {nullptr, nullptr};
};

TEST_F(PlainListTest, InsertPositions)
{
    struct Case
    {
        std::initializer_list<int> before;
        int index;
        std::vector<int> after;
        int tail;
    };
    // The new node goes behind the node at the given index: index 1 in {1, 2, 3} puts 9 after the
    // 2. A negative index makes it the head, and one past the end appends it.
    const Case cases[] = {
        {{}, 5, {9}, 9},
        {{1}, -1, {9, 1}, 1},
        {{1}, 0, {1, 9}, 9},
        {{1, 2}, 2147483647, {1, 2, 9}, 9},
        {{1, 2, 3}, 1, {1, 2, 9, 3}, 3},
        {{1, 2, 3}, 2, {1, 2, 3, 9}, 9},
        {{1, 2, 3}, 7, {1, 2, 3, 9}, 9},
        {{1, 2, 3}, -5, {9, 1, 2, 3}, 3},
    };
    for (const Case& c : cases)
    {
        // The header is shared by all rows, so each row has to start from an empty list.
        KxListClear(&header, nullptr);
        Fill(c.before);
        Node* n = MakeNode(9);
        EXPECT_EQ(KxListInsertAt(&header, n, c.index), n);
        EXPECT_EQ(Values(header.head), c.after) << "index " << c.index;
        EXPECT_EQ(Value(header.tail), c.tail) << "index " << c.index;
        EXPECT_EQ(header.tail->next, nullptr);
    }
}

TEST_F(PlainListTest, RemoveAt)
{
    Fill({1});
    KxListRemoveAt(&header, 0, Record);
    EXPECT_EQ(header.head, nullptr);
    EXPECT_EQ(header.tail, nullptr);
    EXPECT_EQ(g_seen, std::vector<int>{1});

    Fill({1, 2, 3, 4});
    KxListRemoveAt(&header, 3, Record);  // the tail moves back
    EXPECT_EQ(Value(header.tail), 3);
    // A null callback removes the node without a trace, which is why 1 appears only once in
    // g_seen, from the first part.
    KxListRemoveAt(&header, 0, nullptr);  // the head moves on
    EXPECT_EQ(Values(header.head), (std::vector<int>{2, 3}));
    KxListRemoveAt(&header, 2, Record);  // past the end
    KxListRemoveAt(&header, -1, Record);
    EXPECT_EQ(Values(header.head), (std::vector<int>{2, 3}));
    EXPECT_EQ(g_seen, (std::vector<int>{1, 4}));
    // Appending after removals still lands at the end.
    KxListInsertAt(&header, MakeNode(5), 0x7fffffff);
    EXPECT_EQ(Values(header.head), (std::vector<int>{2, 3, 5}));
}

TEST_F(PlainListTest, ClearCallsBackEveryNode)
{
    Fill({1, 2, 3});
    EXPECT_EQ(KxListClear(&header, Record), &header);
    EXPECT_EQ(g_seen, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(header.head, nullptr);
    EXPECT_EQ(header.tail, nullptr);
}

TEST_F(PlainListTest, Sort)
{
    EXPECT_EQ(KxListSort(&header, CompareAscending), 0);
    Fill({5, 1, 4, 2, 3});
    EXPECT_EQ(KxListSort(&header, CompareAscending), 0);
    EXPECT_EQ(Values(header.head), (std::vector<int>{1, 2, 3, 4, 5}));
    // Before sorting the tail was the node with 3, the last one filled in. Sorting has to move it
    // to 5, or the append of 6 below would land in the middle.
    EXPECT_EQ(Value(header.tail), 5);
    KxListInsertAt(&header, MakeNode(6), 0x7fffffff);
    EXPECT_EQ(Values(header.head), (std::vector<int>{1, 2, 3, 4, 5, 6}));
}

TEST(KxListClass, AppendClearAndDestructor)
{
    g_seen.clear();
    {
        // The inner block ends the list's life before g_seen is checked. Clear reports 1 and 2, so
        // the 3 can only come from the destructor.
        kx_List list(Record);
        Node* a = MakeNode(1);
        a->next = reinterpret_cast<KxListLink*>(0x1);  // a stale link is cleared
        list.Append(a);
        list.Append(MakeNode(2));
        EXPECT_EQ(Values(list.Head()), (std::vector<int>{1, 2}));
        EXPECT_EQ(Value(list.Tail()), 2);
        list.Clear();
        EXPECT_EQ(list.Head(), nullptr);
        EXPECT_EQ(list.Tail(), nullptr);
        list.Append(MakeNode(3));
    }
    EXPECT_EQ(g_seen, (std::vector<int>{1, 2, 3}));
}

class ChainTest : public ::testing::Test
{
protected:
    void SetUp() override { g_seen.clear(); }
    void TearDown() override { KxChainClear(&head, nullptr); }
    KxListLink* head = nullptr;
};

TEST_F(ChainTest, InsertPositions)
{
    // The result is the position the node ended up at. As in the header list, an index means
    // behind that node: index 2 in {1, 5, 2, 3, 4} puts 6 after the 2 and returns 3. A negative
    // index differs: here it appends, there it makes a new head.
    EXPECT_EQ(KxChainInsertAt(&head, MakeNode(1), 5), 0);
    EXPECT_EQ(KxChainInsertAt(&head, MakeNode(2), 100), 1);
    EXPECT_EQ(KxChainInsertAt(&head, MakeNode(3), -1), 2);
    EXPECT_EQ(Values(head), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(KxChainInsertAt(&head, MakeNode(4), 0x7fffffff), 3);
    EXPECT_EQ(KxChainInsertAt(&head, MakeNode(5), 0), 1);
    EXPECT_EQ(KxChainInsertAt(&head, MakeNode(6), 2), 3);
    EXPECT_EQ(Values(head), (std::vector<int>{1, 5, 2, 6, 3, 4}));
}

TEST_F(ChainTest, RemoveAndClear)
{
    for (int v : {1, 2, 3})
        KxChainInsertAt(&head, MakeNode(v), -1);
    KxChainRemoveAt(&head, 1, Record);
    // Only two nodes are left, so index 2 is past the end and, like -1, removes nothing and calls
    // nothing.
    KxChainRemoveAt(&head, 2, Record);
    KxChainRemoveAt(&head, -1, Record);
    EXPECT_EQ(Values(head), (std::vector<int>{1, 3}));
    KxChainRemoveAt(&head, 0, Record);
    EXPECT_EQ(Values(head), std::vector<int>{3});
    KxChainClear(&head, Record);
    EXPECT_EQ(head, nullptr);
    EXPECT_EQ(g_seen, (std::vector<int>{2, 1, 3}));
}

TEST_F(ChainTest, Sort)
{
    // An empty chain and, below, a single node count as sorted. Success is a nonzero result here,
    // whereas KxListSort and KxChainSortWithContext return 0.
    EXPECT_TRUE(KxChainSort(&head, CompareAscending));
    KxChainInsertAt(&head, MakeNode(1), -1);
    EXPECT_TRUE(KxChainSort(&head, CompareAscending));
    for (int v : {9, 3, 7})
        KxChainInsertAt(&head, MakeNode(v), -1);
    EXPECT_TRUE(KxChainSort(&head, CompareAscending));
    EXPECT_EQ(Values(head), (std::vector<int>{1, 3, 7, 9}));
}

// The first context flips the order; the second must come through unchanged.
int CompareWithContext(const void* a, const void* b)
{
    // The elements are entries holding the node and both contexts, not node pointers as in
    // CompareAscending.
    const auto* x = static_cast<const KxChainSortEntry*>(a);
    const auto* y = static_cast<const KxChainSortEntry*>(b);
    EXPECT_EQ(x->context2, reinterpret_cast<void*>(0x1234));
    const int sign = *static_cast<int*>(x->context1);
    return sign * ((Value(x->node) > Value(y->node)) - (Value(x->node) < Value(y->node)));
}

TEST_F(ChainTest, SortWithContext)
{
    int descending = -1;
    // Only ever compared, never dereferenced, so it need not point at anything.
    void* marker = reinterpret_cast<void*>(0x1234);
    EXPECT_EQ(KxChainSortWithContext(&head, CompareWithContext, &descending, marker), 0);
    for (int v : {4, 8, 1, 6})
        KxChainInsertAt(&head, MakeNode(v), -1);
    EXPECT_EQ(KxChainSortWithContext(&head, CompareWithContext, &descending, marker), 0);
    EXPECT_EQ(Values(head), (std::vector<int>{8, 6, 4, 1}));
}
} // namespace
