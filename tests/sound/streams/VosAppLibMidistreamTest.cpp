// The MIDI stream node over a stand-in synthesizer that plays a steady level:
// the fade-in after every Play, the fade-out a second before the player's
// end, the listening map, the kind's extension and the refused call.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "sound/dsp/VosDspTables.h"
#include "sound/midi/VosMomMidifile.h"
#include "sound/streams/VosAppLibGenericstream.h"
#include "sound/streams/VosAppLibMidistream.h"
#include "sound/streams/VosAppLibMidistreamFile.h"
#include "tests/common/TempFolder.h"
#include "tests/sound/midi/SmfBuilder.h"
#include "tests/sound/modules/FakeSynthModule.h"
#include "tests/sound/streams/StreamTestSupport.h"

namespace vos_app_lib_midistream_test
{

using namespace stream_test;

namespace {

// Half of full scale, 0x800000. It is far from both silence and full level, so a gain applied to
// it shows in the samples.
constexpr int32_t kLevel = kOne / 2;

// Renders a steady half-scale level into every block.
class SteadySynth : public FakeSynthModule
{
public:
    // Ignores its events and sounds whether or not a note is on. Any change of level in the output
    // therefore comes from the stream node and not from the music.
    void Render(void* buffer, void*) override
    {
        // A format that gives 0 channels counts as stereo.
        const int32_t samples = opened.format.framesPerBlock * (opened.format.channels ? opened.format.channels : 2);
        std::fill_n(static_cast<int32_t*>(buffer), samples, kLevel);
    }
};

class SteadySynthRegistration
{
public:
    SteadySynthRegistration()
    {
        VosMomSynthHooks hooks{&ReadBank, &CreateBank, &CreateSynth};
        VosMomRegisterSynth(&hooks);
    }
    ~SteadySynthRegistration() { VosMomRegisterSynth(nullptr); }

private:
    static unsigned char* ReadBank(VosContext*, int32_t* length, int32_t* reduced, int32_t* gain)
    {
        auto* image = static_cast<unsigned char*>(KxMalloc(8));
        // The bank's content plays no part: CreateBank ignores the image, and the synthesizer
        // renders without it.
        std::memcpy(image, "RIFFbank", 8);
        *length = 8;
        *reduced = 0;
        *gain = 0;
        return image;
    }
    static KxBase* CreateBank(const unsigned char*, int32_t, int32_t, VosMomDls** bank)
    {
        // The returned module and the one passed out through `bank` are the same object.
        auto* module = new KxBase();
        module->Init();
        *bank = reinterpret_cast<VosMomDls*>(module);
        return module;
    }
    static VosMomR* CreateSynth() { return new SteadySynth(); }
};

// One note that ends at `ms` (120 beats per minute, 500 ticks a beat: a tick is a millisecond).
std::vector<uint8_t> NoteUntil(int32_t ms)
{
    // The note-off is `ms` ticks after the note-on at 0, and the track ends there, so `ms` is also
    // the length in milliseconds.
    SmfTrack track;
    track.Tempo(0, 500000).Event(0, {0x90, 60, 100}).Event(static_cast<uint32_t>(ms), {0x80, 60, 0});
    track.End();
    return MakeSmf(0, 500, {track});
}

// Opens the MIDI node directly, without the generic stream around it, so fades are seen as the
// node makes them.
class MidiStream : public testing::Test
{
protected:
    VosAppLibMidistream* Open(const std::vector<uint8_t>& smf)
    {
        // Copied into the fixture, because callers pass temporaries while the node is given a
        // pointer to the bytes and plays from them.
        m_smf = smf;
        m_format = BlockFormat();
        const VosMidistreamOptions options{8, 0};
        const VosFxInitRecord init{static_cast<int32_t>(sizeof(VosFxInitRecord)), nullptr, 0, 0, &m_c.sound, {}};
        VosMomConfig config{};
        config.size = sizeof config;
        config.context = &m_c.sound;
        config.format.size = sizeof config.format;
        config.format.sampleRate = 44100;
        config.format.channels = 2;
        const VosMomMidifileFlags flags{static_cast<int32_t>(sizeof(VosMomMidifileFlags)), 0, 0, 0, &m_c.sound};
        m_node = VosAppLibMidistream::CreateAndOpen(&options, &init, &m_format, m_smf.data(),
                                                    static_cast<int32_t>(m_smf.size()), &config, &flags);
        return m_node;
    }
    ~MidiStream() override
    {
        if (m_node)
            m_node->Release();
    }
    // Starts from zeros and drops the result of Process; tests that need the result call the node
    // themselves.
    std::vector<int32_t> Block()
    {
        std::vector<int32_t> block(2048, 0);
        m_node->Process(block.data(), &m_info);
        return block;
    }

