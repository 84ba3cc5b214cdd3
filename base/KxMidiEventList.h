#pragma once
#include <cstdint>
#include <new>

#include "base/KxMutex.h"
#include "base/KxNodePool.h"

// Base of the records an event may carry to the editor (note feedback);
// deleted with the event that owns it.
class MidiEventDescriptor
{
public:
    virtual ~MidiEventDescriptor() = default;
};

// A time-stamped MIDI message of up to 4 bytes.
class kx_midi_event
{
public:
    kx_midi_event() = default;
    // Time, status and two data bytes; bytes past the length are cleared.
    kx_midi_event(int64_t time, uint8_t status, uint8_t data1, uint8_t data2, int32_t length);
    // Frees the data block and deletes the feedback record.
    virtual ~kx_midi_event();

    kx_midi_event(const kx_midi_event&) = delete;
    kx_midi_event& operator=(const kx_midi_event&) = delete;

    // Made and dropped for every composed message on the audio thread.
    KX_NODE_POOL_ALLOCATION

    // Order key of the queue; -1 sorts first and is due at once.
    int64_t time = 0;
    kx_midi_event* next = nullptr;
    int32_t length = 0;
    uint8_t message[4] = {0, 0, 0, 0};  // status first
    void* data = nullptr;               // owned, from KxMalloc
    MidiEventDescriptor* feedback = nullptr;  // owned
    int32_t id = 0;                     // the composing voice for a note-on
    uint8_t cancelled = 0;              // a cancelled event is not delivered
    // A note-off that ends a note struck before its time: queues place it before any
    // note-on of its channel and pitch at that same time (see AddNoteOff).
    uint8_t endsEarlierNote = 0;
};

// Time-ordered queue of MIDI events with its own mutex: one thread adds while
// another takes the events that are due. Equal times keep their arrival order,
// except that a note-off marked as ending an earlier note goes before the note-ons
// of its key at its time. Adding allocates: not for the audio thread in steady state.
class KxMidiEventList
{
public:
    KxMidiEventList() = default;
    virtual ~KxMidiEventList();

    KxMidiEventList(const KxMidiEventList&) = delete;
    KxMidiEventList& operator=(const KxMidiEventList&) = delete;

    // Queues a copy of `length` bytes at `time`. Null, and nothing queued, for a
    // length outside 0..4, missing bytes or no memory.
    kx_midi_event* AddEvent(int64_t time, const uint8_t* bytes, int32_t length);
    // Status and two data bytes (masked to 7 bits) as a message of `length` bytes.
    kx_midi_event* AddShortEvent(int64_t time, uint8_t status, uint8_t data1, uint8_t data2, int32_t length);
    // Queues a note-off (status 0x80 + channel) that ends a note struck before `time`,
    // marked as such (endsEarlierNote): it goes before any note-on queued at that same
    // time on its channel and pitch, so that a re-struck pitch is not cut off where it
    // starts; otherwise it takes its place as AddShortEvent would. Null without memory.
    kx_midi_event* AddNoteOff(int64_t time, uint8_t status, uint8_t pitch, uint8_t velocity);
    // Queues an event made elsewhere at `time` (stored as its time) and takes
    // ownership; its next link is cleared. Returns the event. A marked note-off goes
    // before the same-time note-ons of its channel and pitch, as in AddNoteOff.
    kx_midi_event* InsertEvent(int64_t time, kx_midi_event* event);
    // Detaches the events whose time is not after `limit` (-1: all), earliest
    // first, linked through next; null when none is due. The caller owns the chain.
    kx_midi_event* TakeEventsUntil(int64_t limit);
    // Deletes every event of a detached chain.
    static void DeleteChain(kx_midi_event* chain);
    // Deletes every queued event.
    void Clear();
    // Moves every event, in queue order, into `other` (merged by time there);
    // this queue is left empty. Holds this lock while taking the other's: two
    // queues must not move into each other at the same time.
    void MoveAllTo(KxMidiEventList& other);

    int32_t GetCount();

private:
    KxMutex m_lock;
    int32_t m_count = 0;
    kx_midi_event* m_head = nullptr;
    kx_midi_event* m_tail = nullptr;
    kx_midi_event* m_last = nullptr;  // the event placed last, while it is queued
};
