/*
 * Reads a tracker module and plays its patterns out as timed, packed MIDI-style messages. Parse
 * checks the file image, fills in the order table and sample records and keeps pointers into the
 * caller's bytes, which must therefore outlive the module. Sequence walks orders, rows and
 * channels and turns the cells into note, controller, program and bend messages, timed in
 * milliseconds. Channels of a row are sent one after another, so times can step back between
 * channels. A nonzero sink result or too many events ends the walk and is returned.
 */
#include "synth/tracker/ModModule.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "sound/modules/VosMomLimits.h"

namespace {

// Falling periods, one per semitone over five octaves. Entry 0 is note 36, so 428 at entry 24 is
// note 60.
constexpr int16_t kPeriods[60] = {
    1712, 1616, 1524, 1440, 1356, 1280, 1208, 1140, 1076, 1016, 960, 907, 856, 808, 762, 720, 678, 640, 604, 570,
    538,  508,  480,  453,  428,  404,  381,  360,  339,  320,  302, 285, 269, 254, 240, 226, 214, 202, 190, 180,
    170,  160,  151,  143,  135,  127,  120,  113,  107,  101,  95,  90,  85,  80,  75,  71,  67,  63,  60,  56};

struct Tag
{
    char text[5];
    int32_t channels;
};

constexpr Tag kTags[] = {
    {"M.K.", 4}, {"FLT4", 4}, {"M!K!", 4}, {"OCTA", 8}, {"FLT8", 8}, {"CD81", 8}, {"TDZ1", 1}, {"TDZ2", 2},
    {"TDZ3", 3}, {"2CHN", 2}, {"3CHN", 3}, {"4CHN", 4}, {"5CHN", 5}, {"6CHN", 6}, {"7CHN", 7}, {"8CHN", 8},
    {"9CHN", 9}, {"10CH", 10}, {"11CH", 11}, {"12CH", 12}, {"13CH", 13}, {"14CH", 14}, {"15CH", 15}, {"16CH", 16},
};

constexpr int32_t kTickMs = 20;
// Six ticks, the row length until a speed effect changes it.
constexpr int32_t kFirstRowMs = 120;

int32_t Be16(const uint8_t* p)
{
    return (p[0] << 8) | p[1];
}

struct Cell
{
    int32_t sample, period, effect, parameter;
};

struct Channel
{
    int32_t note, sample, volume, slide, bend, step, vibrato;
};

// Sends through the sink and counts against the event limit.
class Sender
{
public:
    Sender(ModModule::Sink sink, void* context) : m_sink(sink), m_context(context) {}
    int32_t Send(int32_t type, int32_t channel, int32_t d1, int32_t d2, int32_t time)
    {
        // Counted before sending, so the message that passes the limit never reaches the sink.
        if (++m_count > kVosMidiMaxEvents)
            return -999;
        return m_sink(m_context, VosMomModPack(type, channel % 16, d1, d2, channel / 16), time);
    }

private:
    ModModule::Sink m_sink;
    void* m_context;
    int64_t m_count = 0;
};

}  // namespace

// Picks the nearest table entry, so detuned periods still find a note: 430 gives 60. A tie keeps
// the lower note, as 1664 does between 1712 and 1616, and periods beyond the table land on its end
// notes.
int32_t VosMomModPeriodToNote(int32_t period)
{
    int32_t best = 0;
    int32_t bestDistance = std::abs(period - kPeriods[0]);
    for (int32_t i = 1; i < 60; ++i)
    {
        const int32_t d = std::abs(period - kPeriods[i]);
        if (d < bestDistance)
        {
            best = i;
            bestDistance = d;
        }
    }
    return best + 36;
}

uint32_t VosMomModPack(int32_t type, int32_t channel, int32_t data1, int32_t data2, int32_t fourth)
{
    // Out-of-range values are held at the limits so that they cannot spill into neighbouring
    // fields. Type 9, channel 2, note 60 and velocity 127 pack to 0x7F3C92.
    auto hold = [](int32_t v, int32_t top) { return static_cast<uint32_t>(v < 0 ? 0 : (v > top ? top : v)); };
    return ((hold(type, 15) << 4) | hold(channel, 15)) | hold(data1, 127) << 8 | hold(data2, 127) << 16 |
           hold(fourth, 255) << 24;
}

// Writes 10 bytes including the terminator. Index 14 gives sample_be; an index outside 0 to 99 is
// treated as 0.
void VosMomModSampleName(int32_t index, char* out)
{
    if (index < 0 || index > 99)
        index = 0;
    std::memcpy(out, "sample_", 7);
    out[7] = static_cast<char>('a' + index / 10);
    out[8] = static_cast<char>('a' + index % 10);
    out[9] = 0;
}

