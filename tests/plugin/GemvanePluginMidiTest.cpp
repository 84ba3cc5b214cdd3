// The processor's ordered MIDI buffer gives the host the same bytes as JUCE's
// own placing of each event, whatever the order events come in.
#include "plugin/GemvanePluginMidi.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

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

std::vector<uint8_t> Bytes(const juce::MidiBuffer& buffer)
{
    return {buffer.data.begin(), buffer.data.end()};
}

}  // namespace

TEST(GemvanePluginMidi, OrderedBufferHoldsWhatJuceWouldPlace)
{
    ASSERT_TRUE(GemvanePluginMidi::AppendLayoutHolds());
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
        busy.addEvent(early, 3, 250);
        juce::MidiBuffer expected = busy;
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
