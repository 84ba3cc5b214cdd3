#pragma once
#include <new>

#include "base/KxMemory.h"
#include "base/KxNodePool.h"
#include "base/KxMutex.h"

template <class T> class TKxElementListIterator;

// Doubly linked list of element pointers with its own re-entrant mutex.
// Thread-safe (chosen at construction, true by default): Insert, Remove,
// RemoveLast, Count, Clear, Rewind, Next and MoveAllTo take the mutex.
// Owns elements (true at construction): Clear and the destructor delete the
// elements, so T must be deletable through T* (virtual destructor in its base).
// Walks with the iterator, LastItem or KxElementListGetAt do not lock: bracket
// them with Lock/Unlock when another thread shares the list.
// Nodes come from the node pool (base/KxNodePool.h): once the pool holds as
// many as were ever live, inserting allocates nothing from the system.
template <class T>
class TKxElementList
{
public:
    struct Node
    {
        Node* next;
        Node* prev;
        T* element;
    };

    explicit TKxElementList(bool threadSafe = true) : m_threadSafe(threadSafe) {}

    virtual ~TKxElementList() { Clear(); }

    TKxElementList(const TKxElementList&) = delete;
    TKxElementList& operator=(const TKxElementList&) = delete;

    void SetOwnsElements(bool owns) { m_ownsElements = owns; }
    bool OwnsElements() const { return m_ownsElements; }

    // Take or leave the list's mutex (nothing when the list is not thread-safe).
    void Lock()
    {
        if (m_threadSafe)
            m_lock.Lock();
    }
    void Unlock()
    {
        if (m_threadSafe)
            m_lock.Unlock();
    }

    // Links the element behind the first node that holds `after`; appends when
    // `after` is null or not in the list. 0, or -1 when no node can be had.
    int Insert(T* element, T* after = nullptr)
    {
        Node* node = AllocNode(element);
        if (node == nullptr)
            return -1;
        Lock();
        Node* at = nullptr;
        if (after != nullptr)
            for (Node* n = m_head; n != nullptr; n = n->next)
                if (n->element == after)
                {
                    at = n;
                    break;
                }
        if (at == nullptr)
            at = m_tail;
        LinkAfter(at, node);
        Unlock();
        return 0;
    }

    // Unlinks every node holding the element (the element is not deleted).
    // True when any node went.
    bool Remove(T* element)
    {
        Lock();
        bool removed = false;
        Node* kept = nullptr;
        Node* n = m_head;
        m_head = nullptr;
        while (n != nullptr)
        {
            Node* next = n->next;
            if (n->element == element)
            {
                if (m_cursor == n)
                    m_cursor = next;
                KxNodePoolFree(n, sizeof(Node));
                --m_count;
                removed = true;
            }
            else
            {
                n->prev = kept;
                if (kept != nullptr)
                    kept->next = n;
                else
                    m_head = n;
                kept = n;
            }
            n = next;
        }
        if (kept != nullptr)
            kept->next = nullptr;
        m_tail = kept;
        Unlock();
        return removed;
    }

    // Unlinks the tail node and returns its element; null when empty.
    T* RemoveLast()
    {
        Lock();
        Node* n = m_tail;
        T* element = nullptr;
        if (n != nullptr)
        {
            m_tail = n->prev;
            if (m_tail != nullptr)
                m_tail->next = nullptr;
            else
                m_head = nullptr;
            if (m_cursor == n)
                m_cursor = nullptr;
            element = n->element;
            KxNodePoolFree(n, sizeof(Node));
            --m_count;
        }
        Unlock();
        return element;
    }

    int Count()
    {
        Lock();
        const int count = m_count;
        Unlock();
        return count;
    }

    // Frees every node; deletes the elements first when the list owns them.
    void Clear()
    {
        Lock();
        Node* n = m_head;
        m_head = m_tail = m_cursor = nullptr;
        m_count = 0;
        const bool owns = m_ownsElements;
        Unlock();
        // Elements are deleted outside the lock so their destructors may take
        // other locks without ordering against this one.
        while (n != nullptr)
        {
            Node* next = n->next;
            if (owns)
                delete n->element;
            KxNodePoolFree(n, sizeof(Node));
            n = next;
        }
    }

    // Built-in cursor: one walk at a time per list, starting with Rewind.
    void Rewind()
    {
        Lock();
        m_cursor = m_head;
        Unlock();
    }
    T* Next()
    {
        Lock();
        T* element = nullptr;
        if (m_cursor != nullptr)
        {
            element = m_cursor->element;
            m_cursor = m_cursor->next;
        }
        Unlock();
        return element;
    }

    T* LastItem() const { return m_tail != nullptr ? m_tail->element : nullptr; }

    // Appends every element of this list, in order, to the end of `destination`
    // and leaves this list empty; nothing is copied or deleted. Takes the
    // destination's lock, then this one: two lists must not move into each
    // other at the same time.
    void MoveAllTo(TKxElementList& destination)
    {
        if (&destination == this)
            return;
        destination.Lock();
        Lock();
        // Nodes move as they are; only the links change, so nothing allocates.
        if (m_head != nullptr)
        {
            m_head->prev = destination.m_tail;
            if (destination.m_tail != nullptr)
                destination.m_tail->next = m_head;
            else
                destination.m_head = m_head;
            destination.m_tail = m_tail;
            destination.m_count += m_count;
            m_head = m_tail = m_cursor = nullptr;
            m_count = 0;
        }
        destination.Unlock();
        Unlock();
    }

private:
    friend class TKxElementListIterator<T>;
    template <class U> friend U* KxElementListGetAt(const TKxElementList<U>& list, int index);

    static Node* AllocNode(T* element)
    {
        Node* node = nullptr;
        try
        {
            node = static_cast<Node*>(KxNodePoolAlloc(sizeof(Node)));
        }
        catch (const std::bad_alloc&)
        {
            return nullptr;
        }
        node->next = nullptr;
        node->prev = nullptr;
        node->element = element;
        return node;
    }

    // at == null: the list is empty, the node becomes head and tail.
    void LinkAfter(Node* at, Node* node)
    {
        ++m_count;
        node->prev = at;
        if (at == nullptr)
        {
            node->next = m_head;
            if (m_head != nullptr)
                m_head->prev = node;
            m_head = node;
            if (m_tail == nullptr)
                m_tail = node;
            return;
        }
        node->next = at->next;
        if (at->next != nullptr)
            at->next->prev = node;
        else
            m_tail = node;
        at->next = node;
    }

    KxMutexCriticalSection m_lock;
    bool m_ownsElements = true;
    const bool m_threadSafe;
    Node* m_head = nullptr;
    Node* m_tail = nullptr;
    Node* m_cursor = nullptr;
    // Kept as nodes come and go, so that counting costs nothing.
    int m_count = 0;
};

// Walks a list from its head without locking.
template <class T>
class TKxElementListIterator
{
public:
    explicit TKxElementListIterator(const TKxElementList<T>& list) : m_node(list.m_head) {}

    // The next element, or null at the end.
    T* Next()
    {
        if (m_node == nullptr)
            return nullptr;
        T* element = m_node->element;
        m_node = m_node->next;
        return element;
    }

private:
    const typename TKxElementList<T>::Node* m_node;
};

// Element of node number index (0-based), or null outside the list. Does not lock.
template <class T>
T* KxElementListGetAt(const TKxElementList<T>& list, int index)
{
    if (index < 0)
        return nullptr;
    for (const typename TKxElementList<T>::Node* n = list.m_head; n != nullptr; n = n->next)
        if (index-- == 0)
            return n->element;
    return nullptr;
}
