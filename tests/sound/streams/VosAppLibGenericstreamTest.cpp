// The generic stream over audio sources (no synthesizer needed): which node a
// source opens as, rate and channel conversion, the end and looping, fades,
// volume and gain ramps, and the output client's overload guard and start.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <vector>

#include "base/KxStream.h"
#include "sound/output/AomCBuffer.h"
#include "sound/output/AomSession.h"
#include "sound/streams/VosAppLibAudiostream.h"
#include "sound/streams/VosAppLibGenericStreamAom.h"
#include "sound/streams/VosAppLibGenericstream.h"
#include "tests/common/TempFolder.h"
#include "tests/sound/streams/StreamTestSupport.h"

namespace vos_app_lib_genericstream_test
{

using namespace stream_test;

namespace {

// 8192 in 16 bits is a quarter of full scale.
constexpr int16_t kQuarter = 8192;
// A 16-bit sample times 512 is its fixed-point value: 32768 x 512 is kOne, so 8192 x 512 = 4194304
// is a quarter of it.
constexpr int32_t kQuarterFixed = kQuarter * 512;

// Holds one stream at a time. A test that opens several releases the current one first, because
// Open overwrites the pointer; the destructor releases whatever is left.
class GenericStream : public testing::Test
{
protected:
    VosAppLibGenericstream* Open(const std::vector<uint8_t>& source, const char* name = "tone.wav",
                                 uint8_t inPlace = 1)
    {
        // The stream reads the caller's bytes while it plays.
        m_bytes.push_back(source);
        // A deque does not move its elements when it grows at the end, so bytes handed to an
        // earlier stream keep their address.
        const std::vector<uint8_t>& bytes = m_bytes.back();
        m_format = BlockFormat();
        m_init = VosFxInitRecord{static_cast<int32_t>(sizeof(VosFxInitRecord)), nullptr, 0, 0, &m_c.sound, {}};
        VosGenericStreamOpen record{};
        record.size = sizeof record;
        // An empty source becomes a null pointer, which leaves the stream nothing but the name to
        // open from.
        record.data = bytes.empty() ? nullptr : bytes.data();
        record.dataSize = static_cast<int32_t>(bytes.size());
        record.name = name;
        record.init = &m_init;
        record.format = &m_format;
        record.context = &m_c.sound;
        // Both gains are full, so a test can compare the output with the source's level directly.
        record.midiGain = kOne;
        record.audioGain = kOne;
        // With 1 the stream renders straight into the caller's block; the scratch test passes 0 to
        // have the sound added to it.
        record.renderInPlace = inPlace;
        m_stream = VosAppLibGenericstream::CreateAndOpen(&record);
        return m_stream;
    }
    ~GenericStream() override
    {
        if (m_stream)
            m_stream->Release();
    }
    // One block through the stream; the block starts as `fill`.
    std::vector<int32_t> Block(int32_t fill = 0, int32_t* result = nullptr)
    {
        // 1024 frames of two samples. A fill other than 0 shows whether the stream wrote over the
        // block, added to it or left it alone.
        std::vector<int32_t> block(2048, fill);
        const int32_t r = m_stream->Process(block.data(), &m_info);
        if (result)
            *result = r;
        return block;
    }
    // The tolerance is in fixed-point units: 512 is one step of a 16-bit sample.
    static bool AllAre(const std::vector<int32_t>& block, int32_t value, int32_t tolerance = 0)
    {
        return std::all_of(block.begin(), block.end(),
                           [&](int32_t s) { return std::abs(s - value) <= tolerance; });
    }

