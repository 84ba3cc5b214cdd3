/*
 * Exercises the event queue of VosMomR: events go in through the send calls, sorted by time, and
 * come out as a linked list from TakeDueEvents, which the caller hands back to FreeEventList.
 * Further tests cover the tempo factor that stretches the due time, the callback raised when the
 * queue has drained, and the slots that several modules share through one mutex and two counters.
 * Most tests open the module with neither context nor config, since the queue works without them.
 */
#include <gtest/gtest.h>

#include <vector>

#include "base/KxMutex.h"
#include "sound/modules/VosMomR.h"

namespace {

struct Taken
{
    int32_t time;
    uint32_t data;
    int32_t length;
};

// Copies what the tests compare and returns the list to the module at once, so no test using it
// holds event memory. A message longer than 4 bytes is stored inline, so its data is recorded as 0
// instead of the packed value.
std::vector<Taken> Take(VosMomR* module, int32_t time)
{
    std::vector<Taken> out;
    VosMomEvent* events = module->TakeDueEvents(time, 0, 0);
    for (VosMomEvent* e = events; e; e = e->next)
        out.push_back({e->time, e->length <= 4 ? e->data : 0, e->length});
    module->FreeEventList(events);
    return out;
}

class QueueTest : public ::testing::Test
{
protected:
    void SetUp() override { module = VosMomR::CreateAndOpen(nullptr, nullptr); }
    void TearDown() override
    {
        // The pointer is null if the open in SetUp failed.
        if (module)
            module->Release();
    }
    VosMomR* module = nullptr;
};

TEST_F(QueueTest, OrderByTimeWithArrivalOrderForEqualTimes)
{
    ASSERT_NE(module, nullptr);
    // (time, note) in arrival order; equal times keep arrival, earlier ones go in front.
    const int32_t sends[][2] = {{100, 1}, {100, 2}, {50, 3}, {200, 4}, {100, 5}, {10, 6}, {200, 7}};
    // Traced by note: 1, 2 are queued in order, 3 goes in front, 4 to the end, 5 after 2, 6 to the
    // front and 7 after 4, giving 6 3 1 2 5 4 7.
    for (const auto& s : sends)
        ASSERT_EQ(module->SendBytes(0x90, s[1], 64, 0, s[0]), 0);
    EXPECT_EQ(module->GetInfo(0), 7);
    // Value 33 is the time of the latest queued event, and falls back to 0 once the queue is
    // empty.
    EXPECT_EQ(module->GetInfo(33), 200);
    const std::vector<Taken> taken = Take(module, -1);
    const int32_t expectNotes[] = {6, 3, 1, 2, 5, 4, 7};
    ASSERT_EQ(taken.size(), 7u);
    // The status is the low byte of the packed message, so the note sits in bits 8 to 15.
    for (size_t i = 0; i < taken.size(); ++i)
        EXPECT_EQ(static_cast<int32_t>((taken[i].data >> 8) & 0xFF), expectNotes[i]) << i;
    EXPECT_EQ(module->GetInfo(0), 0);
    EXPECT_EQ(module->GetInfo(33), 0);
}

TEST_F(QueueTest, LengthFromStatusAndMasking)
{
    struct Case
    {
        uint32_t message;
        int32_t length;
        uint32_t stored;
    };
    // The low byte decides the length, and bytes beyond it are cleared. 0xAABB3C90 has status
    // 0x90, so 3 bytes stay: 0x00BB3C90. Statuses 0xC5 and 0xD1 keep 2 bytes. A low byte without
    // the status bit, such as 0x78, or the status 0xF0 keeps all 4 bytes unmasked.
    const Case cases[] = {
        {0xAABB3C90u, 3, 0x00BB3C90u}, {0x11223380u, 3, 0x00223380u}, {0xFFFF05C5u, 2, 0x000005C5u},
        {0xFFFF05D1u, 2, 0x000005D1u}, {0x12345678u, 4, 0x12345678u}, {0x000000F0u, 4, 0x000000F0u},
        {0x99887745u, 4, 0x99887745u}, {0x00407FB3u, 3, 0x00407FB3u}, {0x00407FE0u, 3, 0x00407FE0u},
    };
    for (const Case& c : cases)
    {
        ASSERT_EQ(module->SendMessage(c.message, 0), 0);
        const std::vector<Taken> taken = Take(module, -1);
        ASSERT_EQ(taken.size(), 1u);
        EXPECT_EQ(taken[0].length, c.length) << std::hex << c.message;
        EXPECT_EQ(taken[0].data, c.stored) << std::hex << c.message;
    }
}

TEST_F(QueueTest, LongMessagesAreCopiedInline)
{
    const uint8_t sysex[] = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    // Long data is passed as an address in an integer, followed by its length and time; the event
    // is due at exactly time 5.
    ASSERT_EQ(module->SendData(reinterpret_cast<intptr_t>(sysex), 6, 5), 0);
    VosMomEvent* events = module->TakeDueEvents(5, 0, 0);
    ASSERT_NE(events, nullptr);
    EXPECT_EQ(events->length, 6);
    EXPECT_EQ(0, memcmp(events->Bytes(), sysex, 6));
    // A copy of the list goes into a second queue unchanged.
    VosMomR* other = VosMomR::CreateAndOpen(nullptr, nullptr);
    EXPECT_EQ(other->SendEventList(events), 1);
    // Freed before the copy is looked at, so the second queue must own its bytes and cannot point
    // into the first list.
    module->FreeEventList(events);
    VosMomEvent* copied = other->TakeDueEvents(-1, 0, 0);
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(0, memcmp(copied->Bytes(), sysex, 6));
    other->FreeEventList(copied);
    other->Release();
}

TEST_F(QueueTest, DueEventsAndTempoScaling)
{
    for (int32_t t : {500, 1000, 1500, 2000, 2500})
        module->SendBytes(0x90, 60, 1, 0, t);
    // No scaling: events up to t.
    EXPECT_EQ(Take(module, 400).size(), 0u);
    EXPECT_EQ(Take(module, 500).size(), 1u);
    // Factor 2.0; the first take sets the base at 1000.
    module->SetTempoFactor(200000);
    EXPECT_EQ(Take(module, 1000).size(), 1u);
    // The limit becomes 1000 + 500 * 2 = 2000, so the events sent for 1500 and 2000 are due and
    // the one for 2500 stays. The returned times are stretched from the same base, to 2000 and
    // 3000.
    const std::vector<Taken> taken = Take(module, 1500);
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[0].time, 1000 + (1500 - 1000) * 2);
    EXPECT_EQ(taken[1].time, 1000 + (2000 - 1000) * 2);
    // -1 ignores scaling and empties the queue.
    const std::vector<Taken> rest = Take(module, -1);
    ASSERT_EQ(rest.size(), 1u);
    EXPECT_EQ(rest[0].time, 2500);
    EXPECT_EQ(module->GetInfo(0), 0);
}

