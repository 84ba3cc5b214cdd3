/*
 * Checks the time-ordered MIDI event queue KxMidiEventList, along with the note names and the
 * table of held keys. Events go in through the Add and Insert calls, come out as a chain from
 * TakeEventsUntil, and then belong to the taker, who has to delete them; Drain and Messages do
 * that after copying the fields to compare. The order is by time, with ties in order of arrival,
 * except that a note-off from AddNoteOff goes ahead of a strike of its own key at the same time.
 * One test compares the queue with a simple model over many pseudo-random additions, and another
 * runs it between two threads.
 */
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/KxHeldNoteTable.h"
#include "base/KxMemory.h"
#include "base/KxMidiEventList.h"
#include "base/KxMidiNoteName.h"

namespace
{
struct Taken
{
    int64_t time;
    int tag;  // first data byte
};

// Takes over the chain: the fields are copied first, because DeleteChain frees the events.
std::vector<Taken> Drain(kx_midi_event* chain)
{
    std::vector<Taken> out;
    for (kx_midi_event* e = chain; e != nullptr; e = e->next)
        out.push_back({e->time, e->message[1]});
    KxMidiEventList::DeleteChain(chain);
    return out;
}

bool operator==(const Taken& a, const Taken& b) { return a.time == b.time && a.tag == b.tag; }
std::ostream& operator<<(std::ostream& os, const Taken& t) { return os << "{" << t.time << "," << t.tag << "}"; }

// The tag travels as the key byte, so it has to stay below 128; AddShortEvent masks data bytes to
// seven bits.
void Add(KxMidiEventList& list, int64_t time, int tag) { list.AddShortEvent(time, 0x90, tag, 100, 3); }

TEST(KxMidiEventList, TakesInTimeOrderWithTiesInArrivalOrder)
{
    KxMidiEventList list;
    Add(list, 10, 1);
    Add(list, 5, 2);
    Add(list, 10, 3);
    Add(list, 7, 4);
    EXPECT_EQ(list.GetCount(), 4);
    // The limit is inclusive: 9 takes the events at 5 and 7, and the later limit of 10 takes both
    // events at 10.
    EXPECT_EQ(Drain(list.TakeEventsUntil(9)), (std::vector<Taken>{{5, 2}, {7, 4}}));
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.TakeEventsUntil(9), nullptr);
    EXPECT_EQ(Drain(list.TakeEventsUntil(10)), (std::vector<Taken>{{10, 1}, {10, 3}}));
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.TakeEventsUntil(100), nullptr);
    EXPECT_EQ(list.TakeEventsUntil(-1), nullptr);
    // The queue works again after being emptied by a partial take.
    Add(list, 3, 5);
    EXPECT_EQ(Drain(list.TakeEventsUntil(3)), (std::vector<Taken>{{3, 5}}));
}

TEST(KxMidiEventList, TieInsertedInTheMiddleGoesAfterItsEquals)
{
    KxMidiEventList list;
    Add(list, 5, 1);
    Add(list, 20, 2);
    Add(list, 5, 3);   // walk: after the existing 5
    Add(list, 1, 4);   // new head
    Add(list, 20, 5);  // equal to the tail: appended
    // The tags show the arrival order within a tie: 3 came after 1 at time 5, and 5 after 2 at
    // time 20.
    EXPECT_EQ(Drain(list.TakeEventsUntil(-1)), (std::vector<Taken>{{1, 4}, {5, 1}, {5, 3}, {20, 2}, {20, 5}}));
    EXPECT_EQ(list.GetCount(), 0);
}

TEST(KxMidiEventList, MinusOneTimeIsDueAtOnceAndMinusOneLimitTakesAll)
{
    KxMidiEventList list;
    Add(list, 0, 1);
    Add(list, -1, 2);
    // Too large for 32 bits, so a time narrowed anywhere on its way through the queue would come
    // back changed.
    Add(list, 1000000000000LL, 3);
    // As a time, -1 is simply earlier than 0 and comes out first. As a limit, below, -1 means no
    // limit at all.
    EXPECT_EQ(Drain(list.TakeEventsUntil(0)), (std::vector<Taken>{{-1, 2}, {0, 1}}));
    Add(list, 50, 4);
    EXPECT_EQ(Drain(list.TakeEventsUntil(-1)), (std::vector<Taken>{{50, 4}, {1000000000000LL, 3}}));
    EXPECT_EQ(list.GetCount(), 0);
}