    Contexts m_c;
    std::deque<std::vector<uint8_t>> m_bytes;
    VosFxFormat m_format{};
    VosFxInitRecord m_init{};
    VosFxBlockInfo m_info{64, nullptr, nullptr, 0, nullptr, {}};
    VosAppLibGenericstream* m_stream = nullptr;
};

TEST_F(GenericStream, SourcesOpenAsTheirKindOrFail)
{
    const std::vector<uint8_t> wav = ConstantWav(22050, 1, 11025, kQuarter);
    ASSERT_NE(nullptr, Open(wav));
    ASSERT_NE(nullptr, m_stream->GetAudioNode());
    EXPECT_EQ(nullptr, m_stream->GetMidiNode());
    EXPECT_STREQ(".wav", m_stream->GetFileExtension());
    EXPECT_EQ(500, m_stream->GetLength());  // frames x 1000 / 22050
    EXPECT_EQ(1, m_stream->GetState());
    m_stream->Release();
    m_stream = nullptr;

    // The name ends in .wav, yet the open must fail: the bytes decide the kind, not the extension.
    const std::vector<uint8_t> junk(300, 0x42);
    EXPECT_EQ(nullptr, Open(junk, "junk.wav"));
    // Good bytes with an empty name are refused as well.
    EXPECT_EQ(nullptr, Open(wav, ""));
    EXPECT_EQ(nullptr, Open({}, "quenvar/no/such.wav"));
}

TEST_F(GenericStream, MonoAtHalfTheRatePlaysAtTheOutputRateOnBothSides)
{
    ASSERT_NE(nullptr, Open(ConstantWav(22050, 1, 22050, kQuarter)));
    m_stream->PlayFrom(0);
    // The first block is not compared, because the rate converter starts from silence and its
    // first frames are below the level.
    Block();
    // The check covers left and right samples alike, so it also proves that the mono source
    // reaches both sides.
    EXPECT_TRUE(AllAre(Block(), kQuarterFixed, 512)) << "a steady quarter on both sides";
    EXPECT_EQ(3, m_stream->GetState());
    EXPECT_EQ(1, m_stream->GetPlayingCount());
}

TEST_F(GenericStream, AnAuFileOfUnknownSizePlaysToTheEndOfItsBytes)
{
    // 0.5 s at 22050 Hz: about 21.5 output blocks.
    for (uint32_t sizeField : {0xFFFFFFFFu, 0u, 0xFFFFFFFEu})
    {
        // 0xFFFFFFFE makes the helper write the real size, so the third pass is the ordinary file.
        // 0xFFFFFFFF and 0 go into the header as they are, and the length must then come from the
        // bytes present: 11025 frames, 500 ms.
        SCOPED_TRACE(sizeField);
        ASSERT_NE(nullptr, Open(ConstantAu(22050, 1, 11025, kQuarter, sizeField), "tone.au"));
        EXPECT_STREQ(".au", m_stream->GetFileExtension());
        EXPECT_EQ(500, m_stream->GetLength());
        m_stream->PlayFrom(0);
        Block();
        // Blocks 1 to 19 end at output frame 20480, before the source's last at 22050, so each
        // must be at full level.
        for (int b = 1; b < 20; ++b)
            ASSERT_TRUE(AllAre(Block(), kQuarterFixed, 512)) << "block " << b;
        // The source ends inside block 21, which is why the level is not checked in these four.
        for (int b = 20; b < 24; ++b)
            Block();
        EXPECT_EQ(1, m_stream->GetState()) << "ended at its last byte";
        EXPECT_TRUE(AllAre(Block(), 0));
        m_stream->Release();
        // Cleared because the fixture's destructor would otherwise release the last stream a
        // second time.
        m_stream = nullptr;
    }
}

TEST_F(GenericStream, AudioSeekStartsThereAndPastTheEndPlaysNothing)
{
    ASSERT_NE(nullptr, Open(ConstantWav(22050, 1, 22050, kQuarter)));  // 1 s
    VosAppLibAudiostream* audio = m_stream->GetAudioNode();
    ASSERT_NE(nullptr, audio);
    // The seek comes before Play(0, -1), which goes on from the current position; PlayFrom(0),
    // used at the end of this test, goes back to the start.
    EXPECT_EQ(0, audio->Seek(750));
    // 750 ms is frame 16537.5 at 22050 Hz, so the position read back may be a millisecond off.
    EXPECT_NEAR(750, audio->GetPosition(), 1);  // whole frames
    // A quarter of a second is left: about ten output blocks, then the end.
    m_stream->Play(0, -1);
    int loud = 0;
    for (int b = 0; b < 20; ++b)
        loud += AllAre(Block(), kQuarterFixed, 512) ? 1 : 0;
    // 250 ms are 11025 output frames, or 10.8 blocks. The block where the converter starts and the
    // one where the source ends may miss the level, hence the range.
    EXPECT_GE(loud, 9);
    EXPECT_LE(loud, 11);
    EXPECT_EQ(1, m_stream->GetState());

    // Past the end: the position stops at the end and the play ends at once, silent.
    EXPECT_EQ(0, audio->Seek(5000));
    // The source lasts 1000 ms, and the position is held to that.
    EXPECT_EQ(1000, audio->GetPosition());
    m_stream->Play(0, -1);
    EXPECT_TRUE(AllAre(Block(), 0));
    EXPECT_EQ(1, m_stream->GetState());
    // And back to the start plays again.
    m_stream->PlayFrom(0);
    Block();
    EXPECT_TRUE(AllAre(Block(), kQuarterFixed, 512));
}

TEST_F(GenericStream, AnAudioSourceWritesNoDocument)
{
    ASSERT_NE(nullptr, Open(ConstantWav(22050, 1, 2205, kQuarter)));
    KxStream_ReadWrite_Memory* out = KxCreateMemoryStream(0);
    EXPECT_FALSE(m_stream->WriteDocument(out));
    // A size of 0 shows that the refusal came before anything was written, not after half a
    // document.
    EXPECT_EQ(0, out->GetSize());
    out->Release();
}

TEST_F(GenericStream, TheEndSilencesAndLoopingStartsAgain)
{
    // 0.1 s: 4410 frames at the output rate, the end inside the fifth block.
    const std::vector<uint8_t> wav = ConstantWav(22050, 1, 2205, kQuarter);
    for (uint8_t loop : {0, 1})
    {
        SCOPED_TRACE(loop);
        ASSERT_NE(nullptr, Open(wav));
        m_stream->SetLoopMode(loop);
        m_stream->PlayFrom(0);
        int blocks = 0;
        // A looping source stays in state 3, so its run is cut at ten blocks. Those are 10240
        // frames, more than the 8820 of two passes. The limit of 20 guards the run without
        // looping.
        while (m_stream->GetState() == 3 && blocks < 20)
        {
            Block();
            ++blocks;
            if (loop && blocks == 10)
                break;
        }
        if (!loop)
        {
            // 4410 / 1024 is 4.3, so the end is met in the fifth block.
            EXPECT_EQ(5, blocks);
            EXPECT_TRUE(AllAre(Block(), 0)) << "silent after the end";
            EXPECT_EQ(0, m_stream->GetPlayingCount());
        }
        else
        {
            EXPECT_EQ(3, m_stream->GetState()) << "still playing after two passes";
            // The rate converter starts the pass from silence: its first frame is halfway.
            const std::vector<int32_t> next = Block();
            // Leaves out two samples, the left and right of that first frame.
            EXPECT_TRUE(AllAre(std::vector<int32_t>(next.begin() + 2, next.end()), kQuarterFixed, 512))
                << "the next pass sounds";
        }
        m_stream->Release();
        m_stream = nullptr;
    }
}

TEST_F(GenericStream, VolumeAndFadeOutSettings)
{
    // Rate and channels match the output, so nothing is converted.
    ASSERT_NE(nullptr, Open(ConstantWav(44100, 2, 44100, kQuarter)));
    struct Volume
    {
        int32_t volume, gain;
    };
    // Volumes run from 0 to 127 and map to gains from 0 to kOne, rounded down: 64 gives 8454660.
    // Values outside the range are held to its ends, so 500 acts as 127 and -3 as 0.
    for (const Volume& v : {Volume{64, 64 * 16777216 / 127}, Volume{127, kOne}, Volume{500, kOne}, Volume{0, 0},
                            Volume{-3, 0}})
    {
        m_stream->SetVolume(v.volume);
        EXPECT_EQ(v.gain, m_stream->GetAudioGain()) << v.volume;
    }
    struct Fade
    {
        int32_t end, length, start, kept;
    };
    // The start is the end minus the length, and the length is held between 0 and the end. A fade
    // of 8000 ending at 5000 is cut to 5000 and starts at 0; one of 2000 starts at 3000; -10
    // counts as 0 and starts at the end itself.
    for (const Fade& f : {Fade{5000, 8000, 0, 5000}, Fade{5000, 2000, 3000, 2000}, Fade{5000, 0, 5000, 0},
                          Fade{5000, -10, 5000, 0}})
    {
        EXPECT_EQ(f.kept, m_stream->SetFadeOut(f.end, f.length));
        EXPECT_EQ(f.start, m_stream->GetFadeOutStart());
        EXPECT_EQ(f.kept, m_stream->GetFadeOutLength());
    }
}

TEST_F(GenericStream, FadesSetBeforePlayAndAfter)
{
    const std::vector<uint8_t> wav = ConstantWav(44100, 2, 44100, kQuarter);
    // A fade-out set before Play has no ramp left: silent from its start on.
    ASSERT_NE(nullptr, Open(wav));
    // Ends at 2000 with a length of 2000, so it starts at 0 and covers the first block already.
    m_stream->SetFadeOut(2000, 2000);
    m_stream->PlayFrom(0);
    for (int b = 0; b < 5; ++b)
        EXPECT_TRUE(AllAre(Block(), 0)) << b;
    m_stream->Release();

    // A fade-in set before Play is cancelled by it.
    ASSERT_NE(nullptr, Open(wav));
    m_stream->SetFadeIn(1000);
    m_stream->PlayFrom(0);
    // No tolerance: with no rate conversion and full gain the level must come out exactly, from
    // the first sample.
    EXPECT_TRUE(AllAre(Block(), kQuarterFixed));
    m_stream->Release();

    // Set after Play it rises block by block: gain elapsed / length.
    ASSERT_NE(nullptr, Open(wav));
    m_stream->PlayFrom(0);
    // 230 ms are ten blocks of 23 ms, so the gain is 0 in the first block, 23 / 230 = a tenth in
    // the second and a fifth in the third.
    m_stream->SetFadeIn(230);
    EXPECT_TRUE(AllAre(Block(), 0));
    EXPECT_TRUE(AllAre(Block(), kQuarterFixed / 10, 2));
    EXPECT_TRUE(AllAre(Block(), kQuarterFixed / 5, 2));
    // With these eight, eleven blocks have passed, and the ten of the fade are behind.
    for (int b = 0; b < 8; ++b)
        Block();
    EXPECT_TRUE(AllAre(Block(), kQuarterFixed)) << "full once the fade is over";
}

TEST_F(GenericStream, GainChangesRampOverOneBlock)
{
    ASSERT_NE(nullptr, Open(ConstantWav(44100, 2, 44100, kQuarter)));
    m_stream->PlayFrom(0);
    // Plays one block at the old gain first, so that the change below has a level to ramp from.
    EXPECT_TRUE(AllAre(Block(), kQuarterFixed));
    m_stream->SetGain(kOne / 2);
    const std::vector<int32_t> ramp = Block();
    // The ramp falls by about 2048 a frame (2097152 over 1024 frames). The tolerance of 8388 is
    // some four frames of it, so neither end has to be exact.
    EXPECT_NEAR(kQuarterFixed, ramp.front(), kQuarterFixed / 500);
    EXPECT_NEAR(kQuarterFixed / 2, ramp.back(), kQuarterFixed / 500);
    // Sorted when read backwards means that no sample is higher than the one before it.
    EXPECT_TRUE(std::is_sorted(ramp.rbegin(), ramp.rend())) << "falling, no step";
    EXPECT_TRUE(AllAre(Block(), kQuarterFixed / 2, 1));
}

TEST_F(GenericStream, AScratchRenderIsAddedToTheCallersBlock)
{
    ASSERT_NE(nullptr, Open(ConstantWav(44100, 2, 44100, kQuarter), "tone.wav", 0));
    m_stream->PlayFrom(0);
    int32_t result = 0;
    EXPECT_TRUE(AllAre(Block(1000, &result), kQuarterFixed + 1000));
    // The result tells the caller whether the stream played into the block: 1 here, 0 once it is
    // stopped.
    EXPECT_EQ(1, result);
    m_stream->Stop();
    EXPECT_TRUE(AllAre(Block(1000, &result), 0)) << "stopped: the block is written, not mixed";
    EXPECT_EQ(0, result);
}

// The output client's clock for the overload guard, set by the test.
uint32_t g_now = 0;
uint32_t g_step = 0;
// Each reading moves the clock on by g_step, so two readings around a render lie g_step apart,
// whatever the render really took.
uint32_t StepClock()
{
    const uint32_t now = g_now;
    g_now += g_step;
    return now;
}

TEST(GenericStreamClient, ASlowRenderBuysSilentBlocks)
{
    Contexts c;
    // Ten seconds of sound, so the end of the source cannot be the cause of the silence checked
    // below.
    const std::vector<uint8_t> wav = ConstantWav(44100, 2, 441000, kQuarter);
    VosAppLibGenericStreamAom* client = VosAppLibGenericStreamAom::CreateAndOpen(
        &c.sound, "tone.wav", nullptr, nullptr, wav.data(), static_cast<int32_t>(wav.size()));
    ASSERT_NE(nullptr, client);
    // 1024 frames at 44100 Hz last 23.2 ms, given as whole milliseconds.
    EXPECT_EQ(23, client->GetBlockMilliseconds());
    ASSERT_EQ(8192, client->GetFormat().bytesPerBlock);
    client->GetStream()->PlayFrom(0);
    VosAppLibGenericStreamAom::SetClock(&StepClock);
    // Filled with 7, so that zeros found later were written by the client and not left over.
    std::vector<int32_t> block(2048, 7);
    g_step = 50;  // this render takes 50 ms
    client->Fill(block.data());
    // 50 ms is more than two blocks of 23 ms, and three blocks are to be skipped.
    EXPECT_EQ(3, client->GetSkipCount());
    // From here on renders seem to take no time, so no new skips are added and the count can run
    // down to 0.
    g_step = 0;
    for (int i = 0; i < 3; ++i)
    {
        std::fill(block.begin(), block.end(), 7);
        client->Fill(block.data());
        EXPECT_TRUE(std::all_of(block.begin(), block.end(), [](int32_t s) { return s == 0; })) << i;
    }
    client->Fill(block.data());
    EXPECT_EQ(0, client->GetSkipCount());
    EXPECT_NE(0, block[100]) << "rendering again";
    // The clock belongs to the class and not to this client, so it is taken back before other
    // tests use it.
    VosAppLibGenericStreamAom::SetClock(nullptr);
    client->Release();
}

TEST(GenericStreamClient, StartsAtVolume86AndPanCentreAndStopRewinds)
{
    ScopedEnv env;
    env.Set("GEMVANE_AUDIO", "offline");
    Contexts c;
    const std::vector<uint8_t> wav = ConstantWav(44100, 2, 441000, kQuarter);
    VosAppLibGenericStreamAom* client = VosAppLibGenericStreamAom::CreateAndOpen(
        &c.sound, "tone.wav", nullptr, nullptr, wav.data(), static_cast<int32_t>(wav.size()));
    ASSERT_NE(nullptr, client);
    for (int play = 0; play < 2; ++play)
    {
        // The first pass starts with PlayFromStart, the second with Play(0, -1), which relies on
        // the Stop before it having rewound the source. Both must set the same volume and pan.
        ASSERT_EQ(0, play ? client->Play(0, -1) : client->PlayFromStart(0));
        // Asked for in each pass, after the start, rather than kept from the pass before.
        AomCBuffer* buffer = client->GetBuffer()->GetServerBuffer();
        ASSERT_NE(nullptr, buffer);
        EXPECT_EQ(86, buffer->GetVolume());
        EXPECT_EQ(64, buffer->GetPan());
        EXPECT_EQ(3, client->GetState());
        client->Stop();
        EXPECT_EQ(0, client->GetPosition()) << "stop rewinds";
        EXPECT_EQ(1, client->GetState());
    }
    client->Release();
}

}  // namespace

}  // namespace vos_app_lib_genericstream_test
