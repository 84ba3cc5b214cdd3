/*
 * Checks the bytes that MidiFileWriter produces, from a single variable-length number up to a
 * whole file. Most tests build a Recording, which starts a writer on a memory stream, feed it
 * events, and call Finish to get the file as bytes. Tracks then cuts that file into chunk bodies,
 * checking each chunk's framing on the way, so that the tests compare plain byte lists. Empty
 * tracks are left out of the file, so an index into the result of Tracks is a position in the file
 * and not the writer's own track number.
 */
#include "composer/runtime/MidiFileWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/KxMidiEventList.h"
#include "base/KxStream.h"

namespace
{
using Bytes = std::vector<uint8_t>;

struct VarLenCase
{
    uint32_t value;
    Bytes bytes;
};

class MidiFileWriterVarLen : public ::testing::TestWithParam<VarLenCase>
{
};

// Seven bits go into each byte, and every byte but the last has its top bit set: 128 is 1 * 128 +
// 0, so it becomes 0x81 0x00.
TEST_P(MidiFileWriterVarLen, EncodesGroupsMostSignificantFirst)
{
    Bytes out;
    MidiFileWriter::WriteVarLen(out, GetParam().value);
    EXPECT_EQ(out, GetParam().bytes);
}

// The values sit on both sides of each change in length. Four bytes hold at most 28 bits, so
// 268435456 and 0xFFFFFFFF come out as the largest number that fits, 268435455.
INSTANTIATE_TEST_SUITE_P(EdgeValues, MidiFileWriterVarLen,
                         ::testing::Values(VarLenCase{0, {0x00}}, VarLenCase{127, {0x7F}},
                                           VarLenCase{128, {0x81, 0x00}}, VarLenCase{16383, {0xFF, 0x7F}},
                                           VarLenCase{16384, {0x81, 0x80, 0x00}},
                                           VarLenCase{268435455, {0xFF, 0xFF, 0xFF, 0x7F}},
                                           VarLenCase{268435456, {0xFF, 0xFF, 0xFF, 0x7F}},
                                           VarLenCase{0xFFFFFFFFu, {0xFF, 0xFF, 0xFF, 0x7F}}));

// Records into a memory stream and hands back the finished file.
class Recording
{
public:
    Recording(int32_t numerator = 4, int32_t denominator = 4, int32_t tempo = 120)
    {
        m_stream = new KxStream_ReadWrite_Memory();
        m_stream->Open(0);
        m_writer.Begin(960, m_stream, numerator, denominator, tempo);
    }
    ~Recording() { m_stream->Release(); }

    // With track -1 the channel in the status byte picks the track; a track of 0 or more picks it
    // directly. The event lives on the stack and exists only for the length of the AddEvent call.
    void Add(int64_t time, uint8_t status, uint8_t d1, uint8_t d2, int32_t length = 3, int32_t track = -1)
    {
        kx_midi_event e(time, status, d1, d2, length);
        m_writer.AddEvent(&e, track);
    }

    // Write has to come first, as the size is taken from the finished stream. The seek back to the
    // start is needed before the bytes can be read. Write also ends the recording, so call this
    // once, after the last Add.
    Bytes Finish()
    {
        m_writer.Write();
        Bytes out(static_cast<size_t>(m_stream->GetSize()));
        m_stream->Seek(0, 0);
        m_stream->Read(out.data(), static_cast<int32_t>(out.size()));
        return out;
    }