int32_t ModModule::Parse(const uint8_t* data, int32_t size)
{
    *this = ModModule();
    // The reads below use fixed offsets, the tag reaching byte 1083, and rely on this size check.
    if (!data || size <= kHeaderBytes || size > kVosMidiMaxFileBytes)
        return -999;
    std::memcpy(m_title, data, 20);
    m_title[20] = 0;
    for (const Tag& tag : kTags)
        if (std::memcmp(data + 1080, tag.text, 4) == 0)
            m_channels = tag.channels;
    if (m_channels == 0)
        return -999;
    m_sampleCount = kMaxSamples;
    // The song length never runs past the order table.
    m_songLength = data[950] > 128 ? 128 : data[950];
    std::memcpy(m_orders, data + 952, 128);
    int32_t highest = 0;
    // All 128 entries count, even those past the song length, because the sample data begins after
    // the highest pattern named anywhere in the table.
    for (uint8_t order : m_orders)
        highest = order > highest ? order : highest;
    if (highest == 0)
        return -999;
    m_patterns = highest + 1;

    const int64_t patternBytes = static_cast<int64_t>(m_patterns) * kRows * m_channels * 4;
    int64_t at = kHeaderBytes + patternBytes;
    if (at > size)
        return -999;
    for (int32_t i = 0; i < m_sampleCount; ++i)
    {
        const uint8_t* h = data + 20 + 30 * i;
        ModSample& s = m_samples[i];
        std::memcpy(s.name, h, 22);
        s.name[22] = 0;
        // Lengths and loop points are stored in 16-bit words, hence the doubling to bytes.
        s.length = Be16(h + 22) * 2;
        // The low four bits are a signed number: 7 stays 7, 8 becomes -8 and 15 becomes -1.
        s.finetune = (h[24] & 0x0F) >= 8 ? (h[24] & 0x0F) - 16 : (h[24] & 0x0F);
        s.volume = h[25] > 64 ? 64 : h[25];
        const int32_t loopStart = Be16(h + 26) * 2;
        const int32_t loopLength = Be16(h + 28) * 2;
        s.looped = (loopStart != 0 || loopLength > 2) ? 1 : 0;
        // The loop stays inside the sample; one that starts past its end is dropped.
        if (loopStart >= s.length)
            s.looped = 0;
        s.loopStart = s.looped ? loopStart : 0;
        // With 1000 bytes, a loop at 800 of length 400 is cut to 200.
        s.loopLength = s.looped ? (loopStart + loopLength > s.length ? s.length - loopStart : loopLength) : 0;
        // Finetune counts eighths of a semitone, 96 to the octave: -8 lowers 8287 to about 7822.
        s.rate = static_cast<int32_t>(8287.137f * std::pow(2.0f, static_cast<float>(s.finetune) / 96.0f));
        if (at + s.length > size)
            return -999;
        s.data = reinterpret_cast<const int8_t*>(data + at);
        at += s.length;
    }
    // Set only after every check has passed; a failed parse returns before this point.
    m_data = data;
    m_size = size;
    return 0;
}

