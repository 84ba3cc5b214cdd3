#include "base/KxMidiEventList.h"

#include <cstring>
#include <new>

#include "base/KxMemory.h"

namespace
{
class ScopedLock
{
public:
    explicit ScopedLock(KxMutex& m) : m_mutex(m) { m_mutex.Lock(); }
    ~ScopedLock() { m_mutex.Unlock(); }

private:
    KxMutex& m_mutex;
};
} // namespace

kx_midi_event::kx_midi_event(int64_t t, uint8_t status, uint8_t data1, uint8_t data2, int32_t len)
    : time(t), length(len < 0 ? 0 : (len > 4 ? 4 : len))
{
    // Bytes past the length stay 0, and a length outside 0..4 is clamped so
    // readers never index past the message.
    if (length > 0)
        message[0] = status;
    if (length > 1)
        message[1] = data1;
    if (length > 2)
        message[2] = data2;
}

kx_midi_event::~kx_midi_event()
{
    KxFree(data);
    delete feedback;
    next = nullptr;
}

KxMidiEventList::~KxMidiEventList() { Clear(); }

kx_midi_event* KxMidiEventList::AddEvent(int64_t time, const uint8_t* bytes, int32_t length)
{
    if (length < 0 || length > 4 || (bytes == nullptr && length > 0))
        return nullptr;
    kx_midi_event* event = new (std::nothrow) kx_midi_event();
    if (event == nullptr)
        return nullptr;
    event->time = time;
    event->length = length;
    if (length > 0)
        std::memcpy(event->message, bytes, static_cast<size_t>(length));
    return InsertEvent(time, event);
}

kx_midi_event* KxMidiEventList::AddShortEvent(int64_t time, uint8_t status, uint8_t data1, uint8_t data2, int32_t length)
{
    if (length < 0 || length > 4)
        return nullptr;
    const uint8_t all[4] = {status, static_cast<uint8_t>(data1 & 0x7F), static_cast<uint8_t>(data2 & 0x7F), 0};
    return AddEvent(time, all, length);
}

kx_midi_event* KxMidiEventList::AddNoteOff(int64_t time, uint8_t status, uint8_t pitch, uint8_t velocity)
{
    kx_midi_event* event = new (std::nothrow) kx_midi_event(time, status, pitch & 0x7F, velocity & 0x7F, 3);
    if (event == nullptr)
        return nullptr;
    event->endsEarlierNote = 1;
    return InsertEvent(time, event);
}

namespace
{
// A note-on of the channel and pitch of `off` at its time.
bool StruckWhereEnded(const kx_midi_event* n, const kx_midi_event* off)
{
    return n->time == off->time && n->length >= 3 && n->message[0] == (0x90 | (off->message[0] & 0x0F)) &&
           n->message[1] == off->message[1] && n->message[2] != 0;
}
} // namespace

kx_midi_event* KxMidiEventList::InsertEvent(int64_t time, kx_midi_event* event)
{
    if (event == nullptr)
        return nullptr;
    // The queue orders by the event's own time and owns its links.
    event->time = time;
    event->next = nullptr;
    const bool beforeStrikes = event->endsEarlierNote != 0 && event->length >= 3 &&
                               ((event->message[0] & 0xF0) == 0x80 ||
                                ((event->message[0] & 0xF0) == 0x90 && event->message[2] == 0));

    ScopedLock lock(m_lock);
    ++m_count;
    if (m_head == nullptr)
    {
        m_head = m_tail = m_last = event;
        return event;
    }
    if (time > m_tail->time || (time == m_tail->time && !beforeStrikes))
    {
        m_tail->next = event;
        m_tail = m_last = event;
        return event;
    }
    // Composing voices add rising times one after another: the walk goes on
    // from the last event placed when that one is not after this one (and,
    // for a note-off that goes before strikes, strictly earlier, so no strike
    // it must precede lies behind it). Same place as a walk from the head.
    kx_midi_event* prev = nullptr;
    kx_midi_event* n = m_head;
    if (m_last != nullptr && (m_last->time < time || (m_last->time == time && !beforeStrikes)))
    {
        prev = m_last;
        n = m_last->next;
    }
    while (n != nullptr && n->time <= time && !(beforeStrikes && StruckWhereEnded(n, event)))
    {
        prev = n;
        n = n->next;
    }
    event->next = n;
    if (prev != nullptr)
        prev->next = event;
    else
        m_head = event;
    if (n == nullptr)
        m_tail = event;
    m_last = event;
    return event;
}

kx_midi_event* KxMidiEventList::TakeEventsUntil(int64_t limit)
{
    ScopedLock lock(m_lock);
    kx_midi_event* head = m_head;
    if (head == nullptr)
        return nullptr;
    // The events taken leave the queue: the walk starts from the head again.
    m_last = nullptr;
    if (limit == -1)
    {
        m_head = m_tail = nullptr;
        m_count = 0;
        return head;
    }
    if (head->time > limit)
        return nullptr;
    int32_t taken = 1;
    kx_midi_event* last = head;
    while (last->next != nullptr && last->next->time <= limit)
    {
        last = last->next;
        ++taken;
    }
    m_head = last->next;
    last->next = nullptr;
    if (m_head == nullptr)
    {
        m_tail = nullptr;
        m_count = 0;
    }
    else
    {
        m_count -= taken;
    }
    return head;
}

void KxMidiEventList::DeleteChain(kx_midi_event* chain)
{
    while (chain != nullptr)
    {
        kx_midi_event* next = chain->next;
        delete chain;
        chain = next;
    }
}

void KxMidiEventList::Clear()
{
    kx_midi_event* chain;
    {
        ScopedLock lock(m_lock);
        chain = m_head;
        m_head = m_tail = m_last = nullptr;
        m_count = 0;
    }
    // Destructors of attached records run outside the lock.
    DeleteChain(chain);
}

void KxMidiEventList::MoveAllTo(KxMidiEventList& other)
{
    if (&other == this)
        return;
    ScopedLock lock(m_lock);
    kx_midi_event* n = m_head;
    while (n != nullptr)
    {
        kx_midi_event* next = n->next;
        n->next = nullptr;
        other.InsertEvent(n->time, n);
        n = next;
    }
    m_head = m_tail = m_last = nullptr;
    m_count = 0;
}

int32_t KxMidiEventList::GetCount()
{
    ScopedLock lock(m_lock);
    return m_count;
}