TEST(KxMidiEventList, AddEventLengths)
{
    KxMidiEventList list;
    // Six bytes, so that a length of 5 lies within the array and is refused for the event's
    // four-byte message alone.
    const uint8_t bytes[6] = {0xF0, 1, 2, 3, 4, 5};
    struct Case
    {
        int32_t length;
        bool accepted;
    };
    for (Case c : {Case{5, false}, Case{-1, false}, Case{1000, false}, Case{0, true}, Case{1, true}, Case{4, true}})
    {
        // The queue is kept across the rows, so each one checks the change in the count, not the
        // count itself.
        const int before = list.GetCount();
        kx_midi_event* e = list.AddEvent(1, bytes, c.length);
        EXPECT_EQ(e != nullptr, c.accepted) << c.length;
        EXPECT_EQ(list.GetCount(), before + (c.accepted ? 1 : 0)) << c.length;
        if (e != nullptr)
        {
            EXPECT_EQ(e->length, c.length);
            // Bytes beyond the length must read as zero: length 1 gives F0, 0, 0, 0.
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(e->message[i], i < c.length ? bytes[i] : 0) << c.length << " byte " << i;
        }
    }
    // A null source is refused only if there are bytes to copy; with length 0 it makes an empty
    // event.
    EXPECT_EQ(list.AddEvent(1, nullptr, 2), nullptr);
    EXPECT_NE(list.AddEvent(1, nullptr, 0), nullptr);
}

TEST(KxMidiEventList, ShortEventMasksDataBytesAndClearsUnusedOnes)
{
    KxMidiEventList list;
    // Data bytes lose their top bit, so 0x87 becomes 0x07 and 0xFF becomes 0x7F, while the status
    // keeps its own.
    kx_midi_event* e = list.AddShortEvent(0, 0xB3, 0x87, 0xFF, 3);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->message[0], 0xB3);
    EXPECT_EQ(e->message[1], 0x07);
    EXPECT_EQ(e->message[2], 0x7F);
    EXPECT_EQ(e->message[3], 0);
    // With length 1 the 5 and 6 are ignored and both data bytes are cleared.
    kx_midi_event* one = list.AddShortEvent(0, 0xF8, 5, 6, 1);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->message[1], 0);
    EXPECT_EQ(one->message[2], 0);
    EXPECT_EQ(list.AddShortEvent(0, 0x90, 1, 2, 5), nullptr);
    // The refused length of 5 added nothing, so only the first two events count.
    EXPECT_EQ(list.GetCount(), 2);
}

TEST(KxMidiEventList, EventConstructorKeepsLengthInRange)
{
    // Length 2 covers the status and the key, so the velocity of 100 is dropped.
    kx_midi_event e(7, 0x90, 60, 100, 2);
    EXPECT_EQ(e.time, 7);
    EXPECT_EQ(e.message[0], 0x90);
    EXPECT_EQ(e.message[1], 60);
    EXPECT_EQ(e.message[2], 0);
    EXPECT_EQ(e.next, nullptr);
    EXPECT_EQ(e.feedback, nullptr);
    EXPECT_EQ(e.data, nullptr);
    EXPECT_EQ(e.id, 0);
    EXPECT_EQ(e.cancelled, 0);
    // The constructor brings a wrong length into the range 0 to 4, where AddEvent and
    // AddShortEvent refuse it.
    kx_midi_event big(0, 0x90, 1, 2, 9);
    EXPECT_EQ(big.length, 4);
    kx_midi_event negative(0, 0x90, 1, 2, -3);
    EXPECT_EQ(negative.length, 0);
    EXPECT_EQ(negative.message[0], 0);
}

// Counts its own destruction in a counter owned by the test, which therefore has to outlive every
// event carrying one.
struct CountedFeedback : MidiEventDescriptor
{
    explicit CountedFeedback(int& d) : deletions(d) {}
    ~CountedFeedback() override { ++deletions; }
    int& deletions;
};

