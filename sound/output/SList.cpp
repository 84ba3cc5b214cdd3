/*
 * Keeps elements doubly linked so that a found one can be unlinked without a second walk; m_head
 * and m_tail are both null when the list is empty. Payload searches start at the head, so a
 * payload inserted twice loses its newest element first.
 */
#include "sound/output/SList.h"

#include <new>

bool SList::Insert(void* payload)
{
    SListElement* e = new (std::nothrow) SListElement();
    if (!e)
        return false;
    m_busy = 1;
    e->payload = payload;
    e->next = m_head;
    if (m_head)
        m_head->previous = e;
    else
        m_tail = e;
    m_head = e;
    ++m_count;
    m_busy = 0;
    return true;
}

bool SList::Contains(const void* payload) const
{
    for (SListElement* e = m_head; e; e = e->next)
        if (e->payload == payload)
            return true;
    return false;
}

bool SList::Remove(const void* payload)
{
    SListElement* e = m_head;
    while (e && e->payload != payload)
        e = e->next;
    if (!e)
        return false;
    m_busy = 1;
    if (e->previous)
        e->previous->next = e->next;
    else
        m_head = e->next;
    if (e->next)
        e->next->previous = e->previous;
    else
        m_tail = e->previous;
    --m_count;
    delete e;
    m_busy = 0;
    return true;
}

void SList::Clear()
{
    m_busy = 2;
    while (SListElement* e = m_head)
    {
        // The head moves on before the callback runs, so the callback finds the list already
        // without this element.
        m_head = e->next;
        if (m_callback)
            m_callback(e->payload);
        delete e;
    }
    m_head = m_tail = nullptr;
    m_count = 0;
    m_busy = 0;
}
