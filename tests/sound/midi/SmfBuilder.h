/*
 * Builds MIDI file images in memory and turns what a reader queued back into plain data. Tests
 * chain SmfTrack calls, which append to one byte vector, and MakeSmf puts the header and chunk
 * headers around the finished tracks. Nothing is checked or completed, not even a missing end of
 * track, so damaged files can be built the same way. DrainQueue copies the events out before it
 * frees them.
 */
#pragma once
// Builds Standard MIDI Files byte by byte for the reader's tests.
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "sound/modules/VosMomR.h"

struct SmfTrack
{
    std::vector<uint8_t> bytes;

    // Writes a variable-length number. The 7-bit groups are collected lowest first and written in
    // reverse, with the top bit set on all but the last: 200 becomes 0x81 0x48. Zero still writes
    // one byte, and five groups are enough for 32 bits.
    SmfTrack& Delta(uint32_t ticks)
    {
        uint8_t groups[5];
        int n = 0;
        do
        {
            groups[n++] = ticks & 0x7F;
            ticks >>= 7;
        } while (ticks);
        while (n-- > 0)
            bytes.push_back(static_cast<uint8_t>(groups[n] | (n ? 0x80 : 0)));
        return *this;
    }
    SmfTrack& Raw(std::initializer_list<uint8_t> data)
    {
        bytes.insert(bytes.end(), data);
        return *this;
    }
    SmfTrack& Event(uint32_t delta, std::initializer_list<uint8_t> data) { return Delta(delta).Raw(data); }
    // Only the low 24 bits of micros fit in the event: 500000 is written as 07 A1 20.
    SmfTrack& Tempo(uint32_t delta, uint32_t micros)
    {
        return Event(delta, {0xFF, 0x51, 0x03, static_cast<uint8_t>(micros >> 16), static_cast<uint8_t>(micros >> 8),
                             static_cast<uint8_t>(micros)});
    }
    SmfTrack& End(uint32_t delta = 0) { return Event(delta, {0xFF, 0x2F, 0x00}); }
};

// Numbers are big-endian. The header takes 14 bytes, which puts the track count at offset 10, the
// division at 12 and the first chunk's length at 18; the damage tests patch these offsets.
inline std::vector<uint8_t> MakeSmf(int format, int division, const std::vector<SmfTrack>& tracks)
{
    std::vector<uint8_t> out = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, static_cast<uint8_t>(format),
                                static_cast<uint8_t>(tracks.size() >> 8), static_cast<uint8_t>(tracks.size()),
                                static_cast<uint8_t>(division >> 8), static_cast<uint8_t>(division)};
    for (const SmfTrack& track : tracks)
    {
        const uint32_t n = static_cast<uint32_t>(track.bytes.size());
        out.insert(out.end(), {'M', 'T', 'r', 'k', static_cast<uint8_t>(n >> 24), static_cast<uint8_t>(n >> 16),
                               static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)});
        out.insert(out.end(), track.bytes.begin(), track.bytes.end());
    }
    return out;
}

struct SentEvent
{
    int32_t time;
    std::vector<uint8_t> bytes;  // short messages: their packed bytes by status length
};

// Everything queued in a module, in queue order; the queue is left empty.
inline std::vector<SentEvent> DrainQueue(VosMom* module)
{
    std::vector<SentEvent> out;
    VosMomEvent* events = module->TakeDueEvents(-1, 0, 0);
    for (VosMomEvent* e = events; e; e = e->next)
    {
        // Events above four bytes count in full. Shorter ones are cut to the length their status
        // byte implies, or to their own length if that is smaller.
        const int32_t length = e->length > 4 ? e->length : VosMomMessageLength(e->data);
        const int32_t used = e->length > 4 ? length : (e->length < length ? e->length : length);
        out.push_back({e->time, std::vector<uint8_t>(e->Bytes(), e->Bytes() + used)});
    }
    module->FreeEventList(events);
    return out;
}
