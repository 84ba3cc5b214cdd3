/*
 * Sizes and masks raw MIDI bytes, stores them as events in JUCE buffers and merges a block's
 * events into one buffer for the host. BlockMidi collects events in three OrderedMidi buffers, and
 * WriteTo merges these by position and then empties them. The fast path writes JUCE's storage by
 * hand, so AppendLayoutHolds first compares such bytes with what addEvent makes, and addEvent does
 * the work where they differ.
 */
#include "plugin/GemvanePluginMidi.h"

#include <cstring>

#include <juce_audio_basics/juce_audio_basics.h>

namespace GemvanePluginMidi {

int32_t MessageLength(uint8_t status)
{
    if (status < 0x80 || status == 0xF0 || status == 0xF7 || status == 0xFF)
        return 0;
    // The high half of the status picks the length whatever the channel: 0x93 gives 9 and takes
    // the default's 3 bytes, 0xC5 gives 12 and takes 2.
    switch (status >> 4)
    {
    case 0xC:
    case 0xD:
        return 2;
    case 0xF:
        // System common and real-time messages of fixed length.
        if (status == 0xF1 || status == 0xF3)
            return 2;
        if (status == 0xF2)
            return 3;
        // F4, F5, F6 and F8 to FE end up here and count as the status byte alone.
        return 1;
    default:
        return 3;
    }
}

namespace {

// The message's bytes, data bytes masked; 0 for one not added.
int32_t MaskedMessage(const uint8_t* bytes, uint8_t* message)
{
    if (!bytes)
        return 0;
    const int32_t length = MessageLength(bytes[0]);
    // Written even when the length is 0, so callers test the returned length before they use the
    // array, which needs room for 3 bytes.
    message[0] = bytes[0];
    for (int32_t i = 1; i < length; ++i)
        message[i] = bytes[i] & 0x7F;
    return length;
}

int Frame(int64_t position)
{
    // Clamped before the cast, since a 64-bit position may not fit an int.
    return position < 0 ? 0 : (position > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(position));
}

// One event at the buffer's end as JUCE keeps it: its position, its size, its bytes.
void AppendRaw(juce::MidiBuffer& buffer, const uint8_t* message, int length, int position)
{
    // The header is a 4-byte position and a 2-byte size in the machine's byte order, so a 3-byte
    // message takes 9 bytes. Nothing is sorted here: the position must not lie before the buffer's
    // last event.
    const int32_t at = position;
    const auto size = static_cast<uint16_t>(length);
    uint8_t header[sizeof at + sizeof size];
    std::memcpy(header, &at, sizeof at);
    std::memcpy(header + sizeof at, &size, sizeof size);
    const uint8_t* bytes = header;
    buffer.data.addArray(bytes, static_cast<int>(sizeof header));
    buffer.data.addArray(message, length);
}

}  // namespace

void AddMidiToBuffer(juce::MidiBuffer& buffer, const uint8_t* bytes, int64_t position)
{
    uint8_t message[3] = {};
    const int32_t length = MaskedMessage(bytes, message);
    if (length != 0)
        buffer.addEvent(message, length, Frame(position));
}

void AddMidiToBuffer(OrderedMidi& buffer, const uint8_t* bytes, int64_t position)
{
    uint8_t message[3] = {};
    const int32_t length = MaskedMessage(bytes, message);
    if (length != 0)
        buffer.Add(message, length, Frame(position));
}

bool AppendLayoutHolds()
{
    // The static runs the comparison on the first call only. Two events of different sizes at one
    // position also show that addEvent puts a later event behind an equal one, as appending does.
    static const bool holds = [] {
        const uint8_t message[3] = {0x90, 60, 100};
        juce::MidiBuffer byJuce;
        byJuce.addEvent(message, 3, 1234);
        byJuce.addEvent(message, 2, 1234);
        juce::MidiBuffer byUs;
        AppendRaw(byUs, message, 3, 1234);
        AppendRaw(byUs, message, 2, 1234);
        return byJuce.data.size() == byUs.data.size() &&
               std::memcmp(byJuce.data.begin(), byUs.data.begin(), static_cast<size_t>(byUs.data.size())) == 0;
    }();
    return holds;
}

void OrderedMidi::Add(const uint8_t* message, int length, int position)
{
    // The size is stored in 16 bits, so a longer message would be cut to a wrong size and misplace
    // every event after it.
    if (!message || length <= 0 || length > 0xFFFF)
        return;
    // Equal positions still append. After 0 and 480, another 480 goes to the end, while 240 goes
    // through addEvent and m_last stays 480.
    if (position >= m_last && AppendLayoutHolds())
        AppendRaw(m_buffer, message, length, position);
    else
        m_buffer.addEvent(message, length, position);
    if (position > m_last)
        m_last = position;
}

void AppendInOrder(juce::MidiBuffer& to, const juce::MidiBuffer& from)
{
    // Into an empty buffer the events of an ordered one stay in order at its end.
    const bool raw = to.isEmpty() && AppendLayoutHolds();
    // The choice above is made once, because `to` is no longer empty after the first event.
    for (const auto metadata : from)
    {
        if (raw)
            AppendRaw(to, metadata.data, metadata.numBytes, metadata.samplePosition);
        else
            to.addEvent(metadata.data, metadata.numBytes, metadata.samplePosition);
    }
}

bool EndsSound(const uint8_t* bytes, int length)
{
    // Every kind tested below has two data bytes, and the note-on test reads bytes[2].
    if (!bytes || length < 3)
        return false;
    const int kind = bytes[0] & 0xF0;
    if (kind == 0x80 || (kind == 0x90 && bytes[2] == 0))
        return true;
    return kind == 0xB0 && (bytes[1] == 120 || bytes[1] == 121 || bytes[1] == 123);
}

void BlockMidi::Reserve(int bytes)
{
    m_ends.Reserve(bytes);
    m_document.Reserve(bytes);
    m_through.Reserve(bytes);
}

void BlockMidi::Clear()
{
    m_ends.Clear();
    m_document.Clear();
    m_through.Clear();
}

void BlockMidi::AddAllNotesOff(int position)
{
    static constexpr uint8_t kControllers[3] = {123, 120, 121};
    // Gives 48 messages, all three controllers of one channel before the next channel.
    for (int channel = 0; channel < 16; ++channel)
        for (uint8_t controller : kControllers)
        {
            const uint8_t message[3] = {static_cast<uint8_t>(0xB0 | channel), controller, 0};
            m_ends.Add(message, 3, position < 0 ? 0 : position);
        }
}

void BlockMidi::AddThrough(const uint8_t* bytes, int length, int position)
{
    if (EndsSound(bytes, length))
        m_ends.Add(bytes, length, position);
    else
        m_through.Add(bytes, length, position);
}

void BlockMidi::WriteTo(juce::MidiBuffer& out)
{
    out.clear();
    const bool raw = AppendLayoutHolds();
    // Three buffers, each in time order, merged: at one frame the lanes go in this order.
    const juce::MidiBuffer* lanes[3] = {&m_ends.Buffer(), &m_document.Buffer(), &m_through.Buffer()};
    juce::MidiBufferIterator at[3] = {lanes[0]->begin(), lanes[1]->begin(), lanes[2]->begin()};
    for (;;)
    {
        // The strict comparison keeps the earlier lane on a tie. With ends at 480, document at 480
        // and through at 100, the order out is through, ends, document.
        int pick = -1;
        for (int lane = 0; lane < 3; ++lane)
            if (at[lane] != lanes[lane]->end() &&
                (pick < 0 || (*at[lane]).samplePosition < (*at[pick]).samplePosition))
                pick = lane;
        if (pick < 0)
            break;
        const juce::MidiMessageMetadata event = *at[pick];
        if (raw)
            AppendRaw(out, event.data, event.numBytes, event.samplePosition);
        else
            out.addEvent(event.data, event.numBytes, event.samplePosition);
        ++at[pick];
    }
    // Emptied only after the merge, as the lanes' iterators and each event's data point into their
    // storage.
    Clear();
}

void AddAllNotesOffToBuffer(juce::MidiBuffer& buffer, int position)
{
    static constexpr uint8_t kControllers[3] = {123, 120, 121};
    for (int channel = 0; channel < 16; ++channel)
        for (uint8_t controller : kControllers)
        {
            const uint8_t message[3] = {static_cast<uint8_t>(0xB0 | channel), controller, 0};
            buffer.addEvent(message, 3, position);
        }
}

}  // namespace GemvanePluginMidi
