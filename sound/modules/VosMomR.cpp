/*
 * Keeps timed messages in a queue sorted by time until TakeDueEvents removes those that are due.
 * The send methods end in Queue, which copies the message into a new event, so callers keep their
 * data. Messages of up to 4 bytes live in nodes of the queue's heap and longer ones in KxMalloc
 * blocks; an event's length decides where it is freed, so it must not change while the event is
 * out. The queue mutex guards the links. A second, shared mutex guards counters through which
 * several modules limit how many hold a slot at once.
 */
#include "sound/modules/VosMomR.h"

#include <cmath>
#include <cstring>
#include <new>

#include "base/KxMemory.h"
#include "base/KxMutex.h"
#include "sound/VosHeap.h"

namespace {

constexpr int32_t kQueueNodeSize = 24;
constexpr int32_t kQueueNodeCount = 2400;

// Scaled time base + (t - base) x factor in single precision, truncated and
// held inside int32 (a huge factor must not overflow the conversion).
int32_t ScaleTime(int32_t base, int32_t t, float factor)
{
    // With base 1000, t 3000 and factor 0.5 this gives 1000 + 2000 x 0.5 = 2000. The difference is
    // taken in 64 bits, because t - base can exceed int32.
    const float value = static_cast<float>(base) + static_cast<float>(t - static_cast<int64_t>(base)) * factor;
    // Only NaN differs from itself, and it has no valid conversion to an integer.
    if (!(value == value))
        return base;
    if (value >= 2147483520.0f)
        return INT32_MAX;
    if (value <= -2147483648.0f)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

}  // namespace

VosMomEventQueue* VosMomCreateQueue()
{
    VosMomEventQueue* queue = new (std::nothrow) VosMomEventQueue();
    if (!queue)
        return nullptr;
    queue->mutex = new (std::nothrow) KxMutex();
    queue->heap = VosHeap::Create(kQueueNodeSize, kQueueNodeCount);
    if (!queue->mutex || !queue->heap)
    {
        // VosMomDestroyQueue copes with a half-built queue, so whichever part is missing, the
        // other is still freed.
        VosMomDestroyQueue(queue);
        return nullptr;
    }
    return queue;
}

void VosMomDestroyQueue(VosMomEventQueue* queue)
{
    if (!queue)
        return;
    for (VosMomEvent* event = queue->head; event;)
    {
        // Read before the event is freed, as the link lives inside it.
        VosMomEvent* next = event->next;
        if (event->length <= 4 && queue->heap)
            queue->heap->Free(event);
        else
            KxFree(event);
        event = next;
    }
    delete queue->heap;
    delete queue->mutex;
    delete queue;
}

VosMomR::~VosMomR()
{
    // Leaving the group gives back a slot still held as well as the membership; otherwise the
    // shared count would stay too high and other modules would be refused.
    if (m_syncMutex && m_participants)
    {
        m_syncMutex->Lock();
        if (m_holds && m_inUse && *m_inUse > 0)
            --*m_inUse;
        --*m_participants;
        m_syncMutex->Unlock();
    }
    if (m_completion)
        delete m_completion;
    delete m_notice;
    VosMomDestroyQueue(m_queue);
}

VosMomR* VosMomR::CreateAndOpen(VosContext* context, VosMomConfig* config)
{
    VosMomR* module = new (std::nothrow) VosMomR();
    if (!module)
        return nullptr;
    if (!module->Open(context, config))
    {
        delete module;
        return nullptr;
    }
    return module;
}

bool VosMomR::Open(VosContext* context, VosMomConfig* config)
{
    m_tempoMode = 0;
    m_factor = 1.0f;
    m_base = 0;
    m_rebase = 0;
    m_context = context;
    m_completion = nullptr;
    // The completion callback is armed only for modes 1 and 2; NotifyIfDrained tests this.
    m_armed = config && (config->mode == 1 || config->mode == 2) ? 1 : 0;
    m_participants = nullptr;
    m_inUse = nullptr;
    m_syncMutex = nullptr;
    m_limit = 0;
    m_holds = 0;
    m_drainNotice.store(1, std::memory_order_relaxed);
    if (!VosMom::Open(context, config))
        return false;
    if (config && config->callback)
    {
        m_completion = new (std::nothrow) Completion{config->callback, nullptr, config->ownerId};
        m_notice = new (std::nothrow) VosMomCompletionNotice{24, 0, 0, config->userData};
        if (!m_completion || !m_notice)
        {
            delete m_completion;
            delete m_notice;
            // Set to null because the destructor deletes these members too.
            m_completion = nullptr;
            m_notice = nullptr;
            return false;
        }
        m_completion->notice = m_notice;
    }
    m_queue = VosMomCreateQueue();
    if (!m_queue)
    {
        delete m_completion;
        delete m_notice;
        m_completion = nullptr;
        m_notice = nullptr;
        return false;
    }
    return true;
}

int32_t VosMomR::Queue(uint32_t packed, const uint8_t* bytes, int32_t length, int32_t time)
{
    if (!m_queue)
        return VOSMOM_BAD_INPUT;
    VosMomEvent* event = nullptr;
    try
    {
        if (length <= 4)
        {
            event = static_cast<VosMomEvent*>(m_queue->heap->Alloc());
            event->data = VosMomMaskToLength(packed, length);
        }
        else
        {
            if (!bytes)
                return VOSMOM_BAD_INPUT;
            event = static_cast<VosMomEvent*>(KxMalloc(static_cast<uint64_t>(kVosMomEventHeader) + length));
            std::memcpy(event->Bytes(), bytes, static_cast<size_t>(length));
        }
    }
    catch (const std::bad_alloc&)
    {
        return VOSMOM_NO_MEMORY;
    }
    event->time = time;
    event->length = length;
    event->next = nullptr;

    m_queue->mutex->Lock();
    ++m_queue->pending;
    if (!m_queue->head)
    {
        m_queue->head = m_queue->tail = event;
    }
    else if (time < m_queue->tail->time)
    {
        // Equal times keep their order of arrival: insert before the first later one.
        VosMomEvent** link = &m_queue->head;
        // With times 10, 20, 20, 30 a new 20 goes in before the 30. The tail is later than the new
        // event, so the loop stops there at the latest and the tail stays the same.
        while (*link && (*link)->time <= time)
            link = &(*link)->next;
        event->next = *link;
        *link = event;
    }
    else
    {
        m_queue->tail->next = event;
        m_queue->tail = event;
    }
    m_queue->mutex->Unlock();
    return VOSMOM_OK;
}

int32_t VosMomR::SendMessage(uint32_t message, int32_t time)
{
    return Queue(message, nullptr, VosMomMessageLength(message), time);
}

int32_t VosMomR::SendBytes(int32_t status, int32_t data1, int32_t data2, int32_t data3, int32_t time)
{
    // The status is the lowest byte: 0x90, 60, 100 packs to 0x643C90.
    const uint32_t packed = (static_cast<uint32_t>(status) & 0xFF) | (static_cast<uint32_t>(data1) & 0xFF) << 8 |
                            (static_cast<uint32_t>(data2) & 0xFF) << 16 | (static_cast<uint32_t>(data3) & 0xFF) << 24;
    return Queue(packed, nullptr, VosMomMessageLength(packed), time);
}

int32_t VosMomR::SendData(intptr_t data, int32_t length, int32_t time)
{
    // Above 4 bytes, data is an address; up to 4, it holds the message bytes themselves.
    if (length > 4)
        return Queue(0, reinterpret_cast<const uint8_t*>(data), length, time);
    return Queue(static_cast<uint32_t>(data), nullptr, length, time);
}

int32_t VosMomR::GetTime()
{
    return m_queue ? m_queue->state : 0;
}

intptr_t VosMomR::GetInfo(int32_t key)
{
    if (!m_queue)
        return 0;
    switch (key)
    {
    case VOSMOM_INFO_PENDING:
        return m_queue->pending;
    case VOSMOM_INFO_LAST_TIME:
    {
        // The lock keeps another thread from taking and freeing the tail between the test and the
        // read.
        m_queue->mutex->Lock();
        const int32_t time = m_queue->tail ? m_queue->tail->time : 0;
        m_queue->mutex->Unlock();
        return time;
    }
    case VOSMOM_INFO_CONTEXT:
        return reinterpret_cast<intptr_t>(m_context);
    default:
        return 0;
    }
}

intptr_t VosMomR::SetValue(int32_t key, intptr_t value)
{
    if (key == VOSMOM_KEY_DRAIN_NOTICE)
        m_drainNotice.store(static_cast<int32_t>(value), std::memory_order_relaxed);
    return 0;
}

VosMomEvent* VosMomR::TakeDueEvents(int32_t time, int32_t, int32_t)
{
    if (!m_queue)
        return nullptr;
    m_queue->mutex->Lock();
    VosMomEvent* head = m_queue->head;
    if (!head)
    {
        m_queue->mutex->Unlock();
        return nullptr;
    }
    // Time -1 takes the whole list whatever its times, and leaves them unscaled.
    if (time == -1)
    {
        m_queue->head = m_queue->tail = nullptr;
        m_queue->pending = 0;
        m_queue->mutex->Unlock();
        return head;
    }
    int32_t limit = time;
    const bool scaling = m_tempoMode > 0;
    if (scaling)
    {
        // A new tempo counts from the first take after it was set, so for that take the elapsed
        // time is 0. Later, base 1000, time 2000 and factor 0.5 give a limit of 1500.
        if (m_tempoMode == 2)
        {
            m_tempoMode = 1;
            m_base = time;
        }
        if (m_rebase)
        {
            m_rebase = 0;
            m_base = time;
        }
        limit = ScaleTime(m_base, time, m_factor);
    }
    if (head->time > limit)
    {
        m_queue->mutex->Unlock();
        return nullptr;
    }
    int32_t count = 1;
    VosMomEvent* last = head;
    // A limit of 20 on 10, 20, 20, 30 takes three events and leaves 30 as the head.
    while (last->next && last->next->time <= limit)
    {
        last = last->next;
        ++count;
    }
    m_queue->head = last->next;
    // An old tail would point at an event that the caller is going to free.
    if (!m_queue->head)
        m_queue->tail = nullptr;
    last->next = nullptr;
    m_queue->pending -= count;
    if (!m_queue->head || m_queue->pending < 0)
        m_queue->pending = 0;
    m_queue->mutex->Unlock();
    if (scaling)
    {
        for (VosMomEvent* event = head; event; event = event->next)
            event->time = ScaleTime(m_base, event->time, m_factor);
    }
    return head;
}

void VosMomR::SetTempoFactor(int32_t value)
{
    // A value of 100000 is factor 1.0, so 50000 gives 0.5. Mode 2 makes the next timed
    // TakeDueEvents set a new base.
    m_factor = static_cast<float>(value) / 100000.0f;
    m_tempoMode = 2;
}

int32_t VosMomR::SendEventList(const VosMomEvent* events)
{
    int32_t count = 0;
    for (const VosMomEvent* event = events; event; event = event->next)
    {
        const int32_t result = event->length > 4 ? Queue(0, event->Bytes(), event->length, event->time)
                                                 : Queue(event->data, nullptr, event->length, event->time);
        // Stops at the first failure; events queued before it stay in the queue.
        if (result != VOSMOM_OK)
            return result;
        ++count;
    }
    return count;
}

void VosMomR::FreeEvent(VosMomEvent* event)
{
    if (event->length <= 4 && m_queue)
        m_queue->heap->Free(event);
    else
        KxFree(event);
}

void VosMomR::FreeEventList(VosMomEvent* events)
{
    while (events)
    {
        VosMomEvent* next = events->next;
        FreeEvent(events);
        events = next;
    }
}

void VosMomR::ClearPending()
{
    FreeEventList(TakeDueEvents(-1, 0, 0));
}

int32_t VosMomR::JoinSync(KxMutex* mutex, int32_t* participants, int32_t limit, int32_t* inUse)
{
    m_syncMutex = mutex;
    m_participants = participants;
    m_limit = limit;
    m_inUse = inUse;
    if (!participants)
        return 0;
    if (mutex)
        mutex->Lock();
    // The count returned includes this module, so the first to join gets 1 if the counter started
    // at 0.
    const int32_t count = ++*participants;
    if (mutex)
        mutex->Unlock();
    return count;
}

void VosMomR::NotifyIfDrained(int32_t force)
{
    if (m_drainNotice.load(std::memory_order_relaxed) != 1 && force != 1)
        return;
    // A force of 1 skips both this test and the notice switch, but the callback still needs an
    // armed mode.
    if (force != 1 && GetPendingCount() != 0)
        return;
    if (m_completion && m_armed)
        m_completion->callback(0, m_completion->notice);
}

bool VosMomR::TryAcquireSync()
{
    if (!m_syncMutex)
    {
        m_holds = 0;
        return true;
    }
    bool granted = true;
    m_syncMutex->Lock();
    if (m_limit != 0)
    {
        // With a limit of 2, a count of 1 is raised to 2 and granted, and a count of 2 is refused.
        // A limit of 0 does not get here and is granted without taking a slot.
        if (m_inUse && *m_inUse + 1 <= m_limit)
        {
            ++*m_inUse;
            m_holds = 1;
        }
        else
        {
            m_holds = 0;
            granted = false;
        }
    }
    m_syncMutex->Unlock();
    return granted;
}

void VosMomR::ReleaseSync()
{
    if (!m_syncMutex)
        return;
    m_syncMutex->Lock();
    if (m_holds == 1 && m_inUse && *m_inUse > 0)
        --*m_inUse;
    // With the flag cleared, a second release does not lower the shared count again.
    m_holds = 0;
    m_syncMutex->Unlock();
}
