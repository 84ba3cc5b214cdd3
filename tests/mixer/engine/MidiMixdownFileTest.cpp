// The Standard MIDI File of a MIDI mixdown from gathered events: where its
// tracks end, the notes closed at the end, and the channels parts with
// different programs are given.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/KxMemory.h"
#include "base/KxStream.h"
#include "composer/runtime/MidiFileWriter.h"
#include "mixer/app/BrevlinLimits.h"
#include "mixer/engine/BrevlinMidiMixdown.h"

namespace
{
// One channel message as the parser reads it back from the file. The parser fills it by position,
// as {track, time, status, a, b}, so the fields must keep this order.
struct MixdownSmfEvent
{
    int32_t track;  // the file's track (0 is the tempo track)
    // Absolute time: the sum of the track's delta times up to and including this event's own.
    int64_t ticks;
    uint8_t status, data1, data2;
};

struct MixdownSmf
{
    std::vector<MixdownSmfEvent> events;     // channel messages
    // Filled only when an FF 2F event is met, so a track without one leaves no entry here.
    std::vector<int64_t> trackEnds;   // the end-of-track time of each track
};

// Walks the file chunk by chunk, treating each one after the header as a track. Each channel
// message must carry its own status byte, because no status is kept from one event to the next.
MixdownSmf MidiMixdownTestParse(const std::string& bytes)
{
    MixdownSmf smf;
    // Skips the header chunk: 8 bytes of name and length, then 6 of data.
    size_t at = 14;
    int32_t track = 0;
    while (at + 8 <= bytes.size())
    {
        // Chunk lengths are big-endian. The casts to uint8_t keep a byte of 0x80 or more from
        // turning negative where char is signed.
        const size_t length = (uint8_t(bytes[at + 4]) << 24) | (uint8_t(bytes[at + 5]) << 16) |
                              (uint8_t(bytes[at + 6]) << 8) | uint8_t(bytes[at + 7]);
        size_t p = at + 8;
        // A chunk that claims more bytes than the file has is cut at the file's end.
        const size_t end = std::min(bytes.size(), p + length);
        int64_t time = 0;
        // Reads a variable-length number and moves p past it: seven bits a byte, high bit set
        // while more follow. 0x83 0x60 gives (3 << 7) | 0x60 = 480.
        auto varlen = [&]() {
            uint32_t v = 0;
            while (p < end)
            {
                const uint8_t b = uint8_t(bytes[p++]);
                v = (v << 7) | (b & 0x7F);
                if (!(b & 0x80)) break;
            }
            return v;
        };
        while (p < end)
        {
            time += varlen();
            const uint8_t status = uint8_t(bytes[p++]);
            if (status == 0xFF)
            {
                // A meta event is a type, a length and that many bytes, which are skipped unread.
                // For the end of track (0x2F) the time already includes its own delta.
                const uint8_t type = uint8_t(bytes[p++]);
                p += varlen();
                if (type == 0x2F) smf.trackEnds.push_back(time);
                continue;
            }
            // Program change (0xC0) and channel pressure (0xD0) have one data byte. Masking with
            // 0xE0 maps both to 0xC0, while 0x90 gives 0x80 and 0xB0 gives 0xA0.
            const bool two = (status & 0xE0) == 0xC0;
            const uint8_t a = uint8_t(bytes[p++]);
            const uint8_t b = two ? 0 : uint8_t(bytes[p++]);
            smf.events.push_back({track, time, status, a, b});
        }
        // Goes on from the chunk's stated end, wherever the event loop stopped.
        at = end;
        ++track;
    }
    return smf;
}

// The events written by a mixdown of `events` ending at endTicks.
MixdownSmf MidiMixdownTestWrite(const std::vector<BrevlinMidiMixdown::Event>& events, int64_t endTicks)
{
    BrevlinMidiMixdown mixdown;
    EXPECT_TRUE(mixdown.Reserve(static_cast<int64_t>(events.size())));
    for (const auto& e : events) EXPECT_TRUE(mixdown.Add(e.track, e.ticks, e.bytes, e.length));
    KxStream_ReadWrite_Memory* stream = KxCreateMemoryStream(0);
    MidiFileWriter writer;
    writer.Begin(BrevlinMidiMixdown::kTicksPerBeat, stream, 4, 4, 120);
    // WriteTo hands the events to the writer and Write puts the file into the stream, so the
    // contents can be copied only after both.
    mixdown.WriteTo(writer, endTicks);
    writer.Write();
    int32_t size = 0;
    char* bytes = stream->CopyContents(&size);
    // The bytes are copied before they are freed. A null result becomes an empty string, which
    // parses to no tracks and no events.
    const std::string text(bytes ? bytes : "", bytes ? static_cast<size_t>(size) : 0u);
    KxFree(bytes);
    stream->Release();
    return MidiMixdownTestParse(text);
}

// Builds an event as the mixdown takes it. For a two-byte message the length is 2, so b does not
// count.
BrevlinMidiMixdown::Event MixdownEv(int32_t track, int64_t ticks, uint8_t status, uint8_t a, uint8_t b = 0)
{
    const int32_t length = (status & 0xE0) == 0xC0 ? 2 : 3;
    return {ticks, track, length, {status, a, b, 0}};
}

// Notes sounding per (channel, note) after all events: must be none.
int32_t MidiMixdownTestOpenNotes(const MixdownSmf& smf)
{
    std::map<int32_t, int32_t> on;
    for (const MixdownSmfEvent& e : smf.events)
    {
        // Channel and note in one key: note 36 on channel nibble 9 is 9 * 256 + 36 = 2340.
        const int32_t key = (e.status & 0x0F) << 8 | e.data1;
        // A note-on at velocity 0 counts as a note-off, as the MIDI standard has it.
        if ((e.status & 0xF0) == 0x90 && e.data2 > 0) ++on[key];
        if ((e.status & 0xF0) == 0x80 || ((e.status & 0xF0) == 0x90 && e.data2 == 0)) --on[key];
    }
    int32_t open = 0;
    // A count below zero, from a surplus note-off, adds nothing, so it cannot hide a note left
    // open under another key.
    for (const auto& n : on) open += n.second > 0 ? n.second : 0;
    return open;
}

// The programs each channel is given.
std::map<int32_t, std::set<int32_t>> MidiMixdownTestPrograms(const MixdownSmf& smf)
{
    // Sets, so a program sent twice on a channel counts once. A channel without a program change
    // has no entry.
    std::map<int32_t, std::set<int32_t>> programs;
    for (const MixdownSmfEvent& e : smf.events)
        if ((e.status & 0xF0) == 0xC0) programs[e.status & 0x0F].insert(e.data1);
    return programs;
}

// A bar of four beats, in file ticks.
constexpr int64_t kMixdownTestBar = 4 * BrevlinMidiMixdown::kTicksPerBeat;

TEST(MidiMixdownFile, EveryTrackEndsAtTheLengthWithEveryNoteClosed)
{
    // Each case gives the events gathered, the length asked for, and how many real note-ons
    // (velocity above 0) the file may hold. Note-offs that the mixdown adds are checked by the
    // count of open notes instead.
    struct Case
    {
        const char* name;
        std::vector<BrevlinMidiMixdown::Event> events;
        int64_t end;
        int32_t noteOns;  // written
    } cases[] = {
        // The last event at 3.75 bars: the file still lasts four.
        {"ends at its length, not at its last event",
         {MixdownEv(0, 0, 0x90, 60, 100), MixdownEv(0, 3 * kMixdownTestBar + 3 * 960, 0x80, 60)}, 4 * kMixdownTestBar, 1},
        {"notes sounding at the end are closed there",
         {MixdownEv(0, 0, 0x90, 60, 100), MixdownEv(0, 100, 0x90, 64, 90), MixdownEv(1, 200, 0x90, 67, 80), MixdownEv(0, 300, 0x80, 60)}, 2 * kMixdownTestBar,
         3},
        {"the same note struck twice is closed twice",
         {MixdownEv(0, 0, 0x90, 60, 100), MixdownEv(0, 10, 0x90, 60, 100)}, kMixdownTestBar, 2},
        {"nothing starts at or after the end",
         {MixdownEv(0, 0, 0x90, 60, 100), MixdownEv(0, kMixdownTestBar, 0x90, 62, 100), MixdownEv(0, kMixdownTestBar + 5, 0x90, 64, 100), MixdownEv(0, kMixdownTestBar, 0x80, 60)},
         kMixdownTestBar, 1},
        {"a note-off at velocity 0 closes its note",
         {MixdownEv(0, 0, 0x90, 60, 100), MixdownEv(0, 480, 0x90, 60, 0)}, kMixdownTestBar, 1},
        {"a note-off without its note is left out", {MixdownEv(0, 0, 0x80, 61)}, kMixdownTestBar, 0},
    };
    for (const Case& c : cases)
    {
        const MixdownSmf smf = MidiMixdownTestWrite(c.events, c.end);
        // Without this the loop over the track ends would pass on a file that has none.
        ASSERT_FALSE(smf.trackEnds.empty()) << c.name;
        for (int64_t end : smf.trackEnds) EXPECT_EQ(c.end, end) << c.name;
        EXPECT_EQ(0, MidiMixdownTestOpenNotes(smf)) << c.name;
        int32_t ons = 0;
        for (const MixdownSmfEvent& e : smf.events)
        {
            // Events may fall exactly on the end, since that is where sounding notes are closed. A
            // note-on must come before it, hence the strict comparison below.
            EXPECT_LE(e.ticks, c.end) << c.name;
            if ((e.status & 0xF0) == 0x90 && e.data2 > 0)
            {
                ++ons;
                EXPECT_LT(e.ticks, c.end) << c.name;
            }
        }
        EXPECT_EQ(c.noteOns, ons) << c.name;
    }
}

TEST(MidiMixdownFile, PartsWithDifferentProgramsPlayOnChannelsOfTheirOwn)
{
    // Three tracks, each a part on source channel 0 with its own program,
    // and drums on channel 10: four channels, one program each.
    std::vector<BrevlinMidiMixdown::Event> events;
    // One program for each of the three parts, all different, so no two may share a channel.
    const uint8_t programs[] = {0, 24, 33};
    for (int32_t t = 0; t < 3; ++t)
    {
        // Volumes 90, 91 and 92 tell the parts apart. Source track t is the file's track t + 1, as
        // track 0 holds the tempo, so the check at the end takes 1 off.
        events.push_back(MixdownEv(t, 0, 0xB0, 7, uint8_t(90 + t)));
        events.push_back(MixdownEv(t, 0, 0xC0, programs[t]));
        events.push_back(MixdownEv(t, 10, 0x90, 60, 100));
        events.push_back(MixdownEv(t, 500, 0x80, 60));
    }
    // Status 0x99 has channel nibble 9, which is channel 10 counted from one. The drums sit in the
    // same source track as the third part, so three tracks need four channels.
    events.push_back(MixdownEv(2, 0, 0x99, 36, 100));
    events.push_back(MixdownEv(2, 100, 0x89, 36));
    const MixdownSmf smf = MidiMixdownTestWrite(events, kMixdownTestBar);
    const auto used = MidiMixdownTestPrograms(smf);
    std::map<int32_t, std::set<int32_t>> notesOn;  // channel -> tracks
    for (const MixdownSmfEvent& e : smf.events)
        if ((e.status & 0xF0) == 0x90) notesOn[e.status & 0x0F].insert(e.track);
    EXPECT_EQ(4u, notesOn.size());
    for (const auto& channel : notesOn) EXPECT_EQ(1u, channel.second.size()) << "channel " << channel.first;
    EXPECT_EQ(1u, notesOn.count(9)) << "the drums keep channel 10";
    for (const auto& channel : used) EXPECT_EQ(1u, channel.second.size()) << "channel " << channel.first;
    // Each part's volume reaches the channel it plays on.
    for (const MixdownSmfEvent& e : smf.events)
        if ((e.status & 0xF0) == 0xB0 && e.data1 == 7)
            EXPECT_EQ(90 + e.track - 1, e.data2) << "track " << e.track;
}

TEST(MidiMixdownFile, AProgramChangeAfterNotesMovesThePartAndItsSoundingNote)
{
    // The program changes at 960 while note 60 still sounds. Its note-off at 1000 comes after the
    // move and must still go to the channel the note began on.
    const std::vector<BrevlinMidiMixdown::Event> events = {
        MixdownEv(0, 0, 0xC0, 5),    MixdownEv(0, 0, 0xB0, 10, 20), MixdownEv(0, 0, 0x90, 60, 100),
        MixdownEv(0, 960, 0xC0, 40), MixdownEv(0, 960, 0x90, 62, 100), MixdownEv(0, 1000, 0x80, 60), MixdownEv(0, 1920, 0x80, 62),
    };
    const MixdownSmf smf = MidiMixdownTestWrite(events, kMixdownTestBar);
    const auto used = MidiMixdownTestPrograms(smf);
    ASSERT_EQ(2u, used.size());
    for (const auto& channel : used) EXPECT_EQ(1u, channel.second.size()) << "channel " << channel.first;
    EXPECT_EQ(0, MidiMixdownTestOpenNotes(smf)) << "the first note is closed on its own channel";
    // The pan is set once in the source, so a second copy can come only from the move.
    int32_t pans = 0;
    for (const MixdownSmfEvent& e : smf.events)
        if ((e.status & 0xF0) == 0xB0 && e.data1 == 10 && e.data2 == 20) ++pans;
    EXPECT_EQ(2, pans) << "the part's pan follows it to the new channel";
}

TEST(MidiMixdownFile, BeyondFifteenMelodicPartsAPartSharesItsProgramsChannel)
{
    std::vector<BrevlinMidiMixdown::Event> events;
    // With fifteen melodic channels this is 17 parts: 15 fill them, the next brings a sixteenth
    // program, and the last repeats program 0.
    const int32_t parts = kBrevlinMidiMixdownMelodicChannels + 2;
    for (int32_t t = 0; t < parts; ++t)
    {
        // The last part plays the first one's program.
        const uint8_t program = uint8_t(t == parts - 1 ? 0 : t);
        events.push_back(MixdownEv(t, 0, 0xC0, program));
        // Each part has a note of its own, so notes on a shared channel are counted apart. None
        // gets a note-off here; the mixdown has to close them all at the end.
        events.push_back(MixdownEv(t, 0, 0x90, uint8_t(40 + t), 100));
    }
    const MixdownSmf smf = MidiMixdownTestWrite(events, kMixdownTestBar);
    std::map<int32_t, int32_t> channelOf;  // track -> channel of its note
    for (const MixdownSmfEvent& e : smf.events)
        if ((e.status & 0xF0) == 0x90 && e.data2 > 0) channelOf[e.track] = e.status & 0x0F;
    ASSERT_EQ(size_t(parts), channelOf.size());
    std::set<int32_t> first;
    // File tracks 1 to 15 are the first fifteen parts. A set as large as their number means that
    // no two share a channel.
    for (int32_t t = 1; t <= kBrevlinMidiMixdownMelodicChannels; ++t) first.insert(channelOf[t]);
    EXPECT_EQ(size_t(kBrevlinMidiMixdownMelodicChannels), first.size()) << "fifteen channels of their own";
    EXPECT_EQ(0u, first.count(9)) << "channel 10 stays the drums'";
    // File track 16 is the part with program 15. Channels are counted from 0 here, so 15 is the
    // last.
    EXPECT_EQ(15, channelOf[parts - 1]) << "a sixteenth program: the last melodic channel";
    EXPECT_EQ(channelOf[1], channelOf[parts]) << "a program already playing: its channel";
    EXPECT_EQ(0, MidiMixdownTestOpenNotes(smf));
}
}  // namespace
