/*
 * Derives each short message's size from its status byte and uses it to fill buffers and queues.
 * KxMidiMessageLength decides for both add functions, and a length of 0 makes them drop the
 * message.
 */
#include "editor/playback/KxMidiMessages.h"

#include "base/KxMidiEventList.h"
#include "platform/KxMidiDevices.h"

int32_t KxMidiMessageLength(uint8_t status)
{
    if (status < 0x80 || status == 0xF0 || status == 0xF7 || status == 0xFF) return 0;
    // Channel messages ignore the low four bits: 0x92 gives 3 and 0xC5 gives 2.
    if (status < 0xC0) return 3;
    if (status < 0xE0) return 2;
    if (status < 0xF0) return 3;
    switch (status)
    {
    case 0xF1: return 2;
    case 0xF2: return 3;
    case 0xF3: return 2;
    default: return 1;
    }
}

void KxMidiBufferAddShort(const uint8_t* bytes, juce::MidiBuffer& buffer)
{
    if (bytes == nullptr) return;
    const int32_t length = KxMidiMessageLength(bytes[0]);
    if (length == 0) return;
    uint8_t message[3] = {bytes[0], 0, 0};
    // The mask keeps data bytes within 0 to 127, so 0xC5 becomes 0x45 and cannot pass for a status
    // byte.
    for (int32_t i = 1; i < length; ++i) message[i] = static_cast<uint8_t>(bytes[i] & 0x7F);
    buffer.addEvent(message, length, 0);
}

void KxMidiQueueShort(const uint8_t* bytes, KxMidiEventList& queue, int64_t time)
{
    if (bytes == nullptr) return;
    const int32_t length = KxMidiMessageLength(bytes[0]);
    if (length == 0) return;
    // Bytes beyond the length are not read, so a one-byte message may come from a one-byte array.
    const uint8_t data1 = length > 1 ? bytes[1] : 0;
    const uint8_t data2 = length > 2 ? bytes[2] : 0;
    queue.AddShortEvent(time, bytes[0], data1, data2, length);
}

void KxMidiBufferAddPanic(juce::MidiBuffer& buffer)
{
    for (int channel = 0; channel < 16; ++channel)
        for (const uint8_t controller : kKxPanicControllers)
        {
            const uint8_t message[3] = {static_cast<uint8_t>(0xB0 | channel), controller, 0};
            buffer.addEvent(message, 3, -1);
        }
}

void KxMidiBufferSend(juce::MidiBuffer& buffer, IKxMidiOutput* output)
{
    if (buffer.isEmpty()) return;
    if (output != nullptr)
        for (const juce::MidiMessageMetadata event : buffer)
            output->Send(event.data, event.numBytes);
    buffer.clear();
}