TEST(KxMidiEventList, EventsDeleteTheirAttachments)
{
    // Declared outside the block, because the list's destructor still raises it when the block
    // ends.
    int deletions = 0;
    {
        KxMidiEventList list;
        for (int i = 0; i < 3; ++i)
        {
            kx_midi_event* e = list.AddShortEvent(i, 0x90, 60, 100, 3);
            e->feedback = new CountedFeedback(deletions);
            e->data = KxMalloc(16);  // leak checkers see a missed free
        }
        // Takes only the event at time 0. Its attachment goes with DeleteChain, the other two with
        // Clear, which gives the counts 1 and 3.
        kx_midi_event* taken = list.TakeEventsUntil(0);
        KxMidiEventList::DeleteChain(taken);
        EXPECT_EQ(deletions, 1);
        list.Clear();
        EXPECT_EQ(deletions, 3);
        EXPECT_EQ(list.GetCount(), 0);
        list.AddShortEvent(0, 0x80, 60, 0, 3)->feedback = new CountedFeedback(deletions);
    }
    EXPECT_EQ(deletions, 4);  // the destructor clears
}

TEST(KxMidiEventList, InsertEventTakesTheGivenTimeAndResetsTheLink)
{
    KxMidiEventList list;
    Add(list, 10, 1);
    // On the stack and never owned by the queue. If the old link survived, its event would show up
    // in the result as {0, 0}.
    kx_midi_event stray(0, 0x90, 0, 0, 3);
    auto* e = new kx_midi_event(3, 0x90, 2, 0, 3);
    e->next = &stray;  // a stale link must not join the queue
    EXPECT_EQ(list.InsertEvent(3, e), e);
    EXPECT_EQ(list.InsertEvent(3, nullptr), nullptr);
    EXPECT_EQ(Drain(list.TakeEventsUntil(-1)), (std::vector<Taken>{{3, 2}, {10, 1}}));
}

TEST(KxMidiEventList, MoveAllToMergesByTime)
{
    KxMidiEventList source, target;
    Add(source, 1, 1);
    Add(source, 6, 2);
    Add(source, 9, 3);
    Add(target, 5, 10);
    Add(target, 6, 11);
    // Moved events arrive after those already in the target, so at time 6 the target's tag 11
    // stays ahead of the source's tag 2.
    source.MoveAllTo(target);
    EXPECT_EQ(source.GetCount(), 0);
    EXPECT_EQ(source.TakeEventsUntil(-1), nullptr);
    EXPECT_EQ(target.GetCount(), 5);
    target.MoveAllTo(target);  // onto itself: nothing changes
    EXPECT_EQ(Drain(target.TakeEventsUntil(-1)), (std::vector<Taken>{{1, 1}, {5, 10}, {6, 11}, {6, 2}, {9, 3}}));
    Add(source, 2, 7);  // the emptied source still works
    EXPECT_EQ(source.GetCount(), 1);
}

// What a queue holds, as (time, status, pitch) in queue order.
struct Message
{
    int64_t time;
    int status, pitch;
    bool operator==(const Message& o) const { return time == o.time && status == o.status && pitch == o.pitch; }
};
std::ostream& operator<<(std::ostream& os, const Message& m)
{
    return os << "{" << m.time << "," << std::hex << m.status << std::dec << "," << m.pitch << "}";
}

// Empties the queue as it reads, so what is added after a call starts from nothing.
std::vector<Message> Messages(KxMidiEventList& list)
{
    std::vector<Message> out;
    kx_midi_event* chain = list.TakeEventsUntil(-1);
    for (kx_midi_event* e = chain; e != nullptr; e = e->next)
        out.push_back({e->time, e->message[0], e->message[1]});
    KxMidiEventList::DeleteChain(chain);
    return out;
}

