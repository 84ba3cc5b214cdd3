/*
 * Collects short MIDI messages in a preallocated array during a mixdown and afterwards replays
 * them into a file writer with the output channels worked out anew. Reserve has to come first,
 * since it sizes the array and zeroes the counters; Add then fills the slots in call order.
 * WriteTo walks the kept events through a MixdownChannels object that lives for that one call: it
 * remembers controls per part, hands out a channel with the first note and counts the sounding
 * notes. CloseAll turns the remaining counts into note-offs before the tracks are ended.
 */
#include "mixer/engine/BrevlinMidiMixdown.h"

#include <map>
#include <new>

#include "base/KxMidiEventList.h"
#include "composer/runtime/MidiFileWriter.h"
#include "mixer/app/BrevlinLimits.h"

bool BrevlinMidiMixdown::Reserve(int64_t events)
{
    m_count = 0;
    m_dropped = 0;
    if (events < 0) events = 0;
    if (events > kBrevlinMaxMidiMixdownEvents) events = kBrevlinMaxMidiMixdownEvents;
    try
    {
        // The vector's size is the capacity and m_count the fill level, so the slots exist up
        // front and Add needs no allocation. The swap also frees the storage of an earlier
        // mixdown.
        std::vector<Event>(static_cast<size_t>(events)).swap(m_events);
    }
    catch (const std::bad_alloc&)
    {
        // With an empty vector Add finds no room and counts each event as dropped.
        std::vector<Event>().swap(m_events);
        return false;
    }
    return true;
}

