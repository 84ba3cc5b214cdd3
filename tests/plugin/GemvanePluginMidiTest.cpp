// The processor's ordered MIDI buffer gives the host the same bytes as JUCE's
// own placing of each event, whatever the order events come in.
#include "plugin/GemvanePluginMidi.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Serves as input in the first test and as expected output in the second. The position is the
// event's sample position in the buffer. The third byte of a message has no field: the first test
// sends 100 for it and the second leaves it uncompared.
struct Event
{
    int position;
    uint8_t status;
    uint8_t data1;
};

struct Case
{
    const char* name;
    std::vector<Event> events;
};

// juce::MidiBuffer keeps each event's sample position, its length and then its bytes in one array,
// so equal results here mean equal positions, lengths and order as well as equal messages.
std::vector<uint8_t> Bytes(const juce::MidiBuffer& buffer)
{
    return {buffer.data.begin(), buffer.data.end()};
}

}  // namespace

TEST(GemvanePluginMidi, OrderedBufferHoldsWhatJuceWouldPlace)
{
    ASSERT_TRUE(GemvanePluginMidi::AppendLayoutHolds());
    // In the case with one before the last, the event at 20 has to go in front of the first one at
    // 100, while the second one at 100 goes behind the first. That gives 20, 100 (0x90), 100
    // (0x80), 200.
    const std::vector<Case> cases = {
        {"empty", {}},
        {"in order", {{0, 0x90, 60}, {10, 0x80, 60}, {511, 0xB0, 7}}},
        {"equal positions keep their order", {{5, 0x90, 60}, {5, 0x90, 64}, {5, 0x80, 60}}},
        {"one before the last", {{100, 0x90, 60}, {20, 0x90, 62}, {100, 0x80, 60}, {200, 0x80, 62}}},
        {"two-byte and one-byte messages", {{0, 0xC0, 5}, {3, 0xF8, 0}, {3, 0xD0, 99}}},
        {"back to 0 after many", {{300, 0xB0, 1}, {400, 0xB0, 2}, {0, 0xB0, 123}, {400, 0xB0, 3}}},
    };
    for (const Case& c : cases)
    {
        GemvanePluginMidi::OrderedMidi ordered;
        juce::MidiBuffer placed;
        for (const Event& e : c.events)
        {
            // No length is passed along, so it has to follow from the status byte: for 0xF8 both
            // data bytes here are surplus, for 0xC0 and 0xD0 just the third.
            const uint8_t message[3] = {e.status, e.data1, 100};
            GemvanePluginMidi::AddMidiToBuffer(ordered, message, e.position);
            GemvanePluginMidi::AddMidiToBuffer(placed, message, e.position);
        }
        EXPECT_EQ(Bytes(ordered.Buffer()), Bytes(placed)) << c.name;

        // Handed to the host's empty buffer, and to one holding an event already.
        juce::MidiBuffer host;
        GemvanePluginMidi::AppendInOrder(host, ordered.Buffer());
        EXPECT_EQ(Bytes(host), Bytes(placed)) << c.name;
        const uint8_t early[3] = {0xB0, 120, 0};
        juce::MidiBuffer busy;
        // The event at 250 falls between the events of some cases. The one that goes back to 0 has
        // to come out as 0, 250, 300, 400, 400, so copying behind the last event would not be
        // enough.
        busy.addEvent(early, 3, 250);
        juce::MidiBuffer expected = busy;
        // A count of -1 takes the events from 0 to the end of the buffer, and the last argument
        // shifts them by nothing.
        expected.addEvents(placed, 0, -1, 0);
        GemvanePluginMidi::AppendInOrder(busy, ordered.Buffer());
        EXPECT_EQ(Bytes(busy), Bytes(expected)) << c.name;

        ordered.Clear();
        EXPECT_TRUE(ordered.Buffer().isEmpty()) << c.name;
        const uint8_t again[3] = {0x90, 1, 1};
        GemvanePluginMidi::AddMidiToBuffer(ordered, again, 0);
        EXPECT_EQ(ordered.Buffer().getNumEvents(), 1) << c.name;
    }
}

namespace {

// What goes into a block: the plug-in's all-notes-off, the document's MIDI, the host's passed on.
enum class Lane { kEnd, kDocument, kThrough };

// The bytes stay empty for kEnd, because AddAllNotesOff() takes just a position.
struct BlockEvent
{
    Lane lane;
    int position;
    std::vector<uint8_t> bytes;
};

struct BlockCase
{
    const char* name;
    std::vector<BlockEvent> in;
    // What the host gets: position and the first two bytes of each event, in order
    // (an all-notes-off as its first controller, channel 1 only).
    std::vector<Event> out;
};

// Reduces a buffer to what BlockCase::out can list. A control change of 120 or above is dropped
// unless it is controller 123 on channel 1: 0xB1 7 stays because 7 is below 120, 0xB0 123 stays,
// 0xB5 123 goes. A host's own 0xB0 123 therefore looks the same here as the plug-in's.
std::vector<Event> Placed(const juce::MidiBuffer& buffer)
{
    std::vector<Event> events;
    for (const auto m : buffer)
        // Channel 1's controller 123 stands for the 48 messages of an all-notes-off.
        if (!((m.data[0] & 0xF0) == 0xB0 && ((m.data[0] & 0x0F) != 0 || m.data[1] != 123) && m.data[1] >= 120))
            events.push_back({m.samplePosition, m.data[0], m.numBytes > 1 ? m.data[1] : uint8_t{0}});
    return events;
}

}  // namespace

