#pragma once
#include <cstdint>

// Plain singly linked lists ({head, tail} header) and chains (head pointer only)
// over records that begin with their next link: derive the record from
// KxListLink. Nodes come from KxMalloc; removal and clearing free them with
// KxFree. No locking.

struct KxListLink
{
    KxListLink* next;
};

struct KxListHeader
{
    KxListLink* head;
    KxListLink* tail;
};

// Called on a node before it is freed; may be null.
using KxListNodeCallback = void (*)(KxListLink* node);
// qsort comparison: receives pointers to entries of the sort array.
using KxListCompare = int (*)(const void* a, const void* b);

// Empty list: the node becomes head and tail. A negative index puts it in front;
// otherwise it goes after node number index (0-based), or at the end when the
// list is shorter. Returns the node. Append with 0x7fffffff.
KxListLink* KxListInsertAt(KxListHeader* header, KxListLink* node, int32_t index);
// Unlinks node number index, calls the callback, frees the node; an index outside
// the list changes nothing.
void KxListRemoveAt(KxListHeader* header, int32_t index, KxListNodeCallback callback);
// Callback and free for every node; returns the emptied header.
KxListHeader* KxListClear(KxListHeader* header, KxListNodeCallback callback);
// Sorts the nodes (not stable); the comparison sees KxListLink* const* entries.
// 0, or -998 when the temporary array cannot be had (list unchanged).
int32_t KxListSort(KxListHeader* header, KxListCompare compare);

// A plain list header with a per-node callback; clears itself when destroyed.
class kx_List
{
public:
    explicit kx_List(KxListNodeCallback callback = nullptr) : m_callback(callback) {}
    virtual ~kx_List() { Clear(); }

    kx_List(const kx_List&) = delete;
    kx_List& operator=(const kx_List&) = delete;

    // Links the node behind the tail (its link is cleared here).
    void Append(KxListLink* node);
    // Callback and free for every node; the list becomes empty.
    void Clear();

    KxListLink* Head() const { return m_list.head; }
    KxListLink* Tail() const { return m_list.tail; }

private:
    KxListHeader m_list = {nullptr, nullptr};
    KxListNodeCallback m_callback;
};

// Empty chain: the node becomes the head and the result is 0. Otherwise the node
// goes after node number index (0-based), or after the last node when the chain
// is shorter or the index is negative; the result is its position.
int32_t KxChainInsertAt(KxListLink** head, KxListLink* node, int32_t index);
// Unlinks node number index, calls the callback, frees the node; outside the
// chain nothing changes.
void KxChainRemoveAt(KxListLink** head, int32_t index, KxListNodeCallback callback);
// Callback and free for every node; the head becomes null.
void KxChainClear(KxListLink** head, KxListNodeCallback callback);
// Sorts the chain (not stable). True on success or for fewer than two nodes;
// false when the temporary array cannot be had (chain unchanged).
bool KxChainSort(KxListLink** head, KxListCompare compare);

// Entry of the array KxChainSortWithContext hands to its comparison.
struct KxChainSortEntry
{
    KxListLink* node;
    void* context1;
    void* context2;
};
// Sorts with a comparison that sees KxChainSortEntry entries carrying the two
// caller values. 0 on success or for an empty chain, 12 when the temporary array
// cannot be had (chain unchanged).
int32_t KxChainSortWithContext(KxListLink** head, KxListCompare compare, void* context1, void* context2);