TEST_F(QueueTest, HugeFactorDoesNotOverflow)
{
    module->SendBytes(0x90, 60, 1, 0, 10);
    // The factor counts in units of 1/100000, so this is about 21474. The take at 0 sets the base,
    // and one tick later the limit has passed the event at 10. Scaling that event multiplies 10 by
    // 2147483647, which needs more than 32 bits.
    module->SetTempoFactor(INT32_MAX);
    EXPECT_EQ(Take(module, 0).size(), 0u);
    EXPECT_EQ(Take(module, 1).size(), 1u);
}

TEST_F(QueueTest, ClearPendingEmptiesTheQueue)
{
    module->SendBytes(0x90, 60, 1, 0, 10);
    module->SendBytes(0x80, 60, 0, 0, 20);
    module->ClearPending();
    EXPECT_EQ(module->GetInfo(0), 0);
    EXPECT_EQ(module->GetInfo(33), 0);
    EXPECT_EQ(module->Command(nullptr), -996);
}

// Global so that the plain callback function can reach it; it has to be zeroed before each case.
int32_t g_notices = 0;
void CountNotice(int32_t zero, VosMomCompletionNotice* notice)
{
    EXPECT_EQ(zero, 0);
    EXPECT_EQ(notice->size, 24);
    ++g_notices;
}