TEST(GemvanePluginMidi, ABlocksEndsComeBeforeTheNotesItStartsAtTheirFrame)
{
    using B = std::vector<uint8_t>;
    // zero62 is a note-on with velocity 0, which MIDI treats as a note-off. Its status still reads
    // 0x90 in the expected output.
    const B on60 = {0x90, 60, 100}, off60 = {0x80, 60, 0}, on62 = {0x90, 62, 90}, zero62 = {0x90, 62, 0};
    const B hostCc7 = {0xB1, 7, 100}, hostOff = {0x81, 40, 0}, hostAllOff = {0xB0, 123, 0};
    const B sysex = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    const std::vector<BlockCase> cases = {
        {"a resume: the all-notes-off left before the block, then the first note at frame 0",
         {{Lane::kEnd, 0, {}}, {Lane::kDocument, 0, on60}},
         {{0, 0xB0, 123}, {0, 0x90, 60}}},
        {"a restart: the document's note added before the stop's all-notes-off still follows it",
         {{Lane::kDocument, 0, on60}, {Lane::kEnd, 0, {}}},
         {{0, 0xB0, 123}, {0, 0x90, 60}}},
        {"a stop at the block's end after the document's notes",
         {{Lane::kDocument, 10, on60}, {Lane::kDocument, 300, off60}, {Lane::kEnd, 511, {}}},
         {{10, 0x90, 60}, {300, 0x80, 60}, {511, 0xB0, 123}}},
        {"the document's own order at a frame is kept (an end and a new strike)",
         {{Lane::kDocument, 7, off60}, {Lane::kDocument, 7, on60}, {Lane::kDocument, 7, zero62}},
         {{7, 0x80, 60}, {7, 0x90, 60}, {7, 0x90, 62}}},
        {"the host's note-off and all-notes-off passed on go before the document's note at their frame",
         {{Lane::kDocument, 0, on60}, {Lane::kDocument, 5, on62}, {Lane::kThrough, 0, hostAllOff},
          {Lane::kThrough, 5, hostOff}},
         {{0, 0xB0, 123}, {0, 0x90, 60}, {5, 0x81, 40}, {5, 0x90, 62}}},
        {"the host's other MIDI follows the document's at its frame, earlier frames first",
         {{Lane::kThrough, 0, hostCc7}, {Lane::kThrough, 20, hostCc7}, {Lane::kDocument, 0, on60},
          {Lane::kDocument, 30, off60}},
         {{0, 0x90, 60}, {0, 0xB1, 7}, {20, 0xB1, 7}, {30, 0x80, 60}}},
        {"a system exclusive message passes on whole",
         {{Lane::kThrough, 3, sysex}, {Lane::kDocument, 3, on60}},
         {{3, 0x90, 60}, {3, 0xF0, 0x7E}}},
        {"nothing", {}, {}},
    };
    for (const BlockCase& c : cases)
        {
            GemvanePluginMidi::BlockMidi block;
            block.Reserve(4096);
            // Events go in as the case lists them, which need not be the order they come out in.
            // The restart case adds the note at 0 first, yet controller 123 is expected ahead of
            // it.
            for (const BlockEvent& e : c.in)
            {
                if (e.lane == Lane::kEnd)
                    block.AddAllNotesOff(e.position);
                else if (e.lane == Lane::kDocument)
                    block.Document().Add(e.bytes.data(), static_cast<int>(e.bytes.size()), e.position);
                else
                    block.AddThrough(e.bytes.data(), static_cast<int>(e.bytes.size()), e.position);
            }
            juce::MidiBuffer host;
            // If this event survived WriteTo(), an extra {0, 0x90, 1} would fail the size check
            // below, even in the case with nothing in it.
            const uint8_t stale[3] = {0x90, 1, 1};
            host.addEvent(stale, 3, 0);  // what the host gave is replaced, not kept
            block.WriteTo(host);
            const std::vector<Event> got = Placed(host);
            // Stops the test on a mismatch, since the loop below indexes c.out by the size of got.
            ASSERT_EQ(got.size(), c.out.size()) << c.name;
            for (size_t i = 0; i < got.size(); ++i)
            {
                EXPECT_EQ(got[i].position, c.out[i].position) << c.name << ", event " << i;
                EXPECT_EQ(got[i].status, c.out[i].status) << c.name << ", event " << i;
                EXPECT_EQ(got[i].data1, c.out[i].data1) << c.name << ", event " << i;
            }
            // Written once: the next block starts empty.
            juce::MidiBuffer next;
            block.WriteTo(next);
            EXPECT_TRUE(next.isEmpty()) << c.name;
        }
}