// A note-off that ends an earlier note goes before a strike of its key at its own time,
// and only before that: other keys, channels, times and kinds keep their order.
TEST(KxMidiEventList, NoteOffEndingAnEarlierNoteGoesBeforeItsKeysStrikeThere)
{
    KxMidiEventList list;
    list.AddShortEvent(10, 0x90, 60, 100, 3);
    list.AddShortEvent(20, 0x90, 52, 100, 3); // struck at 20
    list.AddShortEvent(20, 0xB0, 64, 0, 3);
    list.AddShortEvent(20, 0x91, 56, 100, 3); // other channel
    list.AddShortEvent(20, 0x90, 56, 0, 3);   // velocity 0: not a strike
    list.AddShortEvent(20, 0x90, 56, 90, 3);  // struck at 20
    list.AddShortEvent(30, 0x90, 59, 100, 3);
    kx_midi_event* off = list.AddNoteOff(20, 0x80, 56, 127);
    ASSERT_NE(off, nullptr);
    EXPECT_EQ(off->endsEarlierNote, 1);
    // Its strike is the first event at 20, so this note-off goes to the very front of that time,
    // even though the one for key 56 was added before it.
    list.AddNoteOff(20, 0x80, 52, 127);
    list.AddNoteOff(20, 0x81, 57, 127); // no strike of its key: in arrival order
    list.AddNoteOff(30, 0x80, 40, 127);
    list.AddNoteOff(40, 0x80, 59, 127); // past the tail
    list.AddShortEvent(20, 0x80, 60, 127, 3); // unmarked: arrival order
    // The note-off for key 56 stands behind the 0x90 with velocity 0, which is no strike, and
    // directly before the real one. Both 0x90 entries for key 56 look alike here because velocity
    // is not recorded.
    const std::vector<Message> want = {{10, 0x90, 60}, {20, 0x80, 52}, {20, 0x90, 52}, {20, 0xB0, 64},
                                       {20, 0x91, 56}, {20, 0x90, 56}, {20, 0x80, 56}, {20, 0x90, 56},
                                       {20, 0x81, 57}, {20, 0x80, 60}, {30, 0x90, 59}, {30, 0x80, 40},
                                       {40, 0x80, 59}};
    EXPECT_EQ(Messages(list), want);

    // Into an empty queue, at its head and at the tail's time.
    list.AddNoteOff(5, 0x80, 1, 127);
    list.AddShortEvent(5, 0x90, 1, 100, 3);
    // Goes directly before the strike and so behind the first note-off, which keeps the two
    // note-offs in arrival order.
    list.AddNoteOff(5, 0x80, 1, 127);
    list.AddShortEvent(3, 0x90, 2, 100, 3);
    EXPECT_EQ(list.GetCount(), 4);
    EXPECT_EQ(Messages(list), (std::vector<Message>{{3, 0x90, 2}, {5, 0x80, 1}, {5, 0x80, 1}, {5, 0x90, 1}}));
    // The tail is kept right: what comes after goes last.
    list.AddNoteOff(7, 0x80, 3, 127);
    list.AddShortEvent(7, 0x90, 4, 100, 3);
    EXPECT_EQ(Messages(list), (std::vector<Message>{{7, 0x80, 3}, {7, 0x90, 4}}));
}

// The mark travels with the event: moving queues keeps the note-off ahead of the strike.
TEST(KxMidiEventList, MovedNoteOffStaysAheadOfItsKeysStrike)
{
    KxMidiEventList played, output;
    played.AddShortEvent(100, 0x93, 40, 90, 3);
    output.AddNoteOff(100, 0x83, 40, 127);
    output.AddShortEvent(100, 0xB3, 121, 0, 3);
    // The note-off carries its mark along and goes in front of the strike already waiting at 100.
    // The controller message has no such mark and goes behind it.
    output.MoveAllTo(played);
    EXPECT_EQ(Messages(played), (std::vector<Message>{{100, 0x83, 40}, {100, 0x93, 40}, {100, 0xB3, 121}}));
}