bool BrevlinMidiMixdown::Add(int32_t track, int64_t ticks, const uint8_t* bytes, int32_t length)
{
    if (!bytes || length < 1 || length > 4 || m_count >= static_cast<int32_t>(m_events.size()))
    {
        m_dropped.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    Event& e = m_events[static_cast<size_t>(m_count++)];
    e.ticks = ticks < 0 ? 0 : ticks;
    e.track = track;
    e.length = length;
    // Unused bytes are zeroed because Write reads bytes 1 and 2 whatever the length.
    for (int32_t i = 0; i < 4; ++i) e.bytes[i] = i < length ? bytes[i] : 0;
    return true;
}

namespace
{
constexpr int32_t kDrumChannel = 9;

// The state of one part (a mixer track's source channel) while the file is written.
struct MixdownPart
{
    int32_t channel = -1;  // its output channel, -1 until it needs one
    int32_t program = -1;  // the program it asked for last
    int16_t controller[128];
    int32_t bend = -1;     // the last pitch bend (14 bits), -1 none
    // The output channel on which each note last started, so that its note-off and key pressure
    // still find it after the part has moved to another channel.
    int8_t noteChannel[128];
    MixdownPart()
    {
        for (int16_t& c : controller) c = -1;
        for (int8_t& n : noteChannel) n = -1;
    }
};

class MixdownChannels
{
public:
    MixdownChannels(MidiFileWriter& writer, int64_t end) : m_writer(writer), m_end(end)
    {
        for (int32_t c = 0; c < 16; ++c) m_written[c] = m_pending[c] = -1;
    }

    void Write(const BrevlinMidiMixdown::Event& e)
    {
        const uint8_t status = e.bytes[0];
        // Data bytes below 0x80 and system messages from 0xF0 up carry no channel, so they are
        // left out.
        if (status < 0x80 || status >= 0xF0) return;
        const uint8_t kind = status & 0xF0;
        const uint8_t data1 = e.bytes[1] & 0x7F;
        const uint8_t data2 = e.bytes[2] & 0x7F;
        // A note-on with velocity 0 is a note-off in MIDI and is written as 0x80.
        const bool noteOn = kind == 0x90 && data2 > 0 && e.length >= 3;
        const bool noteOff = (kind == 0x80 || (kind == 0x90 && data2 == 0)) && e.length >= 3;
        // Nothing starts at or after the end; what sounds there is closed there.
        if (m_end >= 0 && (e.ticks > m_end || (noteOn && e.ticks >= m_end))) return;
        MixdownPart& part = m_parts[PartKey(e.track, status & 0x0F)];
        const bool drums = (status & 0x0F) == kDrumChannel;
        if (noteOff)
        {
            const int32_t channel = part.noteChannel[data1] >= 0 ? part.noteChannel[data1] : part.channel;
            // A count rather than a flag: a key struck twice needs two note-offs.
            int32_t& count = m_sounding[NoteKey(e.track, channel, data1)];
            if (channel < 0 || count <= 0) return;  // no note of ours to close
            --count;
            Put(e.ticks, e.track, 0x80, channel, data1, data2, 3);
            return;
        }
        if (kind == 0xC0)
        {
            // A channel that sounded another program is left to it: the
            // part's next note takes a fresh one.
            if (!drums && part.channel >= 0 && m_sounded[part.channel] && m_written[part.channel] != data1)
                part.channel = -1;
            // Kept with the part so that Assign can set it on a later channel. A part that sounded
            // program 5 on channel 0 and asks for 12 gives up channel 0; its next note takes, say,
            // channel 1 and writes program 12 there first.
            part.program = data1;
            if (part.channel >= 0) m_pending[part.channel] = data1;
            return;
        }
        // Stored even when it is also written now, since Assign repeats the values if the part
        // moves.
        if (kind == 0xB0) part.controller[data1] = data2;
        // The low seven bits come first: data bytes 0 and 64 give 8192, the centre.
        if (kind == 0xE0) part.bend = data1 | (data2 << 7);
        // A part takes a channel with its first note (its controls follow it
        // there): parts that only set controls take none.
        if (part.channel < 0)
        {
            if (!noteOn) return;
            Assign(part, e.track, drums, e.ticks);
        }
        const int32_t channel = part.channel;
        if (noteOn)
        {
            if (m_pending[channel] >= 0 && m_pending[channel] != m_written[channel])
            {
                Put(e.ticks, e.track, 0xC0, channel, static_cast<uint8_t>(m_pending[channel]), 0, 2);
                m_written[channel] = m_pending[channel];
            }
            m_sounded[channel] = true;
            part.noteChannel[data1] = static_cast<int8_t>(channel);
            ++m_sounding[NoteKey(e.track, channel, data1)];
        }
        const int32_t target = kind == 0xA0 && part.noteChannel[data1] >= 0 ? part.noteChannel[data1] : channel;
        Put(e.ticks, e.track, kind, target, data1, data2, e.length);
    }

    // Closes every note still sounding, at the end (or where each track stopped).
    void CloseAll(int64_t lastTicks)
    {
        const int64_t at = m_end >= 0 ? m_end : lastTicks;
        for (const auto& entry : m_sounding)
            for (int32_t n = 0; n < entry.second; ++n)
                Put(at, static_cast<int32_t>(entry.first >> 16), 0x80, static_cast<int32_t>((entry.first >> 8) & 0x0F),
                    static_cast<uint8_t>(entry.first & 0x7F), 0, 3);
    }

private:
    static int64_t PartKey(int32_t track, int32_t channel) { return (int64_t(track) << 4) | channel; }
    static int64_t NoteKey(int32_t track, int32_t channel, int32_t note)
    {
        // Track 2, channel 3, note 60 give 131072 + 768 + 60 = 131900, which CloseAll shifts and
        // masks apart again.
        return (int64_t(track) << 16) | (int64_t(channel & 0x0F) << 8) | note;
    }

    void Assign(MixdownPart& part, int32_t track, bool drums, int64_t ticks)
    {
        int32_t channel = -1;
        if (drums)
            channel = kDrumChannel;
        else if (m_nextMelodic < kBrevlinMidiMixdownMelodicChannels)
        {
            // Counts 0 to 8 are used as they are, then the drum channel is jumped: a count of 9
            // gives channel 10.
            channel = m_nextMelodic++;
            if (channel >= kDrumChannel) ++channel;
        }
        else
        {
            for (int32_t c = 0; c < 16 && channel < 0; ++c)
                if (c != kDrumChannel && part.program >= 0 && m_written[c] == part.program) channel = c;
            if (channel < 0) channel = 15;
        }
        part.channel = channel;
        // Write emits this program change after Assign returns, so a bank select (controllers 0
        // and 32) sent below goes out ahead of it, as MIDI expects.
        if (part.program >= 0) m_pending[channel] = part.program;
        // The part's controls as it set them, on its new channel.
        for (int32_t c = 0; c < 128; ++c)
            if (part.controller[c] >= 0)
                Put(ticks, track, 0xB0, channel, static_cast<uint8_t>(c), static_cast<uint8_t>(part.controller[c]), 3);
        // A bend of 0 is a real value, fully down, so -1 has to mark none.
        if (part.bend >= 0)
            Put(ticks, track, 0xE0, channel, static_cast<uint8_t>(part.bend & 0x7F),
                static_cast<uint8_t>(part.bend >> 7), 3);
    }

    void Put(int64_t ticks, int32_t track, uint8_t kind, int32_t channel, uint8_t data1, uint8_t data2, int32_t length)
    {
        const kx_midi_event event(ticks, static_cast<uint8_t>(kind | (channel & 0x0F)), data1, data2, length);
        m_writer.AddEvent(&event, track);
    }

    MidiFileWriter& m_writer;
    int64_t m_end;
    std::map<int64_t, MixdownPart> m_parts;
    std::map<int64_t, int32_t> m_sounding;  // (track, channel, note) -> notes on
    int32_t m_written[16];                  // the program each channel plays
    int32_t m_pending[16];                  // the program its next note needs
    bool m_sounded[16] = {};
    int32_t m_nextMelodic = 0;
};
}  // namespace

void BrevlinMidiMixdown::WriteTo(MidiFileWriter& writer, int64_t endTicks) const
{
    MixdownChannels channels(writer, endTicks);
    int64_t last = 0;
    for (int32_t i = 0; i < m_count; ++i)
    {
        const Event& e = m_events[static_cast<size_t>(i)];
        channels.Write(e);
        if (e.ticks > last) last = e.ticks;
    }
    channels.CloseAll(last);
    if (endTicks >= 0) writer.EndTracksAt(endTicks);
}