    MidiFileWriter m_writer;

private:
    KxStream_ReadWrite_Memory* m_stream;
};

// Splits a file into its track chunks (without the end-of-track bytes).
std::vector<Bytes> Tracks(const Bytes& file)
{
    std::vector<Bytes> tracks;
    // The header chunk takes 14 bytes: a 4-byte tag, a 4-byte length and 6 bytes of data. The
    // first track chunk follows it.
    size_t pos = 14;
    while (pos + 8 <= file.size()) {
        EXPECT_EQ(0, std::memcmp(&file[pos], "MTrk", 4));
        // The chunk length is big-endian and counts the four end-of-track bytes, which are checked
        // and then cut off below.
        const size_t len = (size_t(file[pos + 4]) << 24) | (size_t(file[pos + 5]) << 16) |
                           (size_t(file[pos + 6]) << 8) | file[pos + 7];
        Bytes body(file.begin() + long(pos + 8), file.begin() + long(pos + 8 + len));
        EXPECT_EQ((Bytes{0x00, 0xFF, 0x2F, 0x00}), Bytes(body.end() - 4, body.end()));
        body.resize(body.size() - 4);
        tracks.push_back(body);
        pos += 8 + len;
    }
    // The chunks must fill the file exactly, with no stray bytes after the last one.
    EXPECT_EQ(pos, file.size());
    return tracks;
}

bool Contains(const Bytes& haystack, const Bytes& needle)
{
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

TEST(MidiFileWriter, HeaderCountsOnlyTracksThatHoldBytes)
{
    Recording rec;
    rec.Add(0, 0x90, 60, 100);
    rec.Add(480, 0x80, 60, 0);
    rec.Add(0, 0x99, 36, 100);
    const Bytes file = rec.Finish();
    ASSERT_GE(file.size(), 14u);
    // The literal has zero bytes inside, so the ten bytes are compared by count: tag, length 6,
    // format 1.
    EXPECT_EQ(0, std::memcmp(file.data(), "MThd\0\0\0\x06\0\x01", 10));
    // Track 0 is written as well as the tracks of channel index 0 and channel index 9; the unused
    // channels between them add nothing to the count.
    EXPECT_EQ(3, (file[10] << 8) | file[11]);
    EXPECT_EQ(960, (file[12] << 8) | file[13]);
    const auto tracks = Tracks(file);
    ASSERT_EQ(3u, tracks.size());
    // The second delta is 480 = 3 * 128 + 96, which gives 0x83 0x60.
    EXPECT_EQ((Bytes{0x00, 0x90, 60, 100, 0x83, 0x60, 0x80, 60, 0}), tracks[1]);
    EXPECT_EQ((Bytes{0x00, 0x99, 36, 100}), tracks[2]);
}

// The meter stores the denominator as a power of two, so 8 becomes 3. The tempo is stored as
// microseconds per quarter note: 60000000 / 120 = 500000, or 0x07A120. Tempo 3 would need
// 20000000, which is more than 0xFFFFFF. The single track shows that track 0 is written even
// without events.
TEST(MidiFileWriter, TrackZeroCarriesNameMeterAndTempo)
{
    struct Case
    {
        int32_t num, den, tempo;
        Bytes meter, tempoBytes;
    } cases[] = {
        {4, 4, 120, {0xFF, 0x58, 0x04, 4, 2, 24, 8}, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}},
        {3, 8, 60, {0xFF, 0x58, 0x04, 3, 3, 0x18, 0x08}, {0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40}},
        // Tempos too slow for three bytes get the slowest tempo the file can hold.
        {4, 4, 0, {0xFF, 0x58, 0x04, 4, 2, 24, 8}, {0xFF, 0x51, 0x03, 0xFF, 0xFF, 0xFF}},
        {4, 4, 3, {0xFF, 0x58, 0x04, 4, 2, 24, 8}, {0xFF, 0x51, 0x03, 0xFF, 0xFF, 0xFF}},
    };
    for (const auto& c : cases) {
        Recording rec(c.num, c.den, c.tempo);
        const auto tracks = Tracks(rec.Finish());
        ASSERT_EQ(1u, tracks.size());
        Bytes name{0x00, 0xFF, 0x03, 17};
        for (char ch : std::string("Gemvane Recording"))
            name.push_back(uint8_t(ch));
        EXPECT_TRUE(Contains(tracks[0], name));
        EXPECT_TRUE(Contains(tracks[0], c.meter)) << c.num << "/" << c.den;
        EXPECT_TRUE(Contains(tracks[0], c.tempoBytes)) << c.tempo;
    }
}

TEST(MidiFileWriter, EarlierEventGoesAtDeltaZeroAndKeepsTrackTime)
{
    Recording rec;
    rec.Add(1000, 0x90, 60, 100);
    rec.Add(500, 0x80, 60, 0);   // earlier: delta 0, track time stays 1000
    rec.Add(1128, 0x90, 62, 90);  // delta 128 from 1000
    const auto tracks = Tracks(rec.Finish());
    ASSERT_EQ(2u, tracks.size());
    // The first delta is 1000 = 7 * 128 + 104, so 0x87 0x68. The last one counts from 1000 and not
    // from the earlier event's 500.
    EXPECT_EQ((Bytes{0x87, 0x68, 0x90, 60, 100, 0x00, 0x80, 60, 0, 0x81, 0x00, 0x90, 62, 90}), tracks[1]);
}

TEST(MidiFileWriter, RoutesEventsToTracks)
{
    Recording rec;
    rec.Add(0, 0x93, 60, 100);           // channel 3 -> track 4
    rec.Add(0, 0xF8, 0, 0, 1);           // system message: not written
    rec.Add(0, 0xC0, 5, 0, 2, 6);        // explicit track 6 -> track 7
    // Name index 3 lands on the same track as channel index 3. The name is added after the note,
    // so it follows the note in the track.
    rec.m_writer.SetTrackName(3, "Bass");
    const Bytes file = rec.Finish();
    const auto tracks = Tracks(file);
    ASSERT_EQ(3u, tracks.size());
    EXPECT_EQ((Bytes{0x00, 0x93, 60, 100, 0x00, 0xFF, 0x03, 4, 'B', 'a', 's', 's'}), tracks[1]);
    // A message of length 2 has one data byte, so the second one is not written.
    EXPECT_EQ((Bytes{0x00, 0xC0, 5}), tracks[2]);
}

TEST(MidiFileWriter, LongTrackNameIsCutTo255Bytes)
{
    Recording rec;
    rec.m_writer.SetTrackName(0, std::string(300, 'x').c_str());
    const auto tracks = Tracks(rec.Finish());
    ASSERT_EQ(2u, tracks.size());
    // Delta, 0xFF, 0x03 and a two-byte length make five bytes ahead of the name: 255 = 1 * 128 +
    // 127 gives 0x81 0x7F. The name alone is enough to make the track appear in the file.
    ASSERT_EQ(4u + 1 + 255, tracks[1].size());
    EXPECT_EQ((Bytes{0x00, 0xFF, 0x03, 0x81, 0x7F}), Bytes(tracks[1].begin(), tracks[1].begin() + 5));
}

TEST(MidiFileWriter, WriteEndsTheRecording)
{
    Recording rec;
    EXPECT_TRUE(rec.m_writer.IsStarted());
    rec.Finish();
    EXPECT_FALSE(rec.m_writer.IsStarted());
}
}  // namespace

