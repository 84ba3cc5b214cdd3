/*
 * Checks the scan of a linked list of MIDI events for polyphony and instrument use, and the MIP
 * message built from it. EventList packs and links the events, and its head goes to function
 * templates that accept the test's own event type. The counts cover notes sounding at the same
 * time, so the order of note-ons and note-offs decides the results.
 */
#include "sound/dsp/SpMidiAnalysis.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

namespace {

// Shaped like the sound modules' event record.
struct TestEvent
{
    // The status byte sits in the low 8 bits of data, with the two data bytes above it.
    int32_t time;
    TestEvent* next;
    int32_t length;
    int32_t data;
};

// A deque keeps its elements in place on push_back, so the next pointers stay valid as the list
// grows; a vector could move them. A copied EventList would still link into the original.
class EventList
{
public:
    EventList& Add(uint8_t status, uint8_t d1, uint8_t d2, int32_t length = 3)
    {
        m_events.push_back({0, nullptr, length, status | (d1 << 8) | (d2 << 16)});
        if (m_events.size() > 1)
            m_events[m_events.size() - 2].next = &m_events.back();
        return *this;
    }
    const TestEvent* Head() const { return m_events.empty() ? nullptr : &m_events.front(); }

private:
    std::deque<TestEvent> m_events;
};

} // namespace

TEST(SpMidi, BuildsTheMipMessageCumulatively)
{
    EventList e;
    e.Add(0x99, 36, 100).Add(0x99, 38, 100).Add(0x99, 42, 100);  // three drums at once
    e.Add(0x89, 36, 0).Add(0x89, 38, 0).Add(0x89, 42, 0);
    e.Add(0x90, 60, 100).Add(0x90, 64, 100).Add(0x80, 60, 0).Add(0x80, 64, 0);  // two notes later
    const int32_t order[] = {9, 0};
    int32_t poly[2] = {};
    uint8_t out[SPMIDI_MIP_MAX_BYTES] = {};
    const int32_t n = SpMidiBuildMipMessage(e.Head(), out, order, 2, poly);
    EXPECT_EQ(std::vector<uint8_t>(out, out + n),
              (std::vector<uint8_t>{0xF0, 0x09, 0x7F, 0x7F, 0x0B, 0x01, 0x09, 0x03, 0x00, 0x03, 0xF7}));
    // The second entry covers channels 9 and 0 together. It stays at 3, not 3 + 2, because the
    // drums end before the two notes begin.
    EXPECT_EQ(poly[0], 3);
    EXPECT_EQ(poly[1], 3);
}

TEST(SpMidi, CountsPolyphonyAndUsage)
{
    EventList e;
    e.Add(0x90, 0, 100);          // note 0 counts
    e.Add(0x90, 0, 90);           // a re-strike of a sounding note counts once
    e.Add(0x91, 60, 100);
    e.Add(0x91, 62, 100);
    e.Add(0x91, 60, 0);           // velocity 0 is a note off
    e.Add(0x99, 35, 100);
    e.Add(0xC2, 19, 0, 2);        // program 19 on channel index 2
    e.Add(0xC9, 5, 0, 2);         // programs on the drum channel are not recorded
    e.Add(0x92, 0xFF, 0xFF);      // data bytes are masked to 7 bits
    e.Add(0xF0, 1, 2, 6);         // longer events are skipped
    int32_t maxima[16] = {};
    std::vector<int32_t> usage(SPMIDI_USAGE_ENTRIES, 0);
    // The peak of 4 comes at the last note-on: note 0 on channel 0, note 62 on channel 1, the
    // drum, and note 127 on channel 2.
    EXPECT_EQ(SpMidiCountPolyphony(e.Head(), maxima, usage.data()), 4);
    EXPECT_EQ(maxima[0], 1);
    EXPECT_EQ(maxima[1], 2);
    EXPECT_EQ(maxima[2], 1);
    EXPECT_EQ(maxima[9], 1);
    EXPECT_EQ(usage[9 * 128 + 35], 1);
    EXPECT_EQ(usage[2 * 128 + 19], 1);
    EXPECT_EQ(usage[9 * 128 + 5], 0);
    int used = 0;
    for (int32_t u : usage)
        used += u;
    // Only the drum note and the one recorded program count as usage; melodic notes add nothing.
    EXPECT_EQ(used, 2);
}

TEST(SpMidi, MaximaAreOnlyRaised)
{
    EventList e;
    e.Add(0x90, 60, 100);
    int32_t maxima[16] = {};
    maxima[0] = 7;
    std::vector<int32_t> usage(SPMIDI_USAGE_ENTRIES, 0);
    SpMidiCountPolyphony(e.Head(), maxima, usage.data());
    EXPECT_EQ(maxima[0], 7);
}

TEST(SpMidi, PolyphonyIsCappedAt246)
{
    EventList e;
    for (int ch = 0; ch < 2; ++ch)
        for (int note = 0; note < 128; ++note)
            e.Add(static_cast<uint8_t>(0x90 | ch), static_cast<uint8_t>(note), 100);
    const int32_t order[] = {0, 1};
    int32_t poly[2] = {};
    uint8_t out[SPMIDI_MIP_MAX_BYTES] = {};
    SpMidiBuildMipMessage(e.Head(), out, order, 2, poly);
    EXPECT_EQ(poly[0], 128);
    EXPECT_EQ(poly[1], 246);
    EXPECT_EQ(out[9], 246);
}

TEST(SpMidi, ChannelCountIsBounded)
{
    const int32_t order[20] = {};
    uint8_t out[SPMIDI_MIP_MAX_BYTES + 8] = {};
    // Channel counts are held to 0 to 16, at two bytes per channel on top of 7 fixed ones. The
    // event type is spelled out because nullptr gives the compiler nothing to deduce it from.
    EXPECT_EQ(SpMidiBuildMipMessage<TestEvent>(nullptr, out, order, 20, nullptr), SPMIDI_MIP_MAX_BYTES);
    EXPECT_EQ(out[1], 5 + 2 * 16);
    EXPECT_EQ(SpMidiBuildMipMessage<TestEvent>(nullptr, out, order, -3, nullptr), 7);
}
