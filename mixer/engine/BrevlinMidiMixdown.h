#pragma once
// The events of a MIDI mixdown: gathered on the audio thread into storage
// reserved when the mixdown starts (no allocation while it runs; when the
// storage is full further events are dropped and counted), then written to a
// MIDI file on the message thread. Times are ticks at 960 per beat; track t
// is the mixer's track t.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

class MidiFileWriter;

class BrevlinMidiMixdown
{
public:
    static constexpr int32_t kTicksPerBeat = 960;

    struct Event
    {
        int64_t ticks;
        int32_t track;
        int32_t length;
        uint8_t bytes[4];
    };

    // Empties the storage and makes room for that many events (bounded by
    // the limits header). False, with no room, when memory runs out.
    bool Reserve(int64_t events);
    // Audio thread: keeps one message of 1..4 bytes; false (counted as
    // dropped) when the storage is full or the message is not one.
    bool Add(int32_t track, int64_t ticks, const uint8_t* bytes, int32_t length);
    int32_t GetCount() const { return m_count; }
    int32_t GetCapacity() const { return static_cast<int32_t>(m_events.size()); }
    int64_t GetDropped() const { return m_dropped.load(std::memory_order_relaxed); }
    const Event& Get(int32_t index) const { return m_events[static_cast<size_t>(index)]; }
    // Every kept event to the writer on its track (already begun), ending
    // every track at endTicks (-1: at its last event). Nothing that starts at
    // or after the end is written, and every note still sounding there is
    // closed there. Channels: each part (a track's source channel) that
    // plays notes gets a channel of its own with its first note, and a
    // channel carries one program: a part whose program changes after its
    // channel sounded moves to a fresh channel with its next note.
    // Drums (source channel 10) stay on channel 10. Beyond the limits
    // header's melodic channels a part shares the channel already playing
    // its program, else the last melodic channel, whose program then changes
    // where that part plays.
    void WriteTo(MidiFileWriter& writer, int64_t endTicks = -1) const;

private:
    std::vector<Event> m_events;
    int32_t m_count = 0;
    std::atomic<int64_t> m_dropped{0};
};
