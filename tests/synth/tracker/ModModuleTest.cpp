// Tracker modules: the period table, message packing, the tag table, a small
// song played with its periods, speeds, breaks and slides, the custom bank,
// and hostile modules refused without harm.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "base/KxContext.h"
#include "sound/VosContext.h"
#include "sound/midi/VosMomMidifile.h"
#include "sound/modules/VosMomSniff.h"
#include "synth/dls/VosMomDls.h"
#include "synth/tracker/ModModule.h"
#include "synth/documents/VosMomFileNode.h"
#include "synth/tracker/VosMomMidifileMetaMod.h"
#include "tests/synth/tracker/ModTestSupport.h"

namespace mod_module_test
{

using namespace mod_test;

namespace {

int32_t Record(void* context, uint32_t message, int32_t time)
{
    return static_cast<RecordingOutput*>(context)->SendMessage(message, time);
}

std::vector<Sent> Play(const std::string& bytes, int32_t* result = nullptr)
{
    ModModule m;
    RecordingOutput out;
    EXPECT_EQ(0, m.Parse(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int32_t>(bytes.size())));
    const int32_t r = m.Sequence(&Record, &out);
    if (result)
        *result = r;
    else
        EXPECT_EQ(0, r);
    return out.sent;
}

// The messages of one channel and status, in order.
std::vector<Sent> Only(const std::vector<Sent>& all, int32_t channel, int32_t status, int32_t data1 = -1)
{
    std::vector<Sent> out;
    for (const Sent& s : all)
        if (s.Channel() == channel && s.Status() == status && (data1 < 0 || s.Data1() == data1))
            out.push_back(s);
    return out;
}

std::vector<Sent> NotesOn(const std::vector<Sent>& all, int32_t channel)
{
    std::vector<Sent> out;
    for (const Sent& s : Only(all, channel, 0x90))
        if (s.Data2() > 0)
            out.push_back(s);
    return out;
}

TEST(ModPeriods, NearestOfTheTable)
{
    struct Case { int32_t period, note; };
    const Case cases[] = {{1712, 36}, {428, 60}, {1700, 36}, {858, 48}, {856, 48}, {56, 95}, {57, 95},
                          {0, 95},    {4095, 36}, {1664, 36} /* tie 1712/1616: the first */, {1663, 37}};
    for (const Case& c : cases)
        EXPECT_EQ(c.note, VosMomModPeriodToNote(c.period)) << c.period;
}

TEST(ModPack, HoldsEachFieldToItsRange)
{
    EXPECT_EQ(0x007F3C93u, VosMomModPack(9, 3, 60, 127, 0));
    EXPECT_EQ(0xFF007FFFu, VosMomModPack(20, 20, 200, -5, 300));
    EXPECT_EQ(0x01000000u | 0xC0u, VosMomModPack(0xC, 0, 0, 0, 1));
    char name[10];
    const std::pair<int32_t, const char*> names[] = {{0, "sample_aa"}, {12, "sample_bc"}, {30, "sample_da"}};
    for (const auto& n : names)
    {
        VosMomModSampleName(n.first, name);
        EXPECT_STREQ(n.second, name);
    }
}

TEST(ModTags, ChannelsFromTheTag)
{
    const std::pair<const char*, int32_t> tags[] = {
        {"M.K.", 4}, {"FLT4", 4}, {"M!K!", 4}, {"OCTA", 8}, {"FLT8", 8}, {"CD81", 8}, {"TDZ1", 1}, {"TDZ3", 3},
        {"2CHN", 2}, {"9CHN", 9}, {"10CH", 10}, {"16CH", 16}};
    for (const auto& t : tags)
    {
        ModBuilder b(t.second, t.first);
        b.orders[0] = 1;
        const std::string bytes = b.Bytes();
        ModModule m;
        ASSERT_EQ(0, m.Parse(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int32_t>(bytes.size())))
            << t.first;
        EXPECT_EQ(t.second, m.GetChannels()) << t.first;
        EXPECT_EQ(31, m.GetSampleCount());
        EXPECT_EQ(2, m.GetPatternCount());
    }
}

TEST(ModPlay, InitialChannelSetUp)
{
    ModBuilder b;
    b.orders[0] = 1;
    const std::vector<Sent> sent = Play(b.Bytes());
    const int32_t pans[] = {16, 47, 79, 111};
    for (int32_t c = 0; c < 4; ++c)
    {
        const std::vector<Sent> cc = Only(sent, c, 0xB0);
        ASSERT_GE(cc.size(), 6u);
        EXPECT_EQ(32, cc[0].Data1());
        EXPECT_EQ(10, cc[1].Data1());
        EXPECT_EQ(pans[c], cc[1].Data2());
        EXPECT_EQ(101, cc[2].Data1());
        EXPECT_EQ(100, cc[3].Data1());
        EXPECT_EQ(6, cc[4].Data1());
        EXPECT_EQ(96, cc[4].Data2());
        EXPECT_EQ(38, cc[5].Data1());
        const std::vector<Sent> pc = Only(sent, c, 0xC0);
        ASSERT_FALSE(pc.empty());
        EXPECT_EQ(c, pc[0].Data1());
        EXPECT_EQ(0, pc[0].time);
    }
}

// A two-position song: speed 3 (60 ms rows) from row 0, a sample change,
// a volume slide from 3, a portamento, a pattern break to row 12 and an
// ignored speed of 125.
std::string Song()
{
    ModBuilder b;
    b.songLength = 2;
    b.orders[0] = 0;
    b.orders[1] = 1;
    b.Set(0, 0, 0, {1, 428, 0xF, 3});
    b.Set(0, 0, 1, {2, 1712, 0, 0});
    b.Set(0, 1, 0, {2, 428, 0, 0});
    b.Set(0, 2, 0, {0, 0, 0xC, 3});
    b.Set(0, 3, 0, {0, 0, 0xA, 0x01});
    b.Set(0, 4, 0, {0, 0, 0xA, 0x01});
    b.Set(0, 5, 1, {0, 0, 0x1, 0x10});
    b.Set(0, 6, 0, {0, 0, 0xD, 0x12});
    b.Set(1, 11, 0, {1, 1712, 0, 0});  // skipped by the break
    b.Set(1, 12, 0, {1, 856, 0xF, 125});
    b.Set(1, 13, 1, {0, 0, 0xF, 0x06});  // back to 120 ms rows
    return b.Bytes();
}

TEST(ModPlay, PeriodsSpeedsBreaksAndSlides)
{
    const std::vector<Sent> sent = Play(Song());

    // Notes of channel 0: 60 at 0, 60 again at 60 (row 1), 48 at row 12 of
    // the second position: seven 60 ms rows later, at 420.
    const std::vector<Sent> on0 = NotesOn(sent, 0);
    ASSERT_EQ(3u, on0.size());
    EXPECT_EQ(60, on0[0].Data1());
    EXPECT_EQ(0, on0[0].time);
    EXPECT_EQ(60, on0[1].time);
    EXPECT_EQ(48, on0[2].Data1());
    EXPECT_EQ(420, on0[2].time);
    const std::vector<Sent> on1 = NotesOn(sent, 1);
    ASSERT_EQ(1u, on1.size());
    EXPECT_EQ(36, on1[0].Data1());

    // The sample change from 1 to 2 sends program change 1 before its note on.
    const auto pc = std::find_if(sent.begin(), sent.end(), [](const Sent& s) {
        return s.Channel() == 0 && s.Status() == 0xC0 && s.Data1() == 1 && s.time == 60;
    });
    ASSERT_NE(sent.end(), pc);
    const auto note = std::find_if(pc, sent.end(), [](const Sent& s) { return s.Channel() == 0 && s.Status() == 0x90; });
    ASSERT_NE(sent.end(), note);
    EXPECT_EQ(127, note->Data2());
    // ... and the note before it ends first (note on with velocity 0).
    const auto off = std::find_if(sent.begin(), pc, [](const Sent& s) {
        return s.Channel() == 0 && s.Status() == 0x90 && s.Data2() == 0 && s.time == 60;
    });
    EXPECT_NE(pc, off);

    // Volume 3 at row 2 (120 ms), slide -1 per tick on row 3 (180, 200, 220)
    // and row 4 (240, 260, 280), staying at 0.
    const std::vector<Sent> vol = Only(sent, 0, 0xB0, 11);
    std::vector<std::pair<int32_t, int32_t>> got;
    for (const Sent& s : vol)
        got.emplace_back(s.time, s.Data2());
    const std::vector<std::pair<int32_t, int32_t>> want = {{120, 6},  {180, 4},  {200, 2}, {220, 0},
                                                           {240, 0},  {260, 0},  {280, 0}, {420, 126}};
    EXPECT_EQ(want, got);

    // Portamento up 0x10 on row 5 (300 ms): the bend rises by 16 per tick.
    const std::vector<Sent> bend = Only(sent, 1, 0xE0);
    ASSERT_EQ(3u, bend.size());
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(300 + 20 * i, bend[static_cast<size_t>(i)].time);
        EXPECT_EQ(8192 + 16 * (i + 1), bend[static_cast<size_t>(i)].Data1() | bend[static_cast<size_t>(i)].Data2() << 7);
    }

