/*
 * Collects MIDI events in memory, one byte buffer per track, and writes them out as a Standard
 * MIDI File. Begin clears the buffers and puts the name, meter and first tempo on track 0. Events,
 * tempo changes and track names then append to their tracks, each preceded by its distance from
 * that track's previous time. Write sends the header and the tracks that hold data to the stream,
 * then resets the writer, so another recording needs a new Begin.
 */
#include "composer/runtime/MidiFileWriter.h"

#include <cstring>

#include "base/KxMidiEventList.h"
#include "base/KxStream.h"

namespace
{
const char kRecordingName[] = "Gemvane Recording";
// Four groups of seven bits, the longest variable-length number the file format allows.
constexpr uint32_t kLargestVarLen = 0x0FFFFFFF;
constexpr int32_t kChannelTracks = 17;  // track 0 and one per channel

// Most significant byte first, as the file format demands: 480 in two bytes becomes 0x01, 0xE0.
void PutBigEndian(std::vector<uint8_t>& out, uint32_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}
}  // namespace

MidiFileWriter::MidiFileWriter()
{
    Track(kChannelTracks - 1);
}

MidiFileWriter::~MidiFileWriter() = default;

// Grows the tracks and their times together, so both can be indexed after the call. Growing may
// move the buffers, so a reference from an earlier call must not be used after one that adds
// tracks. The index must not be negative.
std::vector<uint8_t>& MidiFileWriter::Track(int32_t index)
{
    if (index >= static_cast<int32_t>(m_tracks.size())) {
        m_tracks.resize(static_cast<size_t>(index) + 1);
        m_lastTime.resize(static_cast<size_t>(index) + 1, 0);
    }
    return m_tracks[static_cast<size_t>(index)];
}

void MidiFileWriter::WriteVarLen(std::vector<uint8_t>& out, uint32_t value)
{
    if (value > kLargestVarLen)
        value = kLargestVarLen;
    // Groups are gathered lowest first and written highest first, with the top bit set on all but
    // the last. For 480 they are 0x60 and 0x03, written as 0x83, 0x60. The do loop makes sure that
    // 0 still yields one byte.
    uint8_t groups[4];
    int n = 0;
    do {
        groups[n++] = static_cast<uint8_t>(value & 0x7F);
        value >>= 7;
    } while (value != 0);
    while (n > 1)
        out.push_back(static_cast<uint8_t>(groups[--n] | 0x80));
    out.push_back(groups[0]);
}

void MidiFileWriter::WriteDelta(int32_t track, int64_t time)
{
    std::vector<uint8_t>& bytes = Track(track);
    int64_t& last = m_lastTime[static_cast<size_t>(track)];
    // After an event at 480, one at 720 gets delta 240. A late one at 600 then gets 0 and the
    // track stays at 720, so an event at 960 is again 240 away.
    int64_t delta = time - last;
    if (delta < 0) {
        // An event earlier than its track's last one goes at delta 0 and
        // leaves the track's time where it was.
        delta = 0;
    } else {
        last = time;
    }
    WriteVarLen(bytes, delta > kLargestVarLen ? kLargestVarLen : static_cast<uint32_t>(delta));
}

void MidiFileWriter::WriteMeta(int32_t track, uint8_t type, const uint8_t* bytes, uint32_t length)
{
    Track(track);  // sizes the time table too
    WriteMetaAt(track, m_lastTime[static_cast<size_t>(track)], type, bytes, length);
}

void MidiFileWriter::WriteMetaAt(int32_t track, int64_t time, uint8_t type, const uint8_t* bytes, uint32_t length)
{
    WriteDelta(track, time);
    std::vector<uint8_t>& out = Track(track);
    out.push_back(0xFF);
    out.push_back(type);
    WriteVarLen(out, length);
    out.insert(out.end(), bytes, bytes + length);
    m_bytesWritten += static_cast<int32_t>(length + 3);
}

void MidiFileWriter::Begin(int32_t resolution, KxStream* out, int32_t numerator, int32_t denominator, int32_t tempo)
{
    m_bytesWritten = 0;
    m_resolution = resolution;
    m_numerator = numerator;
    m_denominator = denominator;
    m_tempo = tempo;
    for (auto& t : m_tracks)
        t.clear();
    std::fill(m_lastTime.begin(), m_lastTime.end(), 0);
    Track(kChannelTracks - 1);

    // The length leaves out the string's terminating zero, which does not belong in the file.
    WriteMeta(0, 0x03, reinterpret_cast<const uint8_t*>(kRecordingName), sizeof(kRecordingName) - 1);

    // The format stores the denominator as a power of two, so 8 is halved three times and written
    // as 3.
    uint8_t halvings = 0;
    for (int32_t d = denominator; d > 1; d >>= 1)
        ++halvings;
    const uint8_t meter[4] = {static_cast<uint8_t>(numerator), halvings, 24, 8};
    WriteMeta(0, 0x58, meter, 4);

    WriteTempo(tempo, m_lastTime[0]);

    m_started = 1;
    m_out = out;
}

