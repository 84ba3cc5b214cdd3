// A note struck at a time is never ended at that same time: when a chord, a follower or
// a second voice on the channel strikes a pitch whose earlier note ends there, the
// note-off goes out first. Checked over many documents and seeds in the recording of
// the whole piece and past its end, where every note has ended.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <ostream>
#include <utility>
#include <vector>

#include "VoiceTestSupport.h"

namespace voice_restrike_test
{

namespace {

using Values = std::vector<std::pair<const char*, const char*>>;

struct RestrikeCase
{
    const char* name;
    Values lead;     // the document's first voice
    Values second;   // a second voice, when not empty
};

void PrintTo(const RestrikeCase& c, std::ostream* os) { *os << c.name; }

// One channel message of a recorded MIDI file, at its absolute time.
struct RecordedEvent
{
    int64_t time;
    int status, data1, data2;
};

// The channel messages of a format-1 file, track after track, each in file order.
// Returns false when the bytes are not such a file.
bool ReadTracks(const std::vector<uint8_t>& bytes, std::vector<std::vector<RecordedEvent>>& tracks)
{
    size_t at = 0;
    auto u32 = [&](size_t p) {
        return (uint32_t(bytes[p]) << 24) | (uint32_t(bytes[p + 1]) << 16) | (uint32_t(bytes[p + 2]) << 8) | bytes[p + 3];
    };
    auto varLen = [&](size_t& p, size_t end) {
        uint32_t v = 0;
        for (int i = 0; i < 4 && p < end; ++i)
        {
            const uint8_t b = bytes[p++];
            v = (v << 7) | (b & 0x7F);
            if ((b & 0x80) == 0)
                break;
        }
        return v;
    };
    if (bytes.size() < 14 || std::memcmp(bytes.data(), "MThd", 4) != 0)
        return false;
    at = 8 + u32(4);
    while (at + 8 <= bytes.size())
    {
        const size_t end = at + 8 + u32(at + 4);
        if (std::memcmp(&bytes[at], "MTrk", 4) != 0 || end > bytes.size())
            return false;
        std::vector<RecordedEvent> track;
        int64_t time = 0;
        size_t p = at + 8;
        while (p < end)
        {
            time += varLen(p, end);
            if (p >= end)
                return false;
            const uint8_t status = bytes[p++];
            if (status == 0xFF)
            {
                ++p; // meta type
                p += varLen(p, end);
            }
            else if (status == 0xF0 || status == 0xF7)
                p += varLen(p, end);
            else if (status >= 0x80)
            {
                const int kind = status & 0xF0;
                const size_t data = kind == 0xC0 || kind == 0xD0 ? 1 : 2;
                if (p + data > end)
                    return false;
                track.push_back({time, status, bytes[p], data == 2 ? bytes[p + 1] : 0});
                p += data;
            }
            else
                return false; // the recorder writes no running status
        }
        tracks.push_back(std::move(track));
        at = end;
    }
    return true;
}

// Every note-on followed, at its own time, by a note-off of its channel and pitch, and
// every key still sounding after the last event.
std::vector<std::string> CutOffStrikes(const std::vector<RecordedEvent>& events)
{
    std::vector<std::string> faults;
    std::map<std::pair<int, int>, int64_t> struckAt; // (channel, pitch) -> time of the sounding note-on
    auto name = [](const std::pair<int, int>& key) {
        return "channel " + std::to_string(key.first) + " pitch " + std::to_string(key.second);
    };
    for (const RecordedEvent& e : events)
    {
        const int kind = e.status & 0xF0;
        const std::pair<int, int> key(e.status & 0x0F, e.data1);
        if (kind == 0x90 && e.data2 > 0)
            struckAt[key] = e.time;
        else if (kind == 0x80 || kind == 0x90)
        {
            auto it = struckAt.find(key);
            if (it != struckAt.end())
            {
                if (it->second == e.time)
                    faults.push_back(name(key) + " ended at " + std::to_string(e.time) + " where it is struck");
                struckAt.erase(it);
            }
        }
    }
    for (const auto& left : struckAt)
        faults.push_back(name(left.first) + " struck at " + std::to_string(left.second) + " never ends");
    return faults;
}

void KeepRecording(void* data, const uint8_t* bytes, size_t length)
{
    static_cast<std::vector<uint8_t>*>(data)->assign(bytes, bytes + length);
}

// Plays the document as the sound node does (one event queue across blocks of 441
// pulses, each block delivering what is due) with recording on, and returns the file.
std::vector<uint8_t> RecordPlaying(VoiceTestDocument& d, uint32_t seed, int bars)
{
    ZnEngineRandom().SetSeed(seed);
    std::vector<uint8_t> recording;
    d.playing = std::make_unique<PlayingFile>(&d.doc);
    d.doc.SetPlayingFile(d.playing.get());
    d.playing->Start(true, KeepRecording, &recording);
    KxMidiEventList events;
    const int64_t end = bars * VoiceTestDocument::kBarPulses;
    for (int64_t from = 0; from < end; from += 441)
    {
        const int64_t to = from + 441 < end ? from + 441 : end;
        d.doc.RenderBlock((from / VoiceTestDocument::kBarPulses) * VoiceTestDocument::kBarPulses, from, to, nullptr,
                          nullptr, &events, 0, nullptr, false, true, nullptr, false);
    }
    d.Stop();
    return recording;
}

constexpr uint32_t kSeeds = 24;

class VoiceRestrike : public ::testing::TestWithParam<RestrikeCase>
{
};

TEST_P(VoiceRestrike, NoNoteIsEndedWhereItIsStruck)
{
    const RestrikeCase& c = GetParam();
    int strikes = 0;
    for (uint32_t seed = 1; seed <= kSeeds; ++seed)
    {
        VoiceTestDocument d;
        d.SetPiece("Piece Length", "6");
        // Narrow rules make shared pitches between neighbouring chords likely.
        d.SetRule(kZnObjectScaleRule, "1 0 1 0 1 1 0 1 0 1 0 1");
        Gemvane_File_ObjectInstance* lead = d.FirstVoice();
        for (const auto& v : c.lead)
            VoiceTestDocument::Set(lead, v.first, v.second);
        if (!c.second.empty())
        {
            Gemvane_File_ObjectInstance* second = d.AddVoice("Second");
            for (const auto& v : c.second)
                VoiceTestDocument::Set(second, v.first, v.second);
        }
        // Past the end: the piece's last notes are ended there too.
        std::vector<std::vector<RecordedEvent>> tracks;
        ASSERT_TRUE(ReadTracks(RecordPlaying(d, seed, 8), tracks)) << c.name << " seed " << seed;
        for (const std::vector<RecordedEvent>& track : tracks)
        {
            for (const RecordedEvent& e : track)
                if ((e.status & 0xF0) == 0x90 && e.data2 > 0)
                    ++strikes;
            const std::vector<std::string> faults = CutOffStrikes(track);
            EXPECT_TRUE(faults.empty()) << c.name << " seed " << seed << ": " << faults.size() << " faults, first "
                                        << faults.front();
        }
    }
    EXPECT_GT(strikes, 100) << c.name;
}

void Deliver(const uint8_t* bytes, void* data, int64_t time)
{
    static_cast<std::vector<VoiceTestEvent>*>(data)->push_back({time, bytes[0], bytes[1], bytes[2], 3});
}

// A micro note delay moves note-ons past their note time; muting the voice or changing
// its type sends its notes off after those strikes, never before them (which would leave
// the delayed notes sounding) nor at them.
TEST(VoiceNotesOff, ComeAfterDelayedStrikes)
{
    const Values changes[] = {{{"Mute", "Yes"}}, {{"Voice Type", "Ambient"}}};
    for (const Values& change : changes)
        for (uint32_t seed = 1; seed <= 6; ++seed)
        {
            VoiceTestDocument d;
            Gemvane_File_ObjectInstance* voice = d.FirstVoice();
            for (const auto& v : Values{{"Chord Depth", "3"},
                                        {"Micro Note Delay Range", "300"},
                                        {"Micro Note Delay Change", "50"},
                                        {"Micro Note Delay Offset", "200"}})
                VoiceTestDocument::Set(voice, v.first, v.second);
            d.Start(seed);
            // One bar as the sound node plays it, then the change, then everything queued.
            std::vector<VoiceTestEvent> events;
            KxMidiEventList queue;
            for (int64_t from = 0; from < VoiceTestDocument::kBarPulses; from += 441)
            {
                d.doc.RenderBlock(0, from, from + 441, Deliver, &events, &queue, 0, nullptr, false, true, nullptr,
                                  false);
            }
            VoiceTestDocument::Set(voice, change[0].first, change[0].second);
            d.playing->GetOutputList()->MoveAllTo(queue);
            VoiceTestDocument::Drain(queue, events);
            std::vector<RecordedEvent> played;
            for (const VoiceTestEvent& e : events)
                played.push_back({e.time, e.status, e.data1, e.data2});
            const std::vector<std::string> faults = CutOffStrikes(played);
            EXPECT_TRUE(faults.empty()) << change[0].first << " seed " << seed << ": " << faults.size()
                                        << " faults, first " << faults.front();
        }
}

const Values kChord3 = {{"Chord Depth", "3"}, {"Phrase Gaps", "0"}, {"Phrase Gaps Range", "0"}};

INSTANTIATE_TEST_SUITE_P(
    Voice, VoiceRestrike,
    ::testing::Values(
        // Three-note chords stepping through scale degrees share tones from chord to chord.
        RestrikeCase{"fixed pattern degrees",
                     {{"Voice Type", "Fixed Pattern"},
                      {"Patterns", "<100 B 60 1 60 3 60 5 60 7><100 B 30 5 30 3 60 1 120 3>"},
                      {"Pitch", "48"},
                      {"Pitch Range", "24"},
                      {"Chord Depth", "3"},
                      {"Chord Strategy", "Interval Within Scale Rule"},
                      {"Chord Shift/Interval", "2"}},
                     {}},
        RestrikeCase{"chordal harmony", kChord3, {}},
        RestrikeCase{"deep chords with ranges",
                     {{"Chord Depth", "4"},
                      {"Chord Depth Range", "2"},
                      {"Chord Strategy", "Semitone Shift"},
                      {"Chord Shift/Interval", "3"},
                      {"Chord Shift/Interval Range", "4"},
                      {"Pitch Range", "12"}},
                     {}},
        // Semitone shift 0: every chord note is the main note again.
        RestrikeCase{"unison chord",
                     {{"Chord Depth", "3"}, {"Chord Strategy", "Semitone Shift"}, {"Chord Shift/Interval", "0"}},
                     {}},
        RestrikeCase{"short articulation",
                     {{"Chord Depth", "3"},
                      {"Articulation Minimum", "40"},
                      {"Articulation Range", "60"},
                      {"Articulation Change", "30"}},
                     {}},
        RestrikeCase{"chord delay in ticks",
                     {{"Chord Depth", "3"},
                      {"Chord Delay Unit", "Beats (60ths of a)"},
                      {"Chord Delay", "15"},
                      {"Chord Delay Range", "15"}},
                     {}},
        RestrikeCase{"micro note delay",
                     {{"Chord Depth", "3"},
                      {"Micro Note Delay Range", "40"},
                      {"Micro Note Delay Change", "20"}},
                     {}},
        RestrikeCase{"ambient chords",
                     {{"Voice Type", "Ambient"},
                      {"Ambient Units", "Beats (60ths of a)"},
                      {"Ambient Duration", "30"},
                      {"Ambient Duration Range", "60"},
                      {"Ambient Gap Min", "0"},
                      {"Ambient Gap Range", "30"},
                      {"Chord Depth", "2"}},
                     {}},
        // A unison follower on the leader's channel strikes what the leader ends.
        RestrikeCase{"unison follower on the same channel",
                     {{"MIDI Channel", "2"}, {"Pitch Range", "7"}},
                     {{"Voice Type", "Follows"},
                      {"Follow Named Voice", "Default"},
                      {"Follow Strategy", "Semitone Shift"},
                      {"Follow Shift/Interval", "0"},
                      {"MIDI Channel", "2"}}},
        RestrikeCase{"two chord voices sharing a channel",
                     {{"MIDI Channel", "4"}, {"Chord Depth", "2"}, {"Pitch Range", "7"}},
                     {{"MIDI Channel", "4"}, {"Chord Depth", "2"}, {"Pitch Range", "7"}}}),
    [](const ::testing::TestParamInfo<RestrikeCase>& info) {
        std::string name;
        for (const char* p = info.param.name; *p != '\0'; ++p)
            if (std::isalnum(static_cast<unsigned char>(*p)))
                name += *p;
        return name;
    });

} // namespace

}  // namespace voice_restrike_test
