// The example documents compose into valid MIDI through the playback hooks:
// 7-bit data, every note ended, notes on the programs the document sets, and
// the same seed gives the same recording.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "base/KxContext.h"
#include "base/KxMidiEventList.h"
#include "base/KxRandom.h"
#include "composer/runtime/Composer.h"
#include "composer/document/GemvaneParameterTable.h"
#include "composer/document/Gemvane_File.h"
#include "composer/runtime/KxTempoSync.h"
#include "composer/runtime/PlayingFile.h"
#include "composer/core/ZnGlobals.h"
#include "composer/core/ZnRandom.h"

namespace example_documents_test
{

namespace
{
// Generators that would seed themselves from their address get seeds from a
// counter instead, so one seed always gives the same music.
uint32_t g_selfSeedBase = 0;
uint32_t g_selfSeedCount = 0;
uint32_t CountedSelfSeed(const void*)
{
    return g_selfSeedBase + 2654435761u * ++g_selfSeedCount;
}

const char kSeedFolder[] = GEMVANE_SOURCE_DIR "/resources/archives/gemvane_seed/quenvar/brevlin/paks/KX_Gemvane_Seed/";

std::vector<char> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return bytes;
}

struct Message
{
    uint8_t bytes[3];
};

struct Timed
{
    int64_t time;
    uint8_t bytes[3];
    bool operator==(const Timed& o) const
    {
        return time == o.time && bytes[0] == o.bytes[0] && bytes[1] == o.bytes[1] && bytes[2] == o.bytes[2];
    }
};
std::ostream& operator<<(std::ostream& os, const Timed& t)
{
    return os << "{" << t.time << " " << std::hex << int(t.bytes[0]) << " " << std::dec << int(t.bytes[1]) << " "
              << int(t.bytes[2]) << "}";
}

// How a run is played: a player entering further on (note-ons before
// `unheardBefore`, and with `unheardEnds` note-offs up to it, not queued), the
// editor's note marks, a strict scale.
struct Playing
{
    int64_t unheardBefore = INT64_MIN;
    bool unheardEnds = false;
    bool noteFeedback = false;
    bool strictScale = false;
};

struct Composition
{
    std::vector<Message> output;
    std::vector<Timed> timed;  // as delivered, at its pulse
    std::vector<uint8_t> recording;
    std::set<int> programs;    // of the document's melodic voices
    std::set<int> drumNotes;   // of its drum voices
    std::set<std::string> voiceTypes;
};

void Collect(const uint8_t* bytes, void* arg, int64_t)
{
    static_cast<Composition*>(arg)->output.push_back({{bytes[0], bytes[1], bytes[2]}});
}

void CollectTimed(const uint8_t* bytes, void* arg, int64_t pulse)
{
    static_cast<Composition*>(arg)->timed.push_back({pulse, {bytes[0], bytes[1], bytes[2]}});
    Collect(bytes, arg, pulse);
}

void Keep(void* data, const uint8_t* bytes, size_t length)
{
    static_cast<Composition*>(data)->recording.assign(bytes, bytes + length);
}

Composition Compose(const std::string& name, double seconds, uint32_t seed, const Playing& how = Playing())
{
    Composition run;
    std::vector<char> bytes = ReadFile(kSeedFolder + name);
    EXPECT_FALSE(bytes.empty()) << name;
    const auto length = static_cast<int32_t>(bytes.size());
    bytes.push_back(0);

    KxContext context("Gemvane", false);
    KxTempoSync tempoSync(&context);
    ZnEngineRandom();  // its one-time set-up must not use up a counted seed
    g_selfSeedBase = seed;
    g_selfSeedCount = 0;
    KxRandomSetSelfSeedHook(CountedSelfSeed);
    ZnEngineRandom().SetSeed(seed);
    ZnValueChoiceSeed(seed);
    Gemvane_File doc(&context, bytes.data(), length);
    EXPECT_EQ(0, doc.GetLoadResult()) << name;

    TKxElementListIterator<Gemvane_File_ObjectInstance> voices(*doc.GetInstanceList(7));
    while (Gemvane_File_ObjectInstance* voice = voices.Next()) {
        int32_t program = 0, msb = 0, lsb = 0;
        bool hasMsb = false, hasLsb = false, drum = false;
        ParseNoteSpec(voice->GetParameterInstanceByName("Patch")->GetValueText(), &program, &msb, &hasMsb, &lsb,
                      &hasLsb, &drum);
        (drum ? run.drumNotes : run.programs).insert(program);
        run.voiceTypes.insert(voice->GetParameterInstanceByName("Voice Type")->GetValueText());
    }

    doc.SetMidiRecording(true, Keep, &run);
    doc.SetNoteFeedback(how.noteFeedback);
    ZnSetStrictScale(how.strictScale);
    doc.StartPlaying(false);
    KxMidiEventList events;
    int64_t blockStart = 0;
    const double blockMs = 1024.0 * 1000.0 / 44100.0;
    for (double ms = blockMs; ms <= seconds * 1000.0; ms += blockMs) {
        Composer* composer = doc.GetPlayingFile()->GetComposer();
        if (!composer)
            break;
        const auto blockEnd = static_cast<int64_t>(ms * double(composer->GetTempoPerMinute()) / 60000.0);
        composer->SetUnheardBefore(how.unheardBefore, how.unheardEnds);
        doc.RenderBlock(0, blockStart, blockEnd, CollectTimed, &run, &events, 0, nullptr, false, true, nullptr,
                        false);
        blockStart = blockEnd;
    }
    doc.StopPlaying(&events);
    doc.RenderBlock(0, blockStart, blockStart, Collect, &run, &events, 0, nullptr, false, false, nullptr, false);
    KxRandomSetSelfSeedHook(nullptr);
    ZnSetStrictScale(false);
    kx_midi_event* rest = events.TakeEventsUntil(-1);
    for (kx_midi_event* e = rest; e; e = e->next)
        if (!e->cancelled)
            Collect(e->message, &run, 0);
    KxMidiEventList::DeleteChain(rest);
    return run;
}

class ExampleDocument : public ::testing::TestWithParam<std::pair<const char*, const char*>>
{
};

TEST_P(ExampleDocument, ComposesFiveMinutesOfValidMusic)
{
    const std::string name = GetParam().first;
    const Composition run = Compose(name, 300, 7);
    EXPECT_TRUE(run.voiceTypes.count(GetParam().second)) << name << " shows its voice type";

    int program[16];
    std::fill(program, program + 16, -1);
    int sounding[16][128] = {};
    int notes = 0;
    for (const Message& m : run.output) {
        const int kind = m.bytes[0] & 0xF0, channel = m.bytes[0] & 0x0F;
        ASSERT_GE(m.bytes[0], 0x80);
        if (kind != 0xC0 && kind != 0xD0) {
            ASSERT_LT(m.bytes[2], 0x80);
        }
        ASSERT_LT(m.bytes[1], 0x80);
        if (kind == 0xC0)
            program[channel] = m.bytes[1];
        if (kind == 0x90 && m.bytes[2] != 0) {
            ++notes;
            ++sounding[channel][m.bytes[1]];
            if (channel == 9)
                EXPECT_TRUE(run.drumNotes.count(m.bytes[1])) << name << " drum note " << int(m.bytes[1]);
            else
                EXPECT_TRUE(run.programs.count(program[channel]))
                    << name << " channel " << channel << " program " << program[channel];
        } else if (kind == 0x80 || kind == 0x90) {
            if (sounding[channel][m.bytes[1]] > 0)
                --sounding[channel][m.bytes[1]];
        }
    }
    EXPECT_GT(notes, 100) << name;
    for (int c = 0; c < 16; ++c)
        for (int k = 0; k < 128; ++k)
            EXPECT_EQ(0, sounding[c][k]) << name << " left note " << k << " sounding on channel " << c;
    ASSERT_GT(run.recording.size(), 14u);
    EXPECT_EQ(0, std::string(run.recording.begin(), run.recording.begin() + 4).compare("MThd"));
}

TEST_P(ExampleDocument, SameSeedGivesTheSameRecording)
{
    const Composition a = Compose(GetParam().first, 60, 3);
    const Composition b = Compose(GetParam().first, 60, 3);
    EXPECT_EQ(a.recording, b.recording);
    const Composition c = Compose(GetParam().first, 60, 4);
    EXPECT_NE(a.recording, c.recording);
}

// A player entering the piece further on leaves out what it passed over; the
// piece composed without queueing that part goes on exactly as the one that
// queued it: every other message the same, at the same pulse, in the same order.
TEST_P(ExampleDocument, PartLeftUnheardComposesTheSameMusicAfterIt)
{
    const Composition all = Compose(GetParam().first, 40, 5);
    const int64_t ppq = 960;
    struct Case
    {
        double beats;
        bool ends;
    } cases[] = {{0.25, true}, {3.5, true}, {9.75, true}, {9.75, false}, {41.0, true}};
    for (const Case& c : cases)
    {
        Playing how;
        how.unheardBefore = static_cast<int64_t>(c.beats * ppq);
        how.unheardEnds = c.ends;
        const Composition part = Compose(GetParam().first, 40, 5, how);
        std::vector<Timed> heard;
        for (const Timed& m : all.timed)
        {
            const int kind = m.bytes[0] & 0xF0;
            const bool strike = kind == 0x90 && m.bytes[2] != 0;
            const bool end = kind == 0x80 || (kind == 0x90 && m.bytes[2] == 0);
            if (!(strike && m.time < how.unheardBefore) && !(end && c.ends && m.time <= how.unheardBefore))
                heard.push_back(m);
        }
        EXPECT_LT(heard.size(), all.timed.size()) << c.beats << " beats: something was left out";
        EXPECT_EQ(part.timed, heard) << GetParam().first << ", unheard before " << c.beats << " beats";
    }
}

// A fixed pitch reads the harmony only for a strict scale or the editor's
// marks: whether it is gathered changes no message.
TEST_P(ExampleDocument, NoteMarksChangeNoMessage)
{
    for (const bool strict : {false, true})
    {
        Playing marked, plain;
        marked.noteFeedback = true;
        marked.strictScale = plain.strictScale = strict;
        EXPECT_EQ(Compose(GetParam().first, 40, 9, marked).timed, Compose(GetParam().first, 40, 9, plain).timed)
            << GetParam().first << (strict ? ", strict scale" : "");
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, ExampleDocument,
                         ::testing::Values(std::make_pair("ambient.gemvane", "Ambient"),
                                           std::make_pair("fixedpattern.gemvane", "Fixed Pattern"),
                                           std::make_pair("follows.gemvane", "Follows"),
                                           std::make_pair("repeatbar.gemvane", "Repeat Bar"),
                                           std::make_pair("rhythmic.gemvane", "Rhythmic")),
                         [](const ::testing::TestParamInfo<ExampleDocument::ParamType>& info) {
                             std::string name = info.param.first;
                             return name.substr(0, name.find('.'));
                         });
}  // namespace

}  // namespace example_documents_test