int32_t ModModule::Sequence(Sink sink, void* context) const
{
    if (!m_data || !sink)
        return -999;
    Sender out(sink, context);
    Channel channels[16];
    for (Channel& ch : channels)
        ch = {-1, -1, 63, 0, 0, 0, 0};
    int32_t r = 0;
    for (int32_t c = 0; c < m_channels; ++c)
    {
        // Spreads the channels evenly from left to right: four channels get 16, 47, 79 and 111.
        const int32_t pan = c * 127 / m_channels + 64 / m_channels;
        // Controllers 101 and 100 select the pitch-bend range, and 6 and 38 set it to 96
        // semitones. The bend steps below depend on this, about 85 units to a semitone.
        if ((r = out.Send(0xB, c, 32, 0, 0)) || (r = out.Send(0xC, c, c, 0, 0)) || (r = out.Send(0xB, c, 10, pan, 0)) ||
            (r = out.Send(0xB, c, 101, 0, 0)) || (r = out.Send(0xB, c, 100, 0, 0)) || (r = out.Send(0xB, c, 6, 96, 0)) ||
            (r = out.Send(0xB, c, 38, 0, 0)))
            return r;
    }

    auto setVolume = [&](int32_t c, int32_t volume, int32_t time) {
        // The volume stops at 63 so that the doubled controller value, at most 126, stays within 7
        // bits.
        channels[c].volume = volume < 0 ? 0 : (volume > 63 ? 63 : volume);
        return out.Send(0xB, c, 11, channels[c].volume * 2, time);
    };

    int32_t rowMs = kFirstRowMs;
    int32_t T = 0;
    int32_t startRow = 0;
    Cell cells[16];
    for (int32_t k = 0; k < m_songLength; ++k)
    {
        const uint8_t* pattern = m_data + kHeaderBytes + static_cast<int64_t>(m_orders[k]) * kRows * m_channels * 4;
        int32_t row = startRow;
        startRow = 0;
        for (; row < kRows; ++row)
        {
            const uint8_t* cellBytes = pattern + static_cast<int64_t>(row) * m_channels * 4;
            int32_t breakTo = -1;
            // The whole row is decoded first, so a speed effect in the last channel already sets
            // the tick count for the first. Speed 3 makes 60 ms rows; 0 and values from 32 up
            // leave the speed alone.
            for (int32_t c = 0; c < m_channels; ++c)
            {
                const uint8_t* b = cellBytes + c * 4;
                // The sample number is split over two bytes. 0x11 0xAC 0x2C 0x20 decodes to sample
                // 18, period 428, effect 0xC and parameter 32.
                cells[c] = {(b[0] & 0xF0) | (b[2] >> 4), ((b[0] & 0x0F) << 8) | b[1], b[2] & 0x0F, b[3]};
                if (cells[c].effect == 0xF && cells[c].parameter < 32 && cells[c].parameter > 0)
                    rowMs = cells[c].parameter * kTickMs;
            }
            for (int32_t c = 0; c < m_channels; ++c)
            {
                const Cell& cell = cells[c];
                Channel& ch = channels[c];
                const int32_t x = cell.parameter >> 4, y = cell.parameter & 0x0F;
                switch (cell.effect)
                {
                case 0x1:
                    if (cell.parameter)
                        ch.step = cell.parameter;
                    break;
                case 0x2:
                    if (cell.parameter)
                        ch.step = -cell.parameter;
                    break;
                case 0x4:
                    if ((r = out.Send(0xB, c, 1, y * 8, T)))
                        return r;
                    // Remembered so that a later note without this effect can switch the
                    // modulation off.
                    ch.vibrato = y;
                    break;
                case 0x8:
                    if ((r = out.Send(0xB, c, 10, cell.parameter / 2, T)))
                        return r;
                    break;
                case 0xA:
                    // The upward amount wins when both halves are set.
                    ch.slide = x ? x : -y;
                    break;
                case 0xC:
                    if ((r = setVolume(c, cell.parameter, T)))
                        return r;
                    break;
                case 0xD:
                    // The parameter is read as two decimal digits, so 0x32 means row 32. If
                    // several channels break, the last one decides.
                    breakTo = x * 10 + y;
                    break;
                case 0xE:
                    if (x == 0xA && (r = setVolume(c, ch.volume + y, T)))
                        return r;
                    if (x == 0xB && (r = setVolume(c, ch.volume - y, T)))
                        return r;
                    break;
                default:
                    break;
                }
                if (cell.period)
                {
                    const int32_t note = VosMomModPeriodToNote(cell.period);
                    // A channel holds one note at a time; a note-on with velocity 0 ends the old
                    // one before the new one starts.
                    if (ch.note >= 0 && (r = out.Send(0x9, c, ch.note, 0, T)))
                        return r;
                    if (cell.sample && cell.sample != ch.sample)
                    {
                        if ((r = out.Send(0xC, c, cell.sample - 1, 0, T)))
                            return r;
                        ch.sample = cell.sample;
                    }
                    // Naming a sample brings the volume back to full unless the same cell sets its
                    // own volume.
                    if (cell.sample && cell.effect != 0xC && ch.volume != 63 && (r = setVolume(c, 63, T)))
                        return r;
                    if (cell.effect != 0x1 && cell.effect != 0x2 && ch.bend != 0)
                    {
                        // 0x2000 is the centre of the 14-bit bend, sent as low part 0 and high
                        // part 64.
                        if ((r = out.Send(0xE, c, 0x2000 & 0x7F, 0x2000 >> 7, T)))
                            return r;
                        ch.bend = 0;
                    }
                    if (cell.effect != 0x4 && ch.vibrato)
                    {
                        if ((r = out.Send(0xB, c, 1, 0, T)))
                            return r;
                        ch.vibrato = 0;
                    }
                    if ((r = out.Send(0x9, c, note, 127, T)))
                        return r;
                    ch.note = note;
                }
                // Slides act on every tick, the first included: a step of 5 over six ticks adds 30
                // bend units, about a third of a semitone.
                for (int32_t offset = 0; offset < rowMs; offset += kTickMs)
                {
                    if (ch.slide && (r = setVolume(c, ch.volume + ch.slide, T + offset)))
                        return r;
                    if (ch.step)
                    {
                        const int32_t bend = ch.bend + ch.step;
                        // Held so that adding 8192 gives 0 to 16383, which fits the two 7-bit
                        // halves.
                        ch.bend = bend < -8192 ? -8192 : (bend > 8191 ? 8191 : bend);
                        const int32_t value = ch.bend + 8192;
                        if ((r = out.Send(0xE, c, value & 0x7F, value >> 7, T + offset)))
                            return r;
                    }
                }
                // Slides last for one row, while the bend reached stays until a note without a
                // pitch slide recentres it.
                ch.slide = 0;
                ch.step = 0;
            }
            T += rowMs;
            if (breakTo >= 0)
            {
                // Applies to the next order entry only; a row beyond the pattern starts it at 0.
                startRow = breakTo < kRows ? breakTo : 0;
                break;
            }
        }
    }
    // Notes still held are ended two row lengths after the last row, which lets them ring on.
    for (int32_t c = 0; c < m_channels; ++c)
        if (channels[c].note >= 0 && (r = out.Send(0x9, c, channels[c].note, 0, T + 2 * rowMs)))
            return r;
    return 0;
}
