#pragma once
// SList: the intrusive doubly linked list of the output server (groups,
// buffers, sessions). Insert puts the new element at the head and walkers go
// from the head, so lists are walked newest first. Removing deletes the
// element, never the payload.
//
// Insert and Remove allocate and free elements: client calls under the sound
// lock only. Walking allocates nothing (audio thread, under the sound lock).
#include <cstdint>

struct SListElement
{
    SListElement* previous = nullptr;
    SListElement* next = nullptr;
    void* payload = nullptr;
    int32_t value = 0;
};

class SList
{
public:
    using ElementCallback = void (*)(void* payload);

    SList() = default;
    ~SList() { Clear(); }
    SList(const SList&) = delete;
    SList& operator=(const SList&) = delete;

    // False when memory runs out.
    bool Insert(void* payload);
    bool Contains(const void* payload) const;
    // Removes the first element holding the payload; false when none does.
    bool Remove(const void* payload);
    // Removes every element, handing each payload to the callback when one is set.
    void Clear();
    int32_t Count() const { return m_count; }
    SListElement* Head() const { return m_head; }
    void SetElementCallback(ElementCallback callback) { m_callback = callback; }

private:
    SListElement* m_head = nullptr;
    SListElement* m_tail = nullptr;
    int32_t m_busy = 0;  // 0 idle, 1 inserting or removing, 2 clearing
    int32_t m_count = 0;
    ElementCallback m_callback = nullptr;
};

// Walks a list from the head; the next element is taken before the current
// one is handed out, so the current one may be removed meanwhile.
class SListWalker
{
public:
    explicit SListWalker(const SList& list) : m_next(list.Head()) {}
    void* Next()
    {
        m_current = m_next;
        if (!m_current)
            return nullptr;
        m_next = m_current->next;
        return m_current->payload;
    }

private:
    SListElement* m_current = nullptr;
    SListElement* m_next = nullptr;
};

// Typed walk: for (T* x : SListItems<T>(list)) ...
template <class T>
class SListItems
{
public:
    explicit SListItems(const SList& list) : m_list(list) {}
    class Iterator
    {
    public:
        explicit Iterator(SListElement* e) : m_element(e), m_next(e ? e->next : nullptr) {}
        T* operator*() const { return static_cast<T*>(m_element->payload); }
        Iterator& operator++()
        {
            m_element = m_next;
            m_next = m_element ? m_element->next : nullptr;
            return *this;
        }
        bool operator!=(const Iterator& other) const { return m_element != other.m_element; }

    private:
        SListElement* m_element;
        SListElement* m_next;
    };
    Iterator begin() const { return Iterator(m_list.Head()); }
    Iterator end() const { return Iterator(nullptr); }

private:
    const SList& m_list;
};
