#pragma once
// MIDI into JUCE's MIDI buffers, as the processor hands it to the host.
// Audio thread: nothing allocates while the buffer has room.
#include <cstdint>

namespace juce {
class MidiBuffer;
}

namespace GemvanePluginMidi {

// Adds a message of 1 to 3 bytes (its length from the status byte) at the
// position (a negative one counts as 0); a first byte F0, F7, FF or below
// 0x80 is not added. Data bytes are masked to 7 bits.
void AddMidiToBuffer(juce::MidiBuffer& buffer, const uint8_t* bytes, int64_t position);
// For each channel 1 to 16: controllers 123, 120 and 121 with value 0 at the position.
void AddAllNotesOffToBuffer(juce::MidiBuffer& buffer, int position);
// Bytes of a message with this status byte (1 to 3), or 0 for one not added.
int32_t MessageLength(uint8_t status);

}  // namespace GemvanePluginMidi
