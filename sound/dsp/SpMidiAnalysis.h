#pragma once
// SP-MIDI polyphony analysis for the SP-MIDI settings dialog: how many notes
// sound at once per channel, which programs and drum notes are used, and the
// maximum-instantaneous-polyphony (MIP) system-exclusive message. Runs on the
// calling user-interface or worker thread.
//
// Works over any singly linked event record shaped like the sound modules'
// VosMomEvent: `next`, `length` and, for lengths up to 4, `data` holding the
// message packed little-endian (status in the low byte). Data bytes are
// masked to 7 bits before they index a table.
#include <cstdint>
#include <cstring>

enum : int32_t
{
    SPMIDI_CHANNELS = 16,
    SPMIDI_USAGE_ENTRIES = 16 * 128,  // channel x 128 + number
    SPMIDI_MAX_POLYPHONY = 246,       // larger counts are written as 246
    SPMIDI_MIP_MAX_BYTES = 7 + 2 * 16
};

namespace spmidi_detail {

// Notes on and the running counts of one pass over an event list.
struct NoteCounter
{
    uint8_t on[SPMIDI_USAGE_ENTRIES];
    int32_t channelCount[SPMIDI_CHANNELS];
    int32_t total;

    NoteCounter() { std::memset(this, 0, sizeof *this); }

    // +1 for a note on, -1 for a note off of a sounding note, 0 otherwise.
    int32_t Apply(uint32_t message, int32_t* channelOut, int32_t* noteOut)
    {
        const uint32_t status = message & 0xFF;
        const int32_t channel = static_cast<int32_t>(status & 0x0F);
        const int32_t note = static_cast<int32_t>((message >> 8) & 0x7F);
        const int32_t velocity = static_cast<int32_t>((message >> 16) & 0x7F);
        const uint32_t type = status & 0xF0;
        *channelOut = channel;
        *noteOut = note;
        uint8_t& slot = on[channel * 128 + note];
        if (type == 0x90 && velocity > 0) {
            if (slot) {  // a re-strike of a sounding note counts once
                --channelCount[channel];
                --total;
            }
            slot = 1;
            ++channelCount[channel];
            ++total;
            return 1;
        }
        if (type == 0x80 || type == 0x90) {
            if (slot) {
                slot = 0;
                --channelCount[channel];
                --total;
                return -1;
            }
        }
        return 0;
    }
};

} // namespace spmidi_detail

// Raises perChannelMax[16] and usage[2048] (never clears them) and answers the
// largest number of notes sounding at once over all channels.
template <class Event>
int32_t SpMidiCountPolyphony(const Event* events, int32_t* perChannelMax, int32_t* usage)
{
    spmidi_detail::NoteCounter counter;
    int32_t overall = 0;
    for (const Event* e = events; e; e = e->next) {
        if (e->length > 4)
            continue;
        const uint32_t message = static_cast<uint32_t>(e->data);
        int32_t channel = 0;
        int32_t number = 0;
        if (counter.Apply(message, &channel, &number) > 0) {
            if (perChannelMax && counter.channelCount[channel] > perChannelMax[channel])
                perChannelMax[channel] = counter.channelCount[channel];
            if (counter.total > overall)
                overall = counter.total;
            if (channel == 9 && usage)
                usage[9 * 128 + number] = 1;
        } else if ((message & 0xF0) == 0xC0 && channel != 9 && usage) {
            usage[channel * 128 + number] = 1;
        }
    }
    return overall;
}

// Writes F0, length, 7F 7F 0B 01, then for each of count channels in priority
// order the channel and the polyphony of all channels up to it (cumulative),
// then F7, into output (SPMIDI_MIP_MAX_BYTES suffice). count is clamped to
// 0..16 and channels to 0..15. Answers the bytes written.
template <class Event>
int32_t SpMidiBuildMipMessage(const Event* events, uint8_t* output, const int32_t* order, int32_t count,
                              int32_t* outPolyphony)
{
    if (!output)
        return 0;
    if (count < 0 || !order)
        count = 0;
    if (count > SPMIDI_CHANNELS)
        count = SPMIDI_CHANNELS;
    int32_t n = 0;
    output[n++] = 0xF0;
    output[n++] = static_cast<uint8_t>(5 + 2 * count);
    output[n++] = 0x7F;
    output[n++] = 0x7F;
    output[n++] = 0x0B;
    output[n++] = 0x01;
    bool counted[SPMIDI_CHANNELS] = {};
    for (int32_t i = 0; i < count; ++i) {
        const int32_t channel = order[i] & 0x0F;
        counted[channel] = true;
        spmidi_detail::NoteCounter counter;
        int32_t largest = 0;
        for (const Event* e = events; e; e = e->next) {
            if (e->length > 4)
                continue;
            const uint32_t message = static_cast<uint32_t>(e->data);
            if (!counted[message & 0x0F])
                continue;
            int32_t c = 0;
            int32_t note = 0;
            counter.Apply(message, &c, &note);
            if (counter.total > largest)
                largest = counter.total;
        }
        if (largest > SPMIDI_MAX_POLYPHONY)
            largest = SPMIDI_MAX_POLYPHONY;
        if (outPolyphony)
            outPolyphony[i] = largest;
        output[n++] = static_cast<uint8_t>(channel);
        output[n++] = static_cast<uint8_t>(largest);
    }
    output[n++] = 0xF7;
    return n;
}