    // Row 12 lasts 60 ms (the 125 ignored), rows 13 to 63 120 ms: the song
    // ends at 420 + 60 + 51 x 120 = 6600; both channels stop two rows later.
    const std::vector<Sent> last = Only(sent, 0, 0x90);
    EXPECT_EQ(0, last.back().Data2());
    EXPECT_EQ(6600 + 240, last.back().time);
    EXPECT_EQ(6600 + 240, Only(sent, 1, 0x90).back().time);
}

TEST(ModPlay, RowsLast120MsWithoutASpeed)
{
    ModBuilder b;
    b.Set(0, 0, 2, {3, 214, 0, 0});
    b.Set(0, 5, 2, {3, 107, 0, 0});
    b.orders[1] = 1;  // two patterns, song length 1: only pattern 0 plays
    const std::vector<Sent> sent = Play(b.Bytes());
    const std::vector<Sent> on = NotesOn(sent, 2);
    ASSERT_EQ(2u, on.size());
    EXPECT_EQ(72, on[0].Data1());
    EXPECT_EQ(84, on[1].Data1());
    EXPECT_EQ(600, on[1].time);
    EXPECT_EQ(64 * 120 + 240, Only(sent, 2, 0x90).back().time);
}

TEST(ModPlay, SongLengthIsHeldToTheOrderTable)
{
    ModBuilder b;
    b.songLength = 200;
    for (int i = 0; i < 128; ++i)
        b.orders[i] = static_cast<uint8_t>(i % 2);
    b.Set(0, 0, 0, {1, 428, 0, 0});
    const std::string bytes = b.Bytes();
    ModModule m;
    ASSERT_EQ(0, m.Parse(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int32_t>(bytes.size())));
    EXPECT_EQ(128, m.GetSongLength());
    const std::vector<Sent> sent = Play(bytes);
    EXPECT_EQ(128 * 64 * 120 + 240, Only(sent, 0, 0x90).back().time);
    EXPECT_EQ(64u, NotesOn(sent, 0).size());  // pattern 0 plays 64 times
}

TEST(ModPlay, AFailingSendEndsSequencingWithItsResult)
{
    const std::string bytes = Song();
    ModModule m;
    ASSERT_EQ(0, m.Parse(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int32_t>(bytes.size())));
    RecordingOutput out;
    out.failAfter = 40;
    EXPECT_EQ(-998, m.Sequence(&Record, &out));
    EXPECT_EQ(40u, out.sent.size());
}

struct HostileCase
{
    const char* name;
    std::string bytes;
};

TEST(ModHostile, RefusedWithoutHarm)
{
    ModBuilder ok;
    ok.orders[0] = 1;
    ok.samples[0].words = 100;
    const std::string good = ok.Bytes();

    ModBuilder zeros;
    ModBuilder unknown(4, "XYZW");
    unknown.orders[0] = 1;
    ModBuilder manyPatterns;
    manyPatterns.orders[5] = 200;
    std::string shortPatterns = good.substr(0, 1084 + 1024 * 2 - 1);
    std::string shortSamples = good.substr(0, good.size() - 1);

    const HostileCase cases[] = {
        {"empty", ""},
        {"header only", good.substr(0, 1084)},
        {"header and one byte, orders of zeros", zeros.Bytes().substr(0, 1085)},
        {"unknown tag", unknown.Bytes()},
        {"order table of zeros", zeros.Bytes()},
        {"patterns past the end", manyPatterns.Bytes().substr(0, 4000)},
        {"second pattern cut", shortPatterns},
        {"sample data cut", shortSamples},
    };
    for (const HostileCase& c : cases)
    {
        ModModule m;
        EXPECT_EQ(-999, m.Parse(reinterpret_cast<const uint8_t*>(c.bytes.data()), static_cast<int32_t>(c.bytes.size())))
            << c.name;
        RecordingOutput out;
        EXPECT_EQ(-999, m.Sequence(&Record, &out)) << c.name;
        EXPECT_TRUE(out.sent.empty());
    }
    ModModule m;
    EXPECT_EQ(-999, m.Parse(nullptr, 5000));
    EXPECT_EQ(0, m.Parse(reinterpret_cast<const uint8_t*>(good.data()), static_cast<int32_t>(good.size())));
}

TEST(ModSamples, HeaderFieldsLoopsAndRates)
{
    ModBuilder b;
    b.orders[0] = 1;
    b.samples[0] = {100, 0, 64, 0, 1};      // loop length of 2 bytes: not looped
    b.samples[1] = {100, -8, 80, 10, 200};  // volume held to 64; loop cut to the end
    b.samples[2] = {100, 7, 32, 150, 10};   // loop starting past the end: dropped
    b.samples[3] = {50, 1, 10, 5, 20};
    const std::string bytes = b.Bytes();
    ModModule m;
    ASSERT_EQ(0, m.Parse(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int32_t>(bytes.size())));
    EXPECT_STREQ("test song", m.GetTitle());
    const ModSample& s0 = m.GetSample(0);
    EXPECT_EQ(200, s0.length);
    EXPECT_EQ(0, s0.looped);
    EXPECT_EQ(8287, s0.rate);
    const ModSample& s1 = m.GetSample(1);
    EXPECT_EQ(-8, s1.finetune);
    EXPECT_EQ(64, s1.volume);
    EXPECT_EQ(1, s1.looped);
    EXPECT_EQ(20, s1.loopStart);
    EXPECT_EQ(180, s1.loopLength);
    EXPECT_EQ(static_cast<int32_t>(8287.137f * std::pow(2.0f, -8.0f / 96.0f)), s1.rate);
    EXPECT_EQ(0, m.GetSample(2).looped);
    EXPECT_EQ(7, m.GetSample(2).finetune);
    EXPECT_EQ(1, m.GetSample(3).looped);
    EXPECT_EQ(10, m.GetSample(3).loopStart);
    EXPECT_EQ(40, m.GetSample(3).loopLength);
    // Sample data follows the two patterns, one sample after the other.
    EXPECT_EQ(reinterpret_cast<const int8_t*>(bytes.data()) + 1084 + 2 * 64 * 4 * 4, s0.data);
    EXPECT_EQ(s0.data + 200, s1.data);
}

TEST(ModHandler, BuildsRegistersAndRemovesItsBank)
{
    ModBuilder b;
    b.orders[0] = 1;
    b.samples[0] = {100, 0, 64, 0, 0};
    b.samples[1] = {100, -8, 32, 10, 20};
    const std::string bytes = b.Bytes();

    KxContext app("Gemvane", false);
    VosContext sound;
    sound.Init(&app);
    VosMomMidifileFlags flags{sizeof(VosMomMidifileFlags), 0, -3, 0, &sound};
    VosMomMetaAnalyse record;
    record.soundContext = &sound;
    record.openFlags = &flags;
    RecordingOutput out;
    VosMomMidifileMetaMod* mod = new VosMomMidifileMetaMod();
    ASSERT_TRUE(mod->Open(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int32_t>(bytes.size()), &out,
                          &record));
    const std::vector<std::pair<int32_t, intptr_t>> values = {{VOSMOM_KEY_MOD_TRANSPOSE, -3},
                                                              {VOSMOM_KEY_MOD_CHANNELS, 4}};
    EXPECT_EQ(values, out.values);
    VosMomDls* bank = mod->GetBank();
    ASSERT_NE(nullptr, bank);
    ASSERT_EQ(1u, out.commands.size());
    EXPECT_EQ(VOSMOM_BANK_REGISTER, out.commands[0].first);
    EXPECT_EQ(bank, out.commands[0].second);

    // Program n plays sample n: one region over every key at unity note 60.
    EXPECT_EQ(31u, bank->GetCollection()->instrumentCount);
    const DlsInstrument* first = FindDlsInstrument(bank, DlsPatchId{}, false);
    ASSERT_NE(nullptr, first);
    ASSERT_EQ(1u, first->regionCount);
    const DlsRegion* r0 = first->regions[0];
    EXPECT_EQ(1 << 24, r0->fixedGain);  // volume 64 = 1.0
    ASSERT_NE(nullptr, r0->wave);
    EXPECT_EQ(8287u, r0->wave->format.sampleRate);
    EXPECT_EQ(200u, r0->wave->length);
    EXPECT_EQ(0, r0->keyRange.low);
    EXPECT_EQ(127, r0->keyRange.high);
    // 8-bit signed samples held as the voice reads 8-bit waves: offset by 128.
    EXPECT_EQ(8, r0->wave->format.bitsPerSample);
    const uint8_t* pcm = static_cast<const uint8_t*>(r0->wave->data);
    EXPECT_EQ(128 - 40, pcm[0]);
    EXPECT_EQ(128 + 40, pcm[1]);

    // The bank's members: one raw sample each, named for its index.
    const VosMomFileNodeCollection* nodes = mod->GetSampleNodes();
    ASSERT_NE(nullptr, nodes);
    ASSERT_EQ(31, nodes->GetCount());
    const struct
    {
        int32_t index;
        const char* name;
    } names[] = {{0, "sample_aa"}, {1, "sample_ab"}, {12, "sample_bc"}, {30, "sample_da"}};
    for (const auto& n : names)
    {
        EXPECT_STREQ(n.name, nodes->GetNode(n.index)->GetName());
        EXPECT_EQ(VOS_FILENODE_SAMPLE, nodes->GetNode(n.index)->kind);
        EXPECT_EQ(1, nodes->GetNode(n.index)->raw);
    }
    EXPECT_EQ(8287, nodes->GetNode(0)->format.rate);
    EXPECT_EQ(200, nodes->GetNode(0)->GetSize());
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(mod->GetModule().GetSample(0).data), nodes->GetNode(0)->GetData());
    const DlsRegion* r1 = bank->GetCollection()->instruments[1]->regions[0];
    EXPECT_EQ(1, bank->GetCollection()->instruments[1]->program);
    EXPECT_EQ(32 << 18, r1->fixedGain);
    ASSERT_NE(nullptr, r1->waveSample);
    EXPECT_EQ(60, r1->waveSample->unityNote);
    EXPECT_EQ(1u, r1->waveSample->loopCount);
    EXPECT_EQ(20u, r1->waveSample->loopStart);
    EXPECT_EQ(40u, r1->waveSample->loopLength);

