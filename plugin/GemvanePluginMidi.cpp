#include "plugin/GemvanePluginMidi.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace GemvanePluginMidi {

int32_t MessageLength(uint8_t status)
{
    if (status < 0x80 || status == 0xF0 || status == 0xF7 || status == 0xFF)
        return 0;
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
        return 1;
    default:
        return 3;
    }
}

void AddMidiToBuffer(juce::MidiBuffer& buffer, const uint8_t* bytes, int64_t position)
{
    if (!bytes)
        return;
    const int32_t length = MessageLength(bytes[0]);
    if (length == 0)
        return;
    uint8_t message[3] = {bytes[0], 0, 0};
    for (int32_t i = 1; i < length; ++i)
        message[i] = bytes[i] & 0x7F;
    const int at = position < 0 ? 0 : (position > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(position));
    buffer.addEvent(message, length, at);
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