// Voices composing one after another add rising times, each voice from the
// span's start again, with ties, marked note-offs at strikes of their key
// and partial takes between: the queue's order is a walk from the head's.
TEST(KxMidiEventList, PlacesAsAWalkFromTheHeadWhateverWasAddedLast)
{
    // The order rule, the plain way: after every event not later, but a
    // marked note-off stops before a strike of its channel and key at its time.
    std::vector<Message> model;
    // Finds the place by walking from the front each time, so the result cannot depend on what was
    // added before. A status of 0x90 is enough to recognise a strike, because every one in this
    // test has velocity 100.
    auto place = [&model](const Message& m, bool marked) {
        size_t at = 0;
        while (at < model.size() && model[at].time <= m.time &&
               !(marked && model[at].time == m.time && model[at].status == (0x90 | (m.status & 0x0F)) &&
                 model[at].pitch == m.pitch))
            ++at;
        model.insert(model.begin() + static_cast<std::ptrdiff_t>(at), m);
    };
    KxMidiEventList list;
    // A fixed seed repeats the same sequence on every run, so a failure in some round can be
    // reproduced.
    uint32_t seed = 12345;
    // Overflow of the unsigned product wraps by definition. The low eight bits are dropped because
    // they repeat quickly in a generator of this kind.
    auto draw = [&seed](uint32_t n) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    };
    for (int round = 0; round < 40; ++round)
    {
        // Rounds lie 50 apart. A voice's times run from 4 before that start to 26 after it, so one
        // round's events never mix with the next.
        const int64_t from = round * 50;
        for (int voice = 0; voice < 6; ++voice)
        {
            int64_t t = from + static_cast<int64_t>(draw(3));
            for (int note = 0; note < 8; ++note)
            {
                // Two channels and three keys are few enough for strikes and note-offs of the same
                // key to meet often at one time.
                const int channel = static_cast<int>(draw(2));
                const int pitch = 60 + static_cast<int>(draw(3));
                const Message off{t, 0x80 | channel, pitch}, on{t, 0x90 | channel, pitch};
                // Each branch makes the same additions to the queue and the model in the same
                // order, since ties depend on arrival. Only AddNoteOff is mirrored with marked set
                // to true.
                switch (draw(4))
                {
                case 0:  // the strike, then a marked end of the key's earlier note there
                    list.AddShortEvent(t, static_cast<uint8_t>(on.status), static_cast<uint8_t>(pitch), 100, 3);
                    place(on, false);
                    list.AddNoteOff(t, static_cast<uint8_t>(off.status), static_cast<uint8_t>(pitch), 127);
                    place(off, true);
                    break;
                case 1:  // a marked end, then the strike
                    list.AddNoteOff(t, static_cast<uint8_t>(off.status), static_cast<uint8_t>(pitch), 127);
                    place(off, true);
                    list.AddShortEvent(t, static_cast<uint8_t>(on.status), static_cast<uint8_t>(pitch), 100, 3);
                    place(on, false);
                    break;
                case 2:  // an unmarked end a little later (an articulation's)
                    list.AddShortEvent(t + 3, static_cast<uint8_t>(off.status), static_cast<uint8_t>(pitch), 0, 3);
                    place({t + 3, off.status, pitch}, false);
                    break;
                default:  // an earlier time than the last one added
                    list.AddNoteOff(t - 4, static_cast<uint8_t>(off.status), static_cast<uint8_t>(pitch), 127);
                    place({t - 4, off.status, pitch}, true);
                    break;
                }
                // A step of 0 is possible, which leaves several notes of a voice at the same time.
                t += static_cast<int64_t>(draw(4));
            }
        }
        if (round % 3 == 2)
        {
            // Part of it is taken: what is left keeps its order.
            const int64_t limit = from + static_cast<int64_t>(draw(40));
            kx_midi_event* chain = list.TakeEventsUntil(limit);
            size_t taken = 0;
            for (kx_midi_event* e = chain; e != nullptr; e = e->next, ++taken)
            {
                // Stops the test before model[taken] could be read past its end if the queue
                // returned too many events.
                ASSERT_LT(taken, model.size());
                EXPECT_EQ((Message{e->time, e->message[0], e->message[1]}), model[taken]) << "round " << round;
            }
            KxMidiEventList::DeleteChain(chain);
            model.erase(model.begin(), model.begin() + static_cast<std::ptrdiff_t>(taken));
            // The loop shows that nothing wrong was taken; this shows that nothing due was left
            // behind, as the model's next event must be later than the limit.
            ASSERT_TRUE(model.empty() || model.front().time > limit);
        }
    }
    // The count has to be checked first, because Messages empties the queue.
    EXPECT_EQ(list.GetCount(), static_cast<int32_t>(model.size()));
    EXPECT_EQ(Messages(list), model);
}

