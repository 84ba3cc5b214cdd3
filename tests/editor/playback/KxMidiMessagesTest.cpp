// The MIDI message functions: lengths by status, the panic's order, what a
// buffer sends (masked, in order) and what a queue takes.
#include <gtest/gtest.h>

#include "base/KxMidiEventList.h"
#include "editor/playback/KxMidiMessages.h"
#include "tests/editor/playback/FakeMidiDevices.h"

namespace
{
// A length of 0 means "not a message that can be sent by itself". It is the result for data bytes
// below 0x80 and also for 0xF0, 0xF7 and 0xFF. The table takes values on both sides of the
// borders, such as 0xBF's neighbour group at 3 and 0xC0 at 2.
TEST(KxMidiMessageLength, ByStatusByte)
{
    const struct
    {
        uint8_t status;
        int32_t length;
    } cases[] = {{0x00, 0}, {0x7F, 0}, {0x80, 3}, {0x90, 3}, {0xAF, 3}, {0xB3, 3}, {0xC0, 2}, {0xD0, 2},
                 {0xDF, 2}, {0xE0, 3}, {0xEF, 3}, {0xF0, 0}, {0xF1, 2}, {0xF2, 3}, {0xF3, 2}, {0xF4, 1},
                 {0xF6, 1}, {0xF7, 0}, {0xF8, 1}, {0xFA, 1}, {0xFC, 1}, {0xFE, 1}, {0xFF, 0}};
    // The cast to int matters for the failure text: a uint8_t would be streamed as a character,
    // not as a hex number.
    for (const auto& c : cases) EXPECT_EQ(c.length, KxMidiMessageLength(c.status)) << std::hex << int(c.status);
}

// What an output received from a buffer, through the device seam.
std::vector<FakeMidiDevices::Message> SendThrough(juce::MidiBuffer& buffer)
{
    // The fake stands before the output is asked for, since "Out" is a name only it provides.
    FakeMidiDevices devices({"Out"}, {});
    auto output = KxGetMidiDevices()->OpenOutput("Out");
    KxMidiBufferSend(buffer, output.get());
    // Returned by value, so the messages outlive the local fake.
    return devices.Sent();
}

// The note is added first and still goes out last. The 49 messages are 16 channels times 3
// controllers, plus the note.
TEST(KxMidiBuffer, PanicGoesBeforeEverythingChannelByChannel)
{
    juce::MidiBuffer buffer;
    const uint8_t note[3] = {0x90, 60, 100};
    KxMidiBufferAddShort(note, buffer);
    KxMidiBufferAddPanic(buffer);
    const auto sent = SendThrough(buffer);
    ASSERT_EQ(49u, sent.size());
    // Channel n fills the slots from n * 3 to n * 3 + 2, so channel 2 is sent[6] to sent[8] with
    // status 0xB2.
    for (int channel = 0; channel < 16; ++channel)
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ((FakeMidiDevices::Message{uint8_t(0xB0 | channel), kKxPanicControllers[i], 0}), sent[channel * 3 + i]);
    EXPECT_EQ((FakeMidiDevices::Message{0x90, 60, 100}), sent[48]) << "the document's note comes after the panic";
    EXPECT_EQ(123, kKxPanicControllers[0]);
    EXPECT_EQ(120, kKxPanicControllers[1]);
    EXPECT_EQ(121, kKxPanicControllers[2]);
    EXPECT_TRUE(buffer.isEmpty()) << "sending clears the buffer";
}

TEST(KxMidiBuffer, SendsInOrderWithDataHeldToSevenBitsAndSkipsLengthZero)
{
    juce::MidiBuffer buffer;
    // Seven messages go in and four come out: 0x45, 0xF0 and 0xFF have length 0. Data bytes lose
    // their top bit, so 0xBC becomes 0x3C and 0x85 becomes 0x05, while the status byte keeps its
    // own.
    const uint8_t messages[][3] = {{0x91, 0xBC, 0xFF}, {0xC2, 0x85, 0x00}, {0x45, 0x10, 0x10}, {0xF0, 1, 2}, {0xF8, 0, 0},
                                   {0xFF, 0, 0}, {0xE0, 0x00, 0x40}};
    for (const auto& m : messages) KxMidiBufferAddShort(m, buffer);
    const auto sent = SendThrough(buffer);
    const std::vector<FakeMidiDevices::Message> expected = {{0x91, 0x3C, 0x7F}, {0xC2, 0x05}, {0xF8}, {0xE0, 0x00, 0x40}};
    EXPECT_EQ(expected, sent);
}

TEST(KxMidiBuffer, WithoutAnOutputTheBufferIsOnlyCleared)
{
    juce::MidiBuffer buffer;
    KxMidiBufferAddPanic(buffer);
    // A null output is a valid argument. The buffer must still be emptied, or the old panic would
    // go out with the next send.
    KxMidiBufferSend(buffer, nullptr);
    EXPECT_TRUE(buffer.isEmpty());
}

TEST(KxMidiQueueShort, QueuesByLengthAndNothingForLengthZero)
{
    KxMidiEventList queue;
    // The bytes after a message's length are filler, here 0x55 and 0x66, and must not count
    // towards the queued length.
    const uint8_t clock[3] = {0xF8, 0x55, 0x66};
    const uint8_t program[3] = {0xC3, 0x09, 0x66};
    const uint8_t sysex[3] = {0xF0, 0x01, 0x02};
    const uint8_t data[3] = {0x40, 0x01, 0x02};
    KxMidiQueueShort(clock, queue, 12);
    KxMidiQueueShort(program, queue, 13);
    KxMidiQueueShort(sysex, queue, 14);
    KxMidiQueueShort(data, queue, 15);
    // With -1 the queue hands over both events, whatever their times of 12 and 13. The chain then
    // belongs to the caller, who deletes it below.
    kx_midi_event* chain = queue.TakeEventsUntil(-1);
    ASSERT_NE(nullptr, chain);
    EXPECT_EQ(12, chain->time);
    EXPECT_EQ(1, chain->length);
    EXPECT_EQ(0xF8, chain->message[0]);
    ASSERT_NE(nullptr, chain->next);
    EXPECT_EQ(2, chain->next->length);
    EXPECT_EQ(0x09, chain->next->message[1]);
    // The chain ends after two events, which shows that the 0xF0 and 0x40 messages left no empty
    // entries behind.
    EXPECT_EQ(nullptr, chain->next->next);
    KxMidiEventList::DeleteChain(chain);
}
}  // namespace
