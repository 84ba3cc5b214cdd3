/*
 * Edits, clears and sorts singly linked nodes, reached either through a head and tail pair or
 * through a bare head pointer. Removal and clearing unlink a node first, then run the callback,
 * then free it, so the callback still sees a live record. The sorts copy node pointers into a
 * temporary array, run qsort on that and relink the nodes in array order. The chain is touched
 * only after the array has been obtained, which is why a failed allocation leaves the order as it
 * was.
 */
#include "base/KxList.h"

#include <cstdlib>
#include <new>

#include "base/KxMemory.h"
#include "base/KxResult.h"

namespace
{
// Turns the exception of KxMalloc into null, so the sorts can report lack of memory through their
// return value.
void* TryMalloc(uint64_t n)
{
    try
    {
        return KxMalloc(n);
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

int64_t CountNodes(const KxListLink* n)
{
    int64_t count = 0;
    for (; n != nullptr; n = n->next)
        ++count;
    return count;
}

// Relinks nodes in array order; returns the last node.
KxListLink* Relink(KxListLink** nodes, int64_t count)
{
    // The bound i + 1 < count keeps nodes[i + 1] inside the array; the last node is ended
    // separately, since its old link may point back into the run.
    for (int64_t i = 0; i + 1 < count; ++i)
        nodes[i]->next = nodes[i + 1];
    nodes[count - 1]->next = nullptr;
    return nodes[count - 1];
}

// Sorts a non-empty run of nodes from head; false when no array can be had.
bool SortNodes(KxListLink** head, KxListLink** tail, KxListCompare compare)
{
    const int64_t count = CountNodes(*head);
    auto** nodes = static_cast<KxListLink**>(TryMalloc(static_cast<uint64_t>(count) * sizeof(KxListLink*)));
    if (nodes == nullptr)
        return false;
    int64_t i = 0;
    for (KxListLink* n = *head; n != nullptr; n = n->next)
        nodes[i++] = n;
    // Only pointers move here; the records stay at their addresses, so outside pointers to them
    // remain valid.
    qsort(nodes, static_cast<size_t>(count), sizeof(KxListLink*), compare);
    KxListLink* last = Relink(nodes, count);
    *head = nodes[0];
    // A chain has no tail to maintain and passes null.
    if (tail != nullptr)
        *tail = last;
    KxFree(nodes);
    return true;
}
} // namespace

KxListLink* KxListInsertAt(KxListHeader* header, KxListLink* node, int32_t index)
{
    if (header->head == nullptr)
    {
        node->next = nullptr;
        header->head = header->tail = node;
        return node;
    }
    // Only a negative index reaches the front of a non-empty list: with A, B, index 0 gives A,
    // node, B.
    if (index < 0)
    {
        node->next = header->head;
        header->head = node;
        return node;
    }
    KxListLink* at = header->head;
    for (int32_t i = 0; i < index && at->next != nullptr; ++i)
        at = at->next;
    node->next = at->next;
    at->next = node;
    // Insertion behind the last node must move the tail, or the next Append would link behind the
    // wrong node.
    if (node->next == nullptr)
        header->tail = node;
    return node;
}

void KxListRemoveAt(KxListHeader* header, int32_t index, KxListNodeCallback callback)
{
    if (index < 0)
        return;
    KxListLink* prev = nullptr;
    KxListLink* n = header->head;
    for (int32_t i = 0; i < index && n != nullptr; ++i)
    {
        prev = n;
        n = n->next;
    }
    if (n == nullptr)
        return;
    if (prev != nullptr)
        prev->next = n->next;
    else
        header->head = n->next;
    // When the only node goes, prev is null, so head and tail both end up null.
    if (header->tail == n)
        header->tail = prev;
    if (callback != nullptr)
        callback(n);
    KxFree(n);
}

KxListHeader* KxListClear(KxListHeader* header, KxListNodeCallback callback)
{
    // The tail is reset before the callbacks run, and KxChainClear resets the head, so a callback
    // finds the header already empty.
    header->tail = nullptr;
    KxChainClear(&header->head, callback);
    return header;
}

int32_t KxListSort(KxListHeader* header, KxListCompare compare)
{
    if (header->head == nullptr)
        return KX_OK;
    return SortNodes(&header->head, &header->tail, compare) ? KX_OK : KX_ERR_NO_MEMORY;
}

void kx_List::Append(KxListLink* node)
{
    node->next = nullptr;
    if (m_list.tail != nullptr)
        m_list.tail->next = node;
    else
        m_list.head = node;
    m_list.tail = node;
}

void kx_List::Clear() { KxListClear(&m_list, m_callback); }

int32_t KxChainInsertAt(KxListLink** head, KxListLink* node, int32_t index)
{
    if (*head == nullptr)
    {
        node->next = nullptr;
        *head = node;
        return 0;
    }
    KxListLink* at = *head;
    // Counts the place the node will take. For A, B, C and index 1, the loop steps once to B and
    // position becomes 2, which is returned.
    int32_t position = 1;
    // A negative index appends, like an index past the end.
    while (at->next != nullptr && (index < 0 || position <= index))
    {
        at = at->next;
        ++position;
    }
    node->next = at->next;
    at->next = node;
    return position;
}

void KxChainRemoveAt(KxListLink** head, int32_t index, KxListNodeCallback callback)
{
    if (index < 0)
        return;
    // Walks the address of the link that leads to the node, so removing the head needs no separate
    // case.
    KxListLink** link = head;
    for (int32_t i = 0; i < index && *link != nullptr; ++i)
        link = &(*link)->next;
    KxListLink* n = *link;
    if (n == nullptr)
        return;
    *link = n->next;
    if (callback != nullptr)
        callback(n);
    KxFree(n);
}

void KxChainClear(KxListLink** head, KxListNodeCallback callback)
{
    KxListLink* n = *head;
    *head = nullptr;
    while (n != nullptr)
    {
        // The successor is read first, because the node's memory is gone after KxFree.
        KxListLink* next = n->next;
        if (callback != nullptr)
            callback(n);
        KxFree(n);
        n = next;
    }
}

bool KxChainSort(KxListLink** head, KxListCompare compare)
{
    if (*head == nullptr || (*head)->next == nullptr)
        return true;
    return SortNodes(head, nullptr, compare);
}

int32_t KxChainSortWithContext(KxListLink** head, KxListCompare compare, void* context1, void* context2)
{
    if (*head == nullptr)
        return 0;
    const int64_t count = CountNodes(*head);
    auto* entries = static_cast<KxChainSortEntry*>(TryMalloc(static_cast<uint64_t>(count) * sizeof(KxChainSortEntry)));
    if (entries == nullptr)
        return 12;
    int64_t i = 0;
    // Each entry carries both context values, so the comparison can reach them without globals.
    for (KxListLink* n = *head; n != nullptr; n = n->next)
        entries[i++] = KxChainSortEntry{n, context1, context2};
    qsort(entries, static_cast<size_t>(count), sizeof(KxChainSortEntry), compare);
    for (i = 0; i + 1 < count; ++i)
        entries[i].node->next = entries[i + 1].node;
    entries[count - 1].node->next = nullptr;
    *head = entries[0].node;
    KxFree(entries);
    return 0;
}