TEST(VosMomRNotice, OnlyWhenArmedDrainedAndEnabled)
{
    struct Case
    {
        int32_t mode;
        bool pending;
        int32_t drainFlag;
        int32_t force;
        int32_t expect;
    };
    // A notice needs mode 1 or 2, and then either the force argument or both an empty queue and
    // the drain flag. Force therefore overrides a pending event as well as a cleared flag, as the
    // last row shows.
    const Case cases[] = {
        {1, false, 1, 0, 1}, {2, false, 1, 0, 1}, {0, false, 1, 0, 0}, {1, true, 1, 0, 0},
        {1, true, 1, 1, 1},  {1, false, 0, 0, 0}, {1, true, 0, 1, 1},
    };
    for (const Case& c : cases)
    {
        VosMomConfig config{};
        config.size = sizeof config;
        config.mode = c.mode;
        config.callback = CountNotice;
        VosMomR* module = VosMomR::CreateAndOpen(nullptr, &config);
        ASSERT_NE(module, nullptr);
        if (c.pending)
            module->SendBytes(0x90, 1, 1, 0, 0);
        module->SetValue(5, c.drainFlag);
        // Zeroed after the send and the flag change, so that only a notice from NotifyIfDrained is
        // counted.
        g_notices = 0;
        module->NotifyIfDrained(c.force);
        EXPECT_EQ(g_notices, c.expect) << c.mode << " " << c.pending << " " << c.drainFlag << " " << c.force;
        module->Release();
    }
}

TEST(VosMomRSync, SlotsAreCountedUnderTheLimit)
{
    // The mutex and both counters belong to the test and are shared by pointer, so they must
    // outlive the modules that joined.
    KxMutex mutex;
    int32_t participants = 0;
    int32_t inUse = 0;
    VosMomR* a = VosMomR::CreateAndOpen(nullptr, nullptr);
    VosMomR* b = VosMomR::CreateAndOpen(nullptr, nullptr);
    VosMomR* c = VosMomR::CreateAndOpen(nullptr, nullptr);
    EXPECT_TRUE(a->TryAcquireSync());  // unbound: always granted, no slot
    EXPECT_EQ(a->JoinSync(&mutex, &participants, 2, &inUse), 1);
    EXPECT_EQ(b->JoinSync(&mutex, &participants, 2, &inUse), 2);
    // Joining is not limited and returns the number of participants so far; the limit of 2 applies
    // to acquiring.
    EXPECT_EQ(c->JoinSync(&mutex, &participants, 2, &inUse), 3);
    EXPECT_TRUE(a->TryAcquireSync());
    EXPECT_TRUE(b->TryAcquireSync());
    EXPECT_FALSE(c->TryAcquireSync());
    EXPECT_EQ(inUse, 2);
    c->ReleaseSync();  // holds nothing: no change
    EXPECT_EQ(inUse, 2);
    a->ReleaseSync();
    a->ReleaseSync();  // a second release does not free another holder's slot
    EXPECT_EQ(inUse, 1);
    // Closing b takes the slots in use from 1 to 0 and the participants from 3 to 2; a and c hold
    // no slot, so they only lower the participants.
    b->Release();  // closing a holder gives its slot back and leaves
    EXPECT_EQ(inUse, 0);
    EXPECT_EQ(participants, 2);
    a->Release();
    c->Release();
    EXPECT_EQ(participants, 0);
}

}  // namespace