TEST(MidiFileWriter, AddTempoWritesATempoChangeAtItsTickOnTrackZeroOnlyWhileRecording)
{
    {
        MidiFileWriter idle;
        idle.AddTempo(90, 960);  // no recording: nothing, no crash
        EXPECT_EQ(0, idle.GetBytesWritten());
    }
    Recording rec(4, 4, 120);
    rec.Add(0, 0x90, 60, 100);
    rec.m_writer.AddTempo(100, 1920);
    rec.m_writer.AddTempo(0, 3840);  // counts as the slowest tempo, never a division by zero
    rec.Add(2400, 0x80, 60, 0);
    const auto tracks = Tracks(rec.Finish());
    ASSERT_EQ(2u, tracks.size());
    // 1920 ticks after the opening metas: delta 0x8F 0x00, then 600000 us; 1920 more, then 0xFFFFFF.
    EXPECT_TRUE(Contains(tracks[0], Bytes{0x8F, 0x00, 0xFF, 0x51, 0x03, 0x09, 0x27, 0xC0}));
    EXPECT_TRUE(Contains(tracks[0], Bytes{0x8F, 0x00, 0xFF, 0x51, 0x03, 0xFF, 0xFF, 0xFF}));
    // Tempo changes move the time of track 0 only. The note track still counts 2400 ticks from its
    // own last event: 18 * 128 + 96 gives 0x92 0x60.
    EXPECT_EQ((Bytes{0x00, 0x90, 60, 100, 0x92, 0x60, 0x80, 60, 0}), tracks[1]) << "the notes keep their times";
}