    EXPECT_EQ(0, mod->Sequence());
    EXPECT_FALSE(out.sent.empty());
    mod->Release();
    ASSERT_EQ(2u, out.commands.size());
    EXPECT_EQ(VOSMOM_BANK_REMOVE, out.commands[1].first);
    EXPECT_EQ(bank, out.commands[1].second);
}

TEST(ModHandler, SnifferMakesItForKindThree)
{
    VosTrackerSetUp();
    ModBuilder b;
    b.orders[0] = 1;
    const std::string bytes = b.Bytes();
    KxContext app("Gemvane", false);
    VosContext sound;
    sound.Init(&app);
    VosMomMetaAnalyse record;
    record.soundContext = &sound;
    RecordingOutput out;
    ASSERT_EQ(0, VosMomAnalyseFile(&record, static_cast<int32_t>(bytes.size()),
                                   reinterpret_cast<const uint8_t*>(bytes.data()), &out, nullptr));
    EXPECT_EQ(VOSMOM_KIND_MOD, record.kind);
    ASSERT_NE(nullptr, record.handler);
    EXPECT_EQ(3, record.handler->GetKind());
    EXPECT_EQ(0, record.handler->Sequence());

    // A damaged module behind a good tag is refused by the handler's open.
    VosMomMetaAnalyse bad;
    bad.soundContext = &sound;
    const std::string cut = bytes.substr(0, 2000);
    EXPECT_EQ(-999, VosMomAnalyseFile(&bad, static_cast<int32_t>(cut.size()),
                                      reinterpret_cast<const uint8_t*>(cut.data()), &out, nullptr));
    EXPECT_EQ(nullptr, bad.handler);
    record.Reset();  // releases the handler while its output still exists
}

} // namespace

}  // namespace mod_module_test