    SteadySynthRegistration m_registration;
    Contexts m_c;
    std::vector<uint8_t> m_smf;
    VosFxFormat m_format{};
    VosFxBlockInfo m_info{64, nullptr, nullptr, 0, nullptr, {}};
    VosAppLibMidistream* m_node = nullptr;
};

TEST_F(MidiStream, EveryPlayFadesInWithinTheFirstBlockInStepsOfTenFrames)
{
    ASSERT_NE(nullptr, Open(NoteUntil(10000)));
    EXPECT_STREQ(".mid", m_node->GetFileExtension());
    const int32_t* table = GetMidiGainTable();
    // The second pass shows that the fade-in belongs to each Play and not just to the first block
    // after opening.
    for (int play = 0; play < 2; ++play)
    {
        m_node->Play(0, 0, 0);
        const std::vector<int32_t> first = Block();
        // 20 samples are ten stereo frames, one step of the fade.
        for (int32_t s = 0; s < 20; ++s)
            EXPECT_EQ(0, first[static_cast<size_t>(s)]) << "the first step is silent";
        // Frame 1020 is in the last step: 4 frames left, index 127 - 4 x 127 / 1024 = 127.
        EXPECT_EQ(static_cast<int32_t>(static_cast<int64_t>(kLevel) * table[127] >> 24), first[2040]);
        // Frame 500: 524 frames left before its step, index 127 - 524 x 127 / 1024 = 63.
        EXPECT_EQ(static_cast<int32_t>(static_cast<int64_t>(kLevel) * table[63] >> 24), first[1000]);
        // The fade must be over at the block's end: here every sample is the exact level again.
        const std::vector<int32_t> second = Block();
        EXPECT_TRUE(std::all_of(second.begin(), second.end(), [](int32_t s) { return s == kLevel; }));
        m_node->Stop();
    }
}

TEST_F(MidiStream, TenSecondsFadeOutOverTheirLastSecond)
{
    ASSERT_NE(nullptr, Open(NoteUntil(10000)));
    m_node->Play(0, 0, 0);
    int64_t lastLoud = -1, firstSilentAfterFade = -1;
    // 500 blocks are 512000 frames, about 11.6 s, enough to pass the end at frame 441000.
    for (int64_t b = 0; b < 500; ++b)
    {
        const std::vector<int32_t> block = Block();
        // Block 0 holds the fade-in and is left out. Both ends must be at the level, so a block in
        // which the fade-out begins does not count.
        if (b > 0 && block.front() == kLevel && block.back() == kLevel)
            lastLoud = b;
        // Keeps the first silent block found. The search begins after block 300, far ahead of the
        // fade.
        if (firstSilentAfterFade < 0 && b > 300 &&
            std::all_of(block.begin(), block.end(), [](int32_t s) { return s == 0; }))
            firstSilentAfterFade = b;
    }
    // The fade starts at frame 441000 - 44100 = 396900: in block 387 (from frame 396288).
    EXPECT_EQ(386, lastLoud);
    // It stays -1 when no block was silent, and the arithmetic below would then mean nothing.
    ASSERT_GT(firstSilentAfterFade, 0);
    // Together with the next check this admits blocks 427 to 430: block 430 ends at 441344, within
    // 442024, and block 427 starts at 437248, past 436900.
    EXPECT_LE((firstSilentAfterFade + 1) * 1024, 441000 + 1024) << "silent after frame 441000";
    EXPECT_GT(firstSilentAfterFade * 1024, 396900 + 40000) << "the fade lasts about a second";
}

TEST_F(MidiStream, ASourceUnderOneSecondNeverFadesOut)
{
    ASSERT_NE(nullptr, Open(NoteUntil(500)));
    m_node->Play(0, 0, 0);
    // Holds the fade-in, so it is not compared.
    Block();
    // 100 blocks run for about 2.3 s, well past the end at 500 ms, and the level must hold all the
    // way.
    for (int b = 0; b < 100; ++b)
        ASSERT_EQ(kLevel, Block()[1000]) << b;
}

TEST_F(MidiStream, ABlockWithoutItsRecordIsRefused)
{
    ASSERT_NE(nullptr, Open(NoteUntil(1000)));
    std::vector<int32_t> block(2048, 3);
    EXPECT_EQ(-999, m_node->Process(block.data(), nullptr));
    // The 3 is still there: the call was refused before the block was touched.
    EXPECT_EQ(3, block[0]);
}

TEST_F(MidiStream, ForwardPlayerRenderHandsTheRecordToTheSynthesizersCommand)
{
    // Made without CreateAndOpen, so it has no player to forward to.
    VosAppLibMidistream bare;
    int32_t record[4] = {16, 1, 2, 3};
    EXPECT_EQ(0, bare.ForwardPlayerRender(record, 5, 6)) << "nothing without a player";

    ASSERT_NE(nullptr, Open(NoteUntil(1000)));
    // The synthesizer that the open above created.
    ASSERT_NE(nullptr, FakeSynthModule::last);
    EXPECT_EQ(7, m_node->ForwardPlayerRender(record, 5, 6));
    ASSERT_EQ(1u, FakeSynthModule::last->commands.size());
    // Compares addresses: the synthesizer must receive the caller's own record and not a copy of
    // it.
    EXPECT_EQ(record, FakeSynthModule::last->commands[0]);
}

TEST_F(MidiStream, TheGenericStreamOpensAMidiFileAsMidi)
{
    // A local that outlives the stream, which is released at the end of this test.
    const std::vector<uint8_t> smf = NoteUntil(3000);
    const VosFxFormat format = BlockFormat();
    const VosFxInitRecord init{static_cast<int32_t>(sizeof(VosFxInitRecord)), nullptr, 0, 0, &m_c.sound, {}};
    VosGenericStreamOpen record{};
    record.size = sizeof record;
    record.data = smf.data();
    record.dataSize = static_cast<int32_t>(smf.size());
    record.name = "song.mid";
    record.init = &init;
    record.format = &format;
    record.context = &m_c.sound;
    record.midiGain = kOne;
    record.audioGain = kOne;
    record.renderInPlace = 1;
    VosAppLibGenericstream* stream = VosAppLibGenericstream::CreateAndOpen(&record);
    ASSERT_NE(nullptr, stream);
    // Exactly one of the two nodes exists, and it shows which kind the source was taken for.
    EXPECT_NE(nullptr, stream->GetMidiNode());
    EXPECT_EQ(nullptr, stream->GetAudioNode());
    EXPECT_STREQ(".mid", stream->GetFileExtension());
    EXPECT_EQ(3000, stream->GetLength());
    EXPECT_EQ(nullptr, stream->GetComposerNode());
    stream->Release();
}

TEST_F(MidiStream, AFileNodeKeepsTheBytesItOpenedAndRefusesEmptyOrMissingFiles)
{
    TempFolder folder;
    const std::vector<uint8_t> smf = NoteUntil(2000);
    const std::string song = folder.Write("song.mid", std::string(smf.begin(), smf.end()));
    const std::string empty = folder.Write("empty.mid", "");
    const std::string text = folder.Write("text.mid", "not a midi file");
    m_format = BlockFormat();
    const VosMidistreamOptions options{8, 0};
    const VosFxInitRecord init{static_cast<int32_t>(sizeof(VosFxInitRecord)), nullptr, 0, 0, &m_c.sound, {}};
    const VosMomMidifileFlags flags{static_cast<int32_t>(sizeof(VosMomMidifileFlags)), 0, 0, 0, &m_c.sound};
    auto open = [&](const std::string& path) {
        // Filled in anew for each open, so nothing one attempt may have written into it reaches
        // the next.
        VosMomConfig config{};
        config.size = sizeof config;
        config.context = &m_c.sound;
        config.format.size = sizeof config.format;
        config.format.sampleRate = 44100;
        config.format.channels = 2;
        return VosAppLibMidistreamFile::CreateAndOpenFile(&options, &init, &m_format, path.c_str(), &config, &flags);
    };
    // Four ways to fail: a file without bytes, bytes that are not MIDI, a path with no file behind
    // it and an empty path.
    for (const std::string& refused : {empty, text, folder / "missing.mid", std::string()})
        EXPECT_EQ(nullptr, open(refused)) << refused;

    // Held in a local and not in m_node, so the fixture's destructor does not release it and the
    // test has to.
    VosAppLibMidistreamFile* node = open(song);
    ASSERT_NE(nullptr, node);
    EXPECT_EQ(static_cast<int32_t>(smf.size()), node->GetFileSize());
    EXPECT_EQ(2000, node->GetLength());
    EXPECT_STREQ(".mid", node->GetFileExtension());
    // The file may go away: the node plays the bytes it read.
    std::remove(song.c_str());
    node->Play(0, 0, 0);
    std::vector<int32_t> block(2048, 0);
    // The first block holds the fade-in; the level is checked in the second.
    EXPECT_EQ(0, node->Process(block.data(), &m_info));
    EXPECT_EQ(0, node->Process(block.data(), &m_info));
    EXPECT_EQ(kLevel, block[1000]);
    node->Release();
}

TEST(ListeningMap, WhatWasSentIsKept)
{
    struct Step
    {
        // The low byte is the status with the channel in its lower four bits, then come the two
        // data bytes. 0x503C93 is a note-on for channel 3, key 0x3C, velocity 0x50.
        uint32_t message;
        int32_t channel, key, velocity, msb, lsb, bank, program;
    };
    // Each step's message, then what the map holds for its channel afterwards.
    const Step steps[] = {
        {0x407C90, 0, 0x7C, 0x40, 0, 0, 0, 0},   // note on
        {0x007C90, 0, 0x7C, 0, 0, 0, 0, 0},      // velocity 0 ends it
        {0x503C93, 3, 0x3C, 0x50, 0, 0, 0, 0},   // note on, channel 3
        {0x003C83, 3, 0x3C, 0, 0, 0, 0, 0},      // note off
        {0x7900B0, 0, 0, 0, 121, 0, 121, 0},     // bank MSB 121 (General MIDI 2 melody)
        {0x0320B0, 0, 0, 0, 121, 3, 30979, 0},   // LSB 3: 121 x 256 + 3
        {0x7900B0, 0, 0, 0, 121, 3, 121, 0},     // MSB 121 again keeps the LSB
        {0x0500B0, 0, 0, 0, 5, 0, 5, 0},         // MSB 5 alone resets the LSB
        {0x0019C0, 0, 0, 0, 5, 0, 5, 0x19},      // program change
        {0x0040B0 | (7u << 8), 0, 0, 0, 5, 0, 5, 0x19},  // other controllers are ignored
    };
    // The map is not cleared between steps, so each row also relies on the rows before it: bank
    // MSB 121 with LSB 3 needs both earlier messages.
    ListeningMap map{};
    map.Clear();
    for (const Step& s : steps)
    {
        // The 3 marks a short message, whose bytes are packed in the last field.
        VosMomEvent event{0, nullptr, 3, s.message};
        map.Update(&event);
        SCOPED_TRACE(s.message);
        // For rows that are not notes this looks at key 0, which must still be silent.
        EXPECT_EQ(s.velocity, map.notes[s.channel][s.key]);
        EXPECT_EQ(s.msb, map.bankMsb[s.channel]);
        EXPECT_EQ(s.lsb, map.bankLsb[s.channel]);
        // The bank is not simply built from the two fields above. After MSB 121 is sent again the
        // LSB is still 3, yet the bank is 121 and not 30979: the LSB counts again once it is sent.
        EXPECT_EQ(s.bank, map.bank[s.channel]);
        EXPECT_EQ(s.program, map.program[s.channel]);
    }
    VosMomEvent sysex{0, nullptr, 6, 0x7F7E7DF0};
    map.Update(&sysex);  // a long message: ignored
    // A null event is accepted and skipped.
    map.Update(nullptr);
    map.Clear();
    EXPECT_EQ(0, map.bank[0]);
}

}  // namespace

}  // namespace vos_app_lib_midistream_test
