/*
 * Tests the MIDI file reader on small files built in memory. Each test assembles tracks with
 * SmfTrack and MakeSmf and opens them through Opened, which owns the file and a plain output
 * queue. Sequence sends the file's events to that queue, and the drained list is checked for
 * times, order and bytes. Tables and texts that come from events are read after Sequence has run,
 * while the track count is known once the file is open.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SmfBuilder.h"
#include "sound/midi/VosMomMidifile.h"
#include "sound/modules/VosMomR.h"

namespace {

// bytes is filled before the constructor body runs, so the file is opened on the member's storage,
// which stays in place as long as the file. The output exists even when the file is refused.
struct Opened
{
    VosMomR* output = nullptr;
    VosMomMidifile* file = nullptr;
    std::vector<uint8_t> bytes;

    Opened(std::vector<uint8_t> data, const VosMomMidifileFlags* flags = nullptr) : bytes(std::move(data))
    {
        output = VosMomR::CreateAndOpen(nullptr, nullptr);
        file = VosMomMidifile::CreateAndOpen(output, bytes.data(), static_cast<int32_t>(bytes.size()), flags);
    }
    ~Opened()
    {
        // A refused file leaves this null. The file goes before the output it was opened on.
        if (file)
            file->Release();
        output->Release();
    }
    std::vector<SentEvent> Sequence()
    {
        // EXPECT is used because an ASSERT cannot return from a function that has a result.
        EXPECT_EQ(file->Sequence(), 0);
        return DrainQueue(output);
    }
};

// Time of the first note on in what was sent.
int32_t NoteOnTime(const std::vector<SentEvent>& sent, uint8_t note)
{
    // The channel is ignored. A missing note gives -1, which matches none of the expected times.
    for (const SentEvent& e : sent)
        if ((e.bytes[0] & 0xF0) == 0x90 && e.bytes[1] == note)
            return e.time;
    return -1;
}

TEST(VosMomMidifileTiming, TicksToMilliseconds)
{
    struct Case
    {
        const char* label;
        int division;
        int32_t tempoOverride;
        uint32_t tempoAt96;  // 0: none; in track 0 of the first track
        bool tempoInSecondTrack;
        uint32_t tick;
        int32_t ms;
    };
    // Some rows traced: a tempo change at 96 gives 96 ticks at 500000 us and 96 at 250000, so 500
    // + 250 = 750 ms. An override of 60 bpm is 1000 ms per quarter, so 192 ticks take 2000. For
    // SMPTE the high byte is the negative frame rate and the low byte the ticks per frame: 0xE804
    // is 24 x 4 = 96 ticks per second.
    const Case cases[] = {
        {"division 96 default tempo", 96, 0, 0, false, 96, 500},
        {"division 480", 480, 0, 0, false, 480, 500},
        {"override 60 bpm", 96, 60, 0, false, 96, 1000},
        // the override also replaces tempo events of the file
        {"override beats tempo event", 96, 60, 250000, false, 192, 2000},
        {"tempo change at 96", 96, 0, 250000, false, 192, 750},
        // SMPTE: 25 frames of 40 ticks, a tick is 1 ms; tempo events do not scale it
        {"smpte 25 fps", 0xE728, 0, 0, false, 500, 500},
        {"smpte ignores tempo", 0xE728, 0, 250000, false, 1000, 1000},
        // 29.97 drop-frame counts as 30 frames of 80 ticks
        {"smpte 29.97 fps", 0xE350, 0, 0, false, 1200, 500},
        {"smpte 24 fps", 0xE804, 0, 0, false, 96, 1000},
        // a tempo event in another track does not change the map
        {"tempo in a later track ignored", 96, 0, 250000, true, 192, 1000},
    };
    for (const Case& c : cases)
    {
        // Each case runs as a single-track file and as a file with a separate conductor track, and
        // both must give the same time.
        for (bool twoTracks : {false, true})
        {
            if (c.tempoInSecondTrack && !twoTracks)
                continue;
            SmfTrack conductor;
            SmfTrack notes;
            // The tick already reached in the notes track, needed to turn the note's absolute tick
            // into a delta. A tempo put in the conductor track leaves it at 0.
            uint32_t at = 0;
            if (c.tempoAt96 && !c.tempoInSecondTrack)
            {
                (twoTracks ? conductor : notes).Tempo(96, c.tempoAt96);
                at = twoTracks ? 0 : 96;
            }
            if (c.tempoInSecondTrack)
            {
                notes.Tempo(96, c.tempoAt96);
                at = 96;
            }
            notes.Event(c.tick - at, {0x90, 60, 100}).End();
            conductor.End();
            std::vector<SmfTrack> tracks;
            if (twoTracks)
                tracks = {conductor, notes};
            else
                tracks = {notes};
            // The second field is the tempo override in beats per minute, with 0 for none.
            VosMomMidifileFlags flags{24, c.tempoOverride, 0, 0, nullptr};
            Opened opened(MakeSmf(twoTracks ? 1 : 0, c.division, tracks), &flags);
            ASSERT_NE(opened.file, nullptr) << c.label;
            EXPECT_EQ(NoteOnTime(opened.Sequence(), 60), c.ms) << c.label << (twoTracks ? " (two tracks)" : "");
        }
    }
}

// Event times against exact sums of ticks x microseconds per quarter /
// division: no truncation accumulates over a long file or many tempos.
TEST(VosMomMidifileTiming, TempoMapsGiveExactTimes)
{
    struct Tempo
    {
        uint32_t tick, micros;
    };
    struct Case
    {
        const char* label;
        int division;
        std::vector<Tempo> tempos;
        uint32_t tick;
        int32_t ms;
    };
    // Results are cut to whole milliseconds, but only at the end. At division 960 a tick lasts
    // 520.83 us; counting it as 520 would put the note at 299520 instead of 300000.
    const Case cases[] = {
        {"120 bpm, division 96, 5 minutes", 96, {{0, 500000}}, 57600, 300000},
        {"120 bpm, division 480, 5 minutes", 480, {{0, 500000}}, 288000, 300000},
        {"120 bpm, division 960, 5 minutes", 960, {{0, 500000}}, 576000, 300000},
        {"100 bpm, division 192, 60 s", 192, {{0, 600000}}, 19200, 60000},
        // 297600 x 483870 / 480 = 299999400 us
        {"124 bpm, division 480", 480, {{0, 483870}}, 297600, 299999},
        // 500000 + 2 x 333333 + 714286 = 1880952 us
        {"three tempos, division 960", 960, {{0, 500000}, {960, 333333}, {2880, 714286}}, 3840, 1880},
        // the later of two tempos on one tick holds: 500000 + 300000 us
        {"two tempos on one tick", 480, {{0, 500000}, {480, 400000}, {480, 300000}}, 960, 800},
        // 7 x 1000001 / 7 + 6993 x 999999 / 7 = 1000001 + 998999001 us
        {"odd division", 7, {{0, 1000001}, {7, 999999}}, 7000, 999999},
    };
    for (const Case& c : cases)
    {
        for (bool twoTracks : {false, true})
        {
            SmfTrack conductor;
            uint32_t at = 0;
            for (const Tempo& t : c.tempos)
            {
                // Tempos are listed in rising tick order. Two on the same tick give a delta of 0
                // for the second, so their order in the file is kept.
                conductor.Tempo(t.tick - at, t.micros);
                at = t.tick;
            }
            SmfTrack notes;
            std::vector<SmfTrack> tracks;
            if (twoTracks)
            {
                conductor.End();
                // The notes track counts from 0, so its delta is the full tick. In the
                // single-track form below, only the distance from the last tempo is left.
                notes.Event(c.tick, {0x90, 60, 100}).End();
                tracks = {conductor, notes};
            }
            else
            {
                conductor.Event(c.tick - at, {0x90, 60, 100}).End();
                tracks = {conductor};
            }
            Opened opened(MakeSmf(twoTracks ? 1 : 0, c.division, tracks));
            ASSERT_NE(opened.file, nullptr) << c.label;
            EXPECT_EQ(NoteOnTime(opened.Sequence(), 60), c.ms) << c.label << (twoTracks ? " (two tracks)" : "");
        }
    }
}

TEST(VosMomMidifileTiming, SmpteWithoutTicksPerFrameIsRefused)
{
    SmfTrack notes;
    notes.Event(0, {0x90, 60, 100}).End();
    // 0xE700 means 25 frames per second with 0 ticks per frame, which gives a tick no length, so
    // the open itself must fail.
    Opened opened(MakeSmf(0, 0xE700, {notes}));
    EXPECT_EQ(opened.file, nullptr);
}

// Track a has two notes at time 0 and track b one. After one event the merge moves on to the next
// track that is due instead of emptying the first, hence 1, 3, 2.
TEST(VosMomMidifileMerge, EqualTimesGoOutOnePerTrackInTrackOrder)
{
    SmfTrack a;
    a.Event(0, {0x90, 1, 100}).Event(0, {0x90, 2, 100}).End();
    SmfTrack b;
    b.Event(0, {0x91, 3, 100}).End();
    Opened opened(MakeSmf(1, 96, {a, b}));
    ASSERT_NE(opened.file, nullptr);
    std::vector<uint8_t> notes;
    for (const SentEvent& e : opened.Sequence())
        if ((e.bytes[0] & 0xF0) == 0x90)
            notes.push_back(e.bytes[1]);
    EXPECT_EQ(notes, (std::vector<uint8_t>{1, 3, 2}));
}

// The reader keeps the last channel status across both kinds of event. The length bytes are not
// passed on: a sysex goes out from F0 to F7, and a meta event as FF, type and data with a zero
// added at the end. The sixth event is the end of track.
TEST(VosMomMidifileRead, RunningStatusSurvivesSysExAndMeta)
{
    SmfTrack t;
    t.Event(0, {0x90, 60, 100})
        .Event(0, {0xF0, 0x03, 0x43, 0x12, 0xF7})
        .Event(0, {62, 100})  // running status: still 0x90
        .Event(0, {0xFF, 0x01, 0x02, 'h', 'i'})
        .Event(0, {64, 0})
        .End();
    Opened opened(MakeSmf(0, 96, {t}));
    ASSERT_NE(opened.file, nullptr);
    const std::vector<SentEvent> sent = opened.Sequence();
    ASSERT_EQ(sent.size(), 6u);
    EXPECT_EQ(sent[1].bytes, (std::vector<uint8_t>{0xF0, 0x43, 0x12, 0xF7}));
    EXPECT_EQ(sent[2].bytes, (std::vector<uint8_t>{0x90, 62, 100}));
    EXPECT_EQ(sent[3].bytes, (std::vector<uint8_t>{0xFF, 0x01, 'h', 'i', 0}));
    EXPECT_EQ(sent[4].bytes, (std::vector<uint8_t>{0x90, 64, 0}));
}

TEST(VosMomMidifileRead, TransposeLeavesDrumsAndOutOfRangeNotes)
{
    struct Case
    {
        uint8_t status;
        uint8_t note;
        int32_t transpose;
        uint8_t sent;
    };
    // Notes on status 0x99 (the drum channel) and key pressure 0xA0 keep their number. 120 + 12
    // would exceed 127, so 120 is sent unchanged. A result of 0 counts as out of range too: 5 - 5
    // leaves 5, while 6 - 5 gives 1.
    const Case cases[] = {
        {0x90, 60, 12, 72}, {0x80, 60, -12, 48}, {0x99, 60, 12, 60}, {0x90, 120, 12, 120},
        {0x90, 5, -5, 5},   {0x90, 6, -5, 1},    {0xA0, 60, 12, 60},
    };
    for (const Case& c : cases)
    {
        SmfTrack t;
        t.Event(0, {c.status, c.note, 64}).End();
        VosMomMidifileFlags flags{24, 0, c.transpose, 0, nullptr};
        Opened opened(MakeSmf(0, 96, {t}), &flags);
        ASSERT_NE(opened.file, nullptr);
        const std::vector<SentEvent> sent = opened.Sequence();
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent[0].bytes[1], c.sent) << int(c.status) << " " << int(c.note) << " " << c.transpose;
    }
}

TEST(VosMomMidifileMip, Tables)
{
    struct Case
    {
        const char* label;
        std::vector<uint8_t> message;  // after F0
        int32_t count;
        std::vector<int32_t> rankByChannel;
        std::vector<int32_t> mipByChannel;
    };
    // Channels 0 and 9 are listed in the message and take ranks 0 and 1. The others follow in
    // channel order from rank 2, so channel 8 gets 9 and channel 10 gets 10.
    const std::vector<int32_t> twoListed = {0, 2, 3, 4, 5, 6, 7, 8, 9, 1, 10, 11, 12, 13, 14, 15};
    // After the four header bytes come pairs of channel and value. In the second row the pair 03
    // 05 is kept, then channel 0x10 lies outside 0 to 15 and ends the list, so the count is 1 and
    // channel 3 has rank 0. A header with another fourth byte leaves the tables at zero.
    const Case cases[] = {
        {"two entries", {0x7F, 0x7F, 0x0B, 0x01, 0x00, 0x08, 0x09, 0x04, 0xF7}, 2, twoListed,
         {8, 8, 8, 8, 8, 8, 8, 8, 8, 4, 8, 8, 8, 8, 8, 8}},
        {"channel 16 stops", {0x7F, 0x7F, 0x0B, 0x01, 0x03, 0x05, 0x10, 0x09, 0xF7}, 1,
         {1, 2, 3, 0, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, std::vector<int32_t>(16, 5)},
        {"wrong header ignored", {0x7F, 0x7F, 0x0B, 0x02, 0x00, 0x08, 0xF7}, 0, std::vector<int32_t>(16, 0),
         std::vector<int32_t>(16, 0)},
    };
    for (const Case& c : cases)
    {
        SmfTrack t;
        // The length is written as a single byte, which is right only for messages under 128
        // bytes.
        t.Delta(0).Raw({0xF0, static_cast<uint8_t>(c.message.size())});
        t.bytes.insert(t.bytes.end(), c.message.begin(), c.message.end());
        t.End();
        Opened opened(MakeSmf(0, 96, {t}));
        ASSERT_NE(opened.file, nullptr);
        // The tables are filled from the sysex as it is sequenced, so this must come before the
        // queries. The returned events are not needed.
        opened.Sequence();
        EXPECT_EQ(opened.file->GetInfo(VOSMOMFILE_INFO_MIP_COUNT), c.count) << c.label;
        for (int32_t ch = 0; ch < 16; ++ch)
        {
            EXPECT_EQ(opened.file->GetIndexedInfo(VOSMOMFILE_INFO_RANK_BY_CHANNEL, ch), c.rankByChannel[ch])
                << c.label << " channel " << ch;
            EXPECT_EQ(opened.file->GetIndexedInfo(VOSMOMFILE_INFO_MIP_BY_CHANNEL, ch), c.mipByChannel[ch])
                << c.label << " channel " << ch;
        }
    }
    // The temporary lives until the end of the statement, so the file is still open during the
    // query. Ranks run from 0 to 15, and 16 gives the value for an unknown key.
    EXPECT_EQ(Opened(MakeSmf(0, 96, {SmfTrack().End()})).file->GetIndexedInfo(VOSMOMFILE_INFO_MIP_BY_RANK, 16),
              -999);
}

TEST(VosMomMidifileMip, MoreThanSixteenEntriesStayInTheTables)
{
    std::vector<uint8_t> message = {0x7F, 0x7F, 0x0B, 0x01};
    // 40 pairs that repeat channels 0, 1 and 2 make a message of 4 + 80 + 1 = 85 bytes, still
    // within a one-byte length. The count must stop at 16 although channels repeat.
    for (int i = 0; i < 40; ++i)
        message.insert(message.end(), {static_cast<uint8_t>(i % 3), 0x10});
    message.push_back(0xF7);
    SmfTrack t;
    t.Delta(0).Raw({0xF0, static_cast<uint8_t>(message.size())});
    t.bytes.insert(t.bytes.end(), message.begin(), message.end());
    t.End();
    Opened opened(MakeSmf(0, 96, {t}));
    ASSERT_NE(opened.file, nullptr);
    opened.Sequence();
    EXPECT_EQ(opened.file->GetInfo(VOSMOMFILE_INFO_MIP_COUNT), 16);
    for (int32_t ch = 0; ch < 16; ++ch)
    {
        const intptr_t rank = opened.file->GetIndexedInfo(VOSMOMFILE_INFO_RANK_BY_CHANNEL, ch);
        // With repeated channels only the range is checked, not a particular rank: -1 or a valid
        // place in the table.
        EXPECT_TRUE(rank >= -1 && rank < 16) << ch;
    }
}

TEST(VosMomMidifileText, CopyrightAndNameFromTheLowestTrack)
{
    SmfTrack a;
    a.Event(0, {0xFF, 0x03, 0x01, 'A'}).Event(0, {0xFF, 0x01, 0x01, 'x'}).End();
    SmfTrack b;
    b.Event(0, {0xFF, 0x03, 0x01, 'B'}).Event(0, {0xFF, 0x02, 0x02, '(', 'c'}).End();
    Opened opened(MakeSmf(1, 96, {a, b}));
    ASSERT_NE(opened.file, nullptr);
    opened.Sequence();
    // The record's address is passed as an integer and the file fills in text and length. The
    // string is built from the length, so no terminator is needed, and an unset text gives an
    // empty string.
    auto text = [&](int32_t kind) {
        VosMomMidifileText record{24, kind, 0, nullptr};
        opened.file->GetIndexedInfo(VOSMOMFILE_KEY_TEXT, reinterpret_cast<intptr_t>(&record));
        return std::string(record.text ? record.text : "", static_cast<size_t>(record.length));
    };
    EXPECT_EQ(text(1), "A");
    EXPECT_EQ(text(0), "(c");
    EXPECT_EQ(text(3), "");  // a text event fills only a text already set
    VosMomMidifileText set{24, 3, 3, "set"};
    // Once kind 3 holds a text, the second Sequence replaces it with the text event from the file.
    opened.file->SetIndexedValue(VOSMOMFILE_KEY_TEXT, &set);
    opened.Sequence();
    EXPECT_EQ(text(3), "x");
}

TEST(VosMomMidifileRestart, NotesBeforeTheStartDroppedOtherMessagesSentAtOnce)
{
    // At 96 ticks per 500 ms the events lie at 0, 500, 1000 and 1500 ms. Restart at 600 subtracts
    // 600 from each, so the program goes out at -600, note 62 at 400 and the end of track at 900.
    SmfTrack t;
    t.Event(0, {0xC0, 5}).Event(0, {0x90, 60, 100}).Event(96, {0xB0, 7, 90}).Event(0, {0x80, 60, 0})
        .Event(96, {0x90, 62, 100}).End(96);
    Opened opened(MakeSmf(0, 96, {t}));
    ASSERT_NE(opened.file, nullptr);
    ASSERT_EQ(opened.file->Restart(opened.output, 600), 0);
    const std::vector<SentEvent> sent = DrainQueue(opened.output);
    std::vector<std::pair<int32_t, uint8_t>> statuses;
    for (const SentEvent& e : sent)
        statuses.push_back({e.time, e.bytes[0]});
    // 500 ms is before 600: the controller goes out at 500 - 600, the notes not.
    const std::vector<std::pair<int32_t, uint8_t>> expect = {{-600, 0xC0}, {-100, 0xB0}, {400, 0x90}, {900, 0xFF}};
    EXPECT_EQ(statuses, expect);
}

TEST(VosMomMidifileDamage, RefusedOrCut)
{
    // sent counts the end of track as well, so an intact track with one note gives 2. Tracks built
    // here without End give only what could be read before the damage.
    struct Case
    {
        const char* label;
        std::vector<uint8_t> bytes;
        bool opens;
        int32_t tracks;
        size_t sent;
    };
    SmfTrack one;
    one.Event(0, {0x90, 60, 100}).End();
    std::vector<uint8_t> good = MakeSmf(0, 96, {one});
    std::vector<uint8_t> divisionZero = good;
    divisionZero[12] = divisionZero[13] = 0;
    std::vector<uint8_t> negativeCount = good;
    // The high byte of the track count; 0xFF01 is negative as a signed 16-bit number.
    negativeCount[10] = 0xFF;
    std::vector<uint8_t> longChunk = MakeSmf(1, 96, {one, one});
    longChunk[18] = 0x7F;  // first track claims ~2 GB: cut at the file's end, the second ignored
    std::vector<uint8_t> negativeChunk = MakeSmf(1, 96, {one, one});
    // The same byte as above, now making the length negative as a signed 32-bit number. The result
    // is the same as for the long chunk: one track, two events.
    negativeChunk[18] = 0xFF;
    // 13 bytes leave the division one byte short, so the file is refused. 18 bytes hold the whole
    // header and only the name of the first chunk, so the file opens with no tracks.
    std::vector<uint8_t> headerCut(good.begin(), good.begin() + 13);
    std::vector<uint8_t> chunkHeaderCut(good.begin(), good.begin() + 18);
    SmfTrack badMeta;
    // The meta event claims 127 bytes and one follows. The note before it must still be sent.
    badMeta.Event(0, {0x90, 60, 100}).Event(0, {0xFF, 0x01, 0x7F, 'x'});
    SmfTrack endlessDelta;
    // The top bit is set in every byte, so the delta time does not end before the track does.
    endlessDelta.Raw({0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81});
    SmfTrack noStatus;
    noStatus.Event(0, {0x3C}).Event(0, {0x90, 60, 100});
    SmfTrack sysexTooLong;
    // The five length bytes spell 0xFFFFFFFF, which is -1 when read as signed, while a single data
    // byte follows.
    sysexTooLong.Event(0, {0xF0, 0x8F, 0xFF, 0xFF, 0xFF, 0x7F, 0x01});
    SmfTrack hugeDelta;
    // At division 1 and 500 ms per quarter, one such delta is about 1.3 x 10^11 ms, far above what
    // a 32-bit time holds. Both events must still arrive; their times are not checked.
    hugeDelta.Event(0x0FFFFFFF, {0x90, 60, 1}).Event(0x0FFFFFFF, {0x90, 61, 1});
    const Case cases[] = {
        {"good", good, true, 1, 2},
        {"division 0", divisionZero, false, 0, 0},
        {"negative track count", negativeCount, false, 0, 0},
        {"header cut", headerCut, false, 0, 0},
        {"chunk header cut", chunkHeaderCut, true, 0, 0},
        {"chunk longer than the file", longChunk, true, 1, 2},
        {"chunk length negative", negativeChunk, true, 1, 2},
        {"meta past the track", MakeSmf(0, 96, {badMeta}), true, 1, 1},
        {"endless delta", MakeSmf(0, 96, {endlessDelta}), true, 1, 0},
        {"data byte without status", MakeSmf(0, 96, {noStatus}), true, 1, 1},
        {"sysex longer than the track", MakeSmf(0, 96, {sysexTooLong}), true, 1, 0},
        {"huge deltas", MakeSmf(0, 1, {hugeDelta}), true, 1, 2},
        {"not a midi file", std::vector<uint8_t>{'R', 'I', 'F', 'F', 0, 0}, false, 0, 0},
    };
    for (const Case& c : cases)
    {
        Opened opened(c.bytes);
        EXPECT_EQ(opened.file != nullptr, c.opens) << c.label;
        if (!opened.file)
            continue;
        EXPECT_EQ(opened.file->GetInfo(VOSMOMFILE_INFO_TRACK_COUNT), c.tracks) << c.label;
        EXPECT_EQ(opened.Sequence().size(), c.sent) << c.label;
    }
}

TEST(VosMomMidifileInfo, KindMimeAndUnknownKeys)
{
    Opened opened(MakeSmf(0, 96, {SmfTrack().End()}));
    ASSERT_NE(opened.file, nullptr);
    EXPECT_EQ(opened.file->GetInfo(VOSMOMFILE_INFO_KIND), 0);
    // The MIME type comes back as a pointer inside the integer result.
    EXPECT_STREQ(reinterpret_cast<const char*>(opened.file->GetInfo(VOSMOMFILE_INFO_MIME)), "audio/midi");
    EXPECT_EQ(opened.file->GetInfo(99), -999);
    EXPECT_EQ(opened.file->GetIndexedInfo(VOSMOMFILE_INFO_CHUNK, 1), -999);
    // The chunk pointer leads straight into the caller's buffer, just after the 14 header bytes,
    // so the file holds no copy and the buffer must outlive it.
    EXPECT_EQ(opened.file->GetIndexedInfo(VOSMOMFILE_INFO_CHUNK, 0),
              reinterpret_cast<intptr_t>(opened.bytes.data() + 14));
    struct Kind
    {
        int32_t kind;
        const char* mime;
    };
    const Kind kinds[] = {{0, "audio/midi"}, {1, "application/vnd.halvo"}, {2, "application/vnd.smaf"},
                          {3, "audio/x-mod"}, {4, "application/vnd.halvo"}, {5, nullptr}, {6, nullptr},
                          {7, "audio/mobile-xmf"}, {8, "audio/mobile-xmf"}, {9, "audio/mfi"}, {-996, nullptr}};
    for (const Kind& k : kinds)
    {
        const char* mime = VosMomMimeTypeForKind(k.kind);
        // Kinds without a MIME type return null, from which no std::string can be made, so both
        // sides use "-" in its place.
        EXPECT_EQ(std::string(mime ? mime : "-"), std::string(k.mime ? k.mime : "-")) << k.kind;
    }
}

}  // namespace