void MidiFileWriter::WriteTempo(int32_t tempo, int64_t tick)
{
    // A tempo of 0 or less would divide by zero; the slowest tempo is 1 bpm.
    const int32_t bpm = tempo > 0 ? tempo : 1;
    // Below 4 bpm the quarter note is longer than three bytes can hold.
    const double exact = 60000000.0 / bpm;
    // The tempo is stored as microseconds per quarter note in three bytes. At 120 bpm that is
    // 500000, written 0x07, 0xA1, 0x20; at 3 bpm the 20000000 is cut to 16777215.
    const auto micros = exact > 16777215.0 ? 16777215u : static_cast<uint32_t>(exact);
    const uint8_t tempoBytes[3] = {static_cast<uint8_t>(micros >> 16), static_cast<uint8_t>(micros >> 8),
                                   static_cast<uint8_t>(micros)};
    WriteMetaAt(0, tick, 0x51, tempoBytes, 3);
}

void MidiFileWriter::AddTempo(int32_t beatsPerMinute, int64_t tick)
{
    // Tempo changes outside a recording, before Begin or after Write, are dropped.
    if (m_started == 0 || m_tracks.empty()) return;
    WriteTempo(beatsPerMinute, tick < 0 ? 0 : tick);
}

void MidiFileWriter::SetTrackName(int32_t index, const char* text)
{
    if (index < 0 || text == nullptr)
        return;
    size_t length = std::strlen(text);
    if (length > 255)
        length = 255;
    // Track 0 holds the meter and tempo, so name index 0 belongs to file track 1. The name is
    // placed at the track's latest time, which moves nothing that follows.
    WriteMeta(index + 1, 0x03, reinterpret_cast<const uint8_t*>(text), static_cast<uint32_t>(length));
}

int32_t MidiFileWriter::AddEvent(const kx_midi_event* event, int32_t track)
{
    if (event == nullptr || event->length <= 0)
        return 0;
    const uint8_t status = event->message[0];
    // System messages from 0xF0 up are left out; just channel messages belong in the tracks.
    if (status >= 0xF0)
        return 0;
    int32_t t;
    // A negative track sorts events by channel: status 0x93 is channel 3 and goes to track 4. A
    // given track is shifted by one past track 0, so 2 becomes 3.
    if (track < 0)
        t = (status >= 0x80 && status <= 0xEF) ? (status & 0x0F) + 1 : 0;
    else
        t = track + 1;
    WriteDelta(t, event->time);
    const int32_t length = event->length > 4 ? 4 : event->length;
    // The buffer is fetched after WriteDelta, which may have added tracks and moved the earlier
    // ones.
    std::vector<uint8_t>& out = Track(t);
    out.push_back(status);
    // Data bytes are 7-bit on the wire whatever the engine handed us.
    for (int32_t i = 1; i < length; ++i)
        out.push_back(event->message[i] & 0x7F);
    m_bytesWritten += length;
    return length;
}

void MidiFileWriter::Write()
{
    if (m_out != nullptr) {
        uint16_t used = 0;
        // The header must state exactly how many track chunks follow, so this count uses the same
        // test for empty tracks as the writing loop below.
        for (const auto& t : m_tracks)
            if (!t.empty())
                ++used;
        std::vector<uint8_t> head;
        head.insert(head.end(), {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1});
        PutBigEndian(head, used, 2);
        PutBigEndian(head, static_cast<uint32_t>(m_resolution), 2);
        m_out->Write(head.data(), static_cast<int32_t>(head.size()));
        static const uint8_t kEndOfTrack[3] = {0xFF, 0x2F, 0x00};
        for (size_t i = 0; i < m_tracks.size(); ++i) {
            const std::vector<uint8_t>& t = m_tracks[i];
            if (t.empty())
                continue;
            std::vector<uint8_t> end;
            const int64_t last = i < m_lastTime.size() ? m_lastTime[i] : 0;
            // The end marker is pushed out to m_endTick so that trailing silence is kept: with an
            // end of 1920 and a last event at 1440 its delta is 480. An end at or before the last
            // event gives 0.
            const int64_t gap = m_endTick > last ? m_endTick - last : 0;
            WriteVarLen(end, static_cast<uint32_t>(gap < int64_t(kLargestVarLen) ? gap : int64_t(kLargestVarLen)));
            end.insert(end.end(), kEndOfTrack, kEndOfTrack + 3);
            std::vector<uint8_t> chunk{'M', 'T', 'r', 'k'};
            // The chunk length covers the event bytes plus the end marker with its delta, since a
            // reader uses it to find the next track.
            PutBigEndian(chunk, static_cast<uint32_t>(t.size() + end.size()), 4);
            m_out->Write(chunk.data(), static_cast<int32_t>(chunk.size()));
            m_out->Write(t.data(), static_cast<int32_t>(t.size()));
            m_out->Write(end.data(), static_cast<int32_t>(end.size()));
        }
        m_out->Flush();
    }
    // The reset happens even when there was no stream to write to, so unsaved events are
    // discarded. The stream is let go without being deleted, and the standard set of empty tracks
    // is built again.
    m_started = 0;
    m_out = nullptr;
    m_endTick = -1;
    m_tracks.clear();
    m_lastTime.clear();
    Track(kChannelTracks - 1);
}