TEST(KxMidiEventList, ProducerAndConsumerThreadsLoseNothing)
{
    KxMidiEventList list;
    const int kEvents = 20000;
    // Times rise by one with each event, so the consumer can detect a lost order by comparing
    // neighbours alone.
    std::thread producer([&] {
        for (int i = 0; i < kEvents; ++i)
            Add(list, i, i & 0x7F);
    });
    int taken = 0;
    // Below the first time, 0, so that the strict comparison holds for the first event too.
    int64_t lastTime = -1;
    bool ordered = true;
    while (taken < kEvents)
    {
        for (kx_midi_event* e = list.TakeEventsUntil(-1); e != nullptr;)
        {
            ordered = ordered && e->time > lastTime;
            lastTime = e->time;
            ++taken;
            // The link has to be read before the event is deleted.
            kx_midi_event* next = e->next;
            delete e;
            e = next;
        }
        std::this_thread::yield();
    }
    // Joined before the final checks, so the producer no longer touches the queue when the count
    // is read.
    producer.join();
    EXPECT_EQ(taken, kEvents);
    EXPECT_TRUE(ordered);
    EXPECT_EQ(list.GetCount(), 0);
}

TEST(KxMidiNoteName, Names)
{
    const struct
    {
        int32_t note;
        const char* name;
    } cases[] = {{0, "C-1"}, {1, "C#-1"}, {11, "B-1"}, {12, "C0"}, {60, "C4"}, {61, "C#4"},
                 {69, "A4"}, {127, "G9"}, {128, "?"}, {-1, "?"}, {INT32_MIN, "?"}};
    for (const auto& c : cases)
        EXPECT_STREQ(KxMidiNoteName(c.note), c.name) << c.note;
}

class HeldNotes : public ::testing::Test
{
protected:
    // Builds the three raw bytes that TrackMessage reads. Inside this fixture the name hides the
    // Message struct above.
    void Message(uint8_t status, uint8_t key, uint8_t velocity)
    {
        const uint8_t m[3] = {status, key, velocity};
        KxHeldNoteTable::TrackMessage(&table, m);
    }
    // Starts zeroed, so no key is held and every count is 0.
    KxHeldNoteTable table = {};
};

TEST_F(HeldNotes, CountsEachKeyOnce)
{
    Message(0x90, 60, 100);
    // A second strike of a key already held must not count again, or its single release would
    // leave the count at 1.
    Message(0x90, 60, 90);
    EXPECT_EQ(table.heldCount[0], 1);
    Message(0x90, 64, 90);
    EXPECT_EQ(table.heldCount[0], 2);
    Message(0x80, 61, 0);  // not held: no change
    EXPECT_EQ(table.heldCount[0], 2);
    Message(0x90, 60, 0);  // velocity 0 releases
    EXPECT_EQ(table.heldCount[0], 1);
    EXPECT_EQ(table.held[0][60], 0);
    Message(0x80, 64, 64);
    EXPECT_EQ(table.heldCount[0], 0);
    // A second release of the same key must not push the count below 0.
    Message(0x80, 64, 64);
    EXPECT_EQ(table.heldCount[0], 0);
}

TEST_F(HeldNotes, ChannelsAreSeparate)
{
    // The low four bits of the status select the channel: 0x9F is channel 15 and 0x93 is channel
    // 3. 0xB3 also names channel 3, but only note messages change the table.
    Message(0x9F, 127, 1);
    Message(0x93, 0, 1);
    EXPECT_EQ(table.heldCount[15], 1);
    EXPECT_EQ(table.heldCount[3], 1);
    EXPECT_EQ(table.held[15][127], 1);
    EXPECT_EQ(table.heldCount[0], 0);
    Message(0xB3, 0, 1);  // not a note message
    EXPECT_EQ(table.heldCount[3], 1);
}

TEST_F(HeldNotes, SetKeyRangesAndCountFloor)
{
    // Channels run from 0 to 15 and keys from 0 to 127. These calls lie just outside on each side
    // and must leave every count at 0.
    KxHeldNoteTable::SetKey(&table, true, 16, 0);
    KxHeldNoteTable::SetKey(&table, true, -1, 0);
    KxHeldNoteTable::SetKey(&table, true, 0, 128);
    KxHeldNoteTable::SetKey(&table, true, 0, -1);
    for (int c = 0; c < 16; ++c)
        EXPECT_EQ(table.heldCount[c], 0);
    // A count already at 0 with a key flagged stays at 0 on release.
    table.held[2][5] = 1;
    KxHeldNoteTable::SetKey(&table, false, 2, 5);
    EXPECT_EQ(table.heldCount[2], 0);
    EXPECT_EQ(table.held[2][5], 0);
}
} // namespace
