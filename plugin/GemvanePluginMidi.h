#pragma once
// MIDI into JUCE's MIDI buffers, as the processor hands it to the host.
// Audio thread: nothing allocates while the buffer has room.
#include <climits>
#include <cstdint>

#include <juce_audio_basics/juce_audio_basics.h>

namespace GemvanePluginMidi {

// Adds a message of 1 to 3 bytes (its length from the status byte) at the
// position (a negative one counts as 0); a first byte F0, F7, FF or below
// 0x80 is not added. Data bytes are masked to 7 bits.
void AddMidiToBuffer(juce::MidiBuffer& buffer, const uint8_t* bytes, int64_t position);
// For each channel 1 to 16: controllers 123, 120 and 121 with value 0 at the position.
void AddAllNotesOffToBuffer(juce::MidiBuffer& buffer, int position);
// Bytes of a message with this status byte (1 to 3), or 0 for one not added.
int32_t MessageLength(uint8_t status);

// A MIDI buffer that takes events in time order at a constant cost each:
// JUCE's addEvent walks the whole buffer to place every event, so a block of
// a couple of thousand events (a large document's first controllers) took
// milliseconds. An event earlier than the last one is placed by addEvent.
class OrderedMidi
{
public:
    // A message of any length up to 65,535 bytes, passed on as it is.
    void Add(const uint8_t* message, int length, int position);
    void Clear()
    {
        m_buffer.clear();
        m_last = INT_MIN;
    }
    const juce::MidiBuffer& Buffer() const { return m_buffer; }
    void Reserve(int bytes) { m_buffer.ensureSize(static_cast<size_t>(bytes)); }

private:
    juce::MidiBuffer m_buffer;
    int m_last = INT_MIN;
};
// As AddMidiToBuffer, into an ordered buffer.
void AddMidiToBuffer(OrderedMidi& buffer, const uint8_t* bytes, int64_t position);

// Whether a message ends what sounds: a note-off (or note-on of velocity 0),
// all notes off, all sound off or reset all controllers.
bool EndsSound(const uint8_t* bytes, int length);

// The one place that orders a block's MIDI for the host. Whatever ends what
// sounded (the plug-in's all-notes-off of a stop, a resume or a restart, and
// the host's own note-offs and all-notes-off passed through) comes first at
// its frame, then the document's MIDI in the order it made it, then the rest
// of the host's MIDI: a note struck at a frame is never ended by a message
// of the same frame. Audio thread: nothing allocates while the room reserved
// lasts.
class BlockMidi
{
public:
    void Reserve(int bytes);
    void Clear();
    // The plug-in ends what it played (channels 1 to 16 at the frame).
    void AddAllNotesOff(int position);
    // The document's MIDI, in the order it makes it.
    OrderedMidi& Document() { return m_document; }
    // The host's MIDI passed on (any length; its ends go first at their frame).
    void AddThrough(const uint8_t* bytes, int length, int position);
    // The block in order into `out`, which is emptied first; the block is left empty.
    void WriteTo(juce::MidiBuffer& out);

private:
    OrderedMidi m_ends;
    OrderedMidi m_document;
    OrderedMidi m_through;
};
// Every event of `from` (in time order) added to `to`, at a constant cost
// each when `to` is empty.
void AppendInOrder(juce::MidiBuffer& to, const juce::MidiBuffer& from);
// Whether JUCE's buffer lays events out as the appends above write them
// (checked once, allocating: call it first off the audio thread; where it
// does not, every event goes through addEvent).
bool AppendLayoutHolds();

}  // namespace GemvanePluginMidi
