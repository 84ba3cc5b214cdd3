// Stream cells (MIDI file and composer document through the synthesizer),
// the mixdowns, the render thread's allocations, and a mix played through
// the output server onto the offline device.
#include "tests/mixer/engine/EngineTestSupport.h"

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "composer/document/Gemvane_File.h"
#include "composer/runtime/MidiFileWriter.h"
#include "mixer/app/BrevlinLimits.h"
#include "mixer/app/BrevlinRecording.h"
#include "mixer/engine/BrevlinMidiMixdown.h"
#include "platform/KxWave.h"
#include "sound/modules/VosMomMidifileMetaVrd.h"
#include "sound/nodes/FxPGemvane.h"
#include "tests/common/AllocationCounter.h"
#include "tests/common/TempFolder.h"
#include "tests/sound/midi/SmfBuilder.h"

using namespace engine_test;

namespace
{

// Notes on channel 0 every quarter for many seconds, with a system exclusive
// message and a marker among them.
std::vector<uint8_t> BusyMidi(int32_t quarters)
{
    SmfTrack track;
    // 500,000 microseconds per quarter is 120 bpm, the tempo the fixture gives the mixer, so file
    // quarters and mixer beats fall together.
    track.Tempo(0, 500000);
    track.Event(0, {0xC0, 19});
    // The second byte is the length, 5, counting the closing 0xF7. This message and the marker
    // after it give the MIDI mixdown something to leave out: that test expects captured statuses
    // below 0xF0.
    track.Event(0, {0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7});
    track.Event(0, {0xFF, 0x06, 0x03, 'a', 'b', 'c'});
    // Each note sounds for 460 ticks and the next starts 20 later, so onsets are 480 ticks apart,
    // one quarter at the division given to MakeSmf: 0, 480, 960. The first delta is 0 to put the
    // first note on the beat. Pitches climb from 60 to 71 and wrap.
    for (int32_t q = 0; q < quarters; ++q)
        track.Event(q == 0 ? 0 : 20, {0x90, uint8_t(60 + q % 12), 100}).Event(460, {0x80, uint8_t(60 + q % 12), 0});
    track.End();
    return MakeSmf(0, 480, {track});
}

// A file that can't be opened gives an empty vector, not an error; PutComposer turns that into a
// null node, which the tests assert against.
std::vector<uint8_t> ReadSourceFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

class Streams : public Engine
{
protected:
    // The seed pak's composer document as the synth container a cell plays.
    VosAppLibMidistream* PutComposer(int32_t track, int32_t cell)
    {
        const std::vector<uint8_t> text =
            ReadSourceFile(GEMVANE_SOURCE_DIR "/resources/archives/gemvane_seed/quenvar/brevlin/paks/KX_Gemvane_Seed/"
                                        "rhythmic.gemvane");
        if (text.empty()) return nullptr;
        // The text is copied to a writable buffer with a closing zero, but the length handed to
        // the document leaves that zero out.
        std::vector<char> z(text.begin(), text.end());
        z.push_back(0);
        KxContext* context = world.context.get();
        Gemvane_File document(context, z.data(), static_cast<int32_t>(text.size()));
        if (document.GetLoadResult() != 0) return nullptr;
        auto* stream = KxCreateMemoryStream(0);
        KxString error;
        // A null stream short-circuits here, leaves made false, and falls through to the null
        // return below. On a failed wrap the stream is still released.
        const bool made = stream && VosMomVrdWrapDocument(context, stream, &document, &error);
        int32_t length = 0;
        void* bytes = made ? stream->CopyContents(&length) : nullptr;
        if (stream) stream->Release();
        if (!bytes) return nullptr;
        // The contents are copied into a vector so that the block can go back through KxFree at
        // once. PutMidi then keeps its own copy for as long as the node lives.
        std::vector<uint8_t> wrapped(static_cast<uint8_t*>(bytes), static_cast<uint8_t*>(bytes) + length);
        KxFree(bytes);
        return PutMidi(track, cell, wrapped);
    }
};

TEST_F(Streams, AMidiFileAndAComposerDocumentSoundAndTheComposerStartsOnAFivePulseStep)
{
    ASSERT_NE(nullptr, PutMidi(0, 0, BusyMidi(64)));
    VosAppLibMidistream* composer = PutComposer(1, 0);
    ASSERT_NE(nullptr, composer);
    State().playMode[0] = State().playMode[1] = 4;
    State().queuedCell[0] = State().queuedCell[1] = 0;
    Start();
    // RenderFrames takes a total since the start of the test, not an amount to add, so the later
    // calls with 3 and 5 bars continue from here. It rounds up to whole blocks of 1024 frames.
    RenderFrames(2 * kBar);
    double energy = 0;
    // The mean absolute level of the left channel over the second bar, with 8.24 values scaled so
    // that kOne is 1.0. The first bar is left out of the measure.
    for (int64_t f = kBar; f < 2 * kBar; ++f) energy += std::fabs(Left(f) / double(kOne));
    EXPECT_GT(energy / kBar, 0.001) << "the MIDI file and the composer are heard";
    auto* node = static_cast<FxPGemvane*>(composer->GetComposerNode());
    ASSERT_NE(nullptr, node);
    ASSERT_NE(nullptr, node->GetDocument());
    EXPECT_EQ(0, node->GetDocument()->GetPublishOffset() % 5);

    // Queued away mid-bar: the composer re-arms and starts again later on
    // a step of five pulses of the mix clock.
    RenderFrames(2 * kBar + 7 * kFrames);
    // Select aims the next command at a cell. Cell 1 of track 1 was never filled, so queueing it
    // moves the track off the composer until cell 0 is queued again below.
    Select(1, 1);
    State().queuedCell[1] = 1;
    ASSERT_EQ(0, Command(BrevlinSvr::kQueueCell));
    RenderFrames(3 * kBar + 3 * kFrames);
    Select(1, 0);
    State().queuedCell[1] = 0;
    ASSERT_EQ(0, Command(BrevlinSvr::kQueueCell));
    RenderFrames(5 * kBar);
    // An offset of 0 would also pass the multiple-of-five check, so this line is what shows that
    // the composer started again at a later point.
    EXPECT_GT(node->GetDocument()->GetPublishOffset(), 0);
    EXPECT_EQ(0, node->GetDocument()->GetPublishOffset() % 5);
}

// Counts the bytes the recorder would write.
class MixdownBytes : public IBrevlinRecordingEncoder
{
public:
    void WriteChunk(const uint8_t* data, int32_t bytes) override
    {
        written.insert(written.end(), data, data + bytes);
    }
    std::vector<uint8_t> written;
};

TEST_F(Streams, AFourBarMixdownCapturesExactlyFourBars)
{
    auto dc = DcSample(kBar, 8192);
    PutSample(0, 0, *dc);
    MixdownBytes encoder;
    app->SetRecordingEncoder(&encoder);
    State().mixdown = true;
    State().mixdownBars = 4;
    State().mixdownEncoder = &encoder;
    // Four bars are 352,800 frames, which is 35 chunks of 10,000 and 2,800 frames over, so the
    // length doesn't end on a chunk boundary.
    State().mixdownChunkFrames = 10000;
    Start();
    // One bar more than the recording length is rendered, so a capture that ran on too long would
    // show up in the byte count.
    RenderFrames(5 * kBar);
    EXPECT_EQ(0, State().bytesLeftToRecord.load());
    ASSERT_EQ(0, Command(BrevlinSvr::kFlushRecording));
    app->WriteRecordedChunks();
    // A frame is two 32-bit samples, 8 bytes: 4 * 88200 * 8 = 2,822,400 bytes.
    ASSERT_EQ(size_t(4) * kBar * 8, encoder.written.size());
    // What was captured is the block before the start's fade, frame for frame.
    const auto* captured = reinterpret_cast<const int32_t*>(encoder.written.data());
    // The very first sample is already at full level, 8192 * 512 = 4,194,304. The next check
    // compares with the rendered output one bar in, at index 2 * 88200 + 10, the left sample of
    // frame 88205.
    EXPECT_EQ(Fixed(8192), captured[0]);
    EXPECT_EQ(out[size_t(kBar) * 2 + 10], captured[size_t(kBar) * 2 + 10]);
    // The encoder is a local, while the app lives until TearDown, so the app has to let go of it
    // here.
    app->SetRecordingEncoder(nullptr);
}

TEST_F(Streams, AMixdownWithoutAnEncoderOrBarsIsRefusedOrEmpty)
{
    State().mixdown = true;
    State().mixdownBars = 4;
    // Open and not Start, because Start asserts that the command returns 0 and here it must be
    // refused.
    Open();
    EXPECT_EQ(-999, Command(BrevlinSvr::kStart)) << "no encoder";
    EXPECT_FALSE(server->IsPlaying());
}

TEST_F(Streams, AMidiMixdownSilencesSamplesAndKeepsOnlyShortChannelMessages)
{
    auto dc = DcSample(kBar, 8192);
    PutSample(0, 0, *dc);
    ASSERT_NE(nullptr, PutMidi(1, 0, BusyMidi(64)));
    State().playMode[1] = 4;
    State().queuedCell[1] = 0;
    BrevlinMidiMixdown events;
    State().mixdown = true;
    State().mixdownBars = 4;
    State().midiMixdown = &events;
    Start();
    // The event store is sized when the mixdown starts, from the bar count, so that events can be
    // added during rendering without growing it.
    EXPECT_EQ(4 * kBrevlinMidiMixdownEventsPerBar, events.GetCapacity());
    RenderFrames(5 * kBar);
    // Track 0's sample cell is silent: only the synthesizer is heard.
    int32_t sampleLevel = 0;
    // Counts frames that sit exactly on the sample's level. The synthesizer may cross that value
    // by chance, so a few hits out of some 87,000 frames are allowed, where an audible sample
    // would give far more.
    for (int64_t f = kFrames; f < kBar; ++f)
        if (Left(f) == Fixed(8192)) ++sampleLevel;
    EXPECT_LT(sampleLevel, 100);
    ASSERT_GT(events.GetCount(), 20);
    // Starts below zero so that a first event at tick 0 passes the order check.
    int64_t last = -1;
    for (int32_t i = 0; i < events.GetCount(); ++i)
    {
        const BrevlinMidiMixdown::Event& e = events.Get(i);
        EXPECT_LT(e.bytes[0], 0xF0) << i;
        EXPECT_LE(e.length, 4);
        EXPECT_EQ(1, e.track);
        EXPECT_GE(e.ticks, last) << "times never go back";
        EXPECT_LE(e.ticks, 4 * 4 * 960) << "nothing after the recording length";
        last = e.ticks;
    }
    // The first notes fall on the beats: 960 ticks per beat at 120 bpm.
    int32_t noteOns = 0;
    for (int32_t i = 0; i < events.GetCount(); ++i)
    {
        // The velocity test leaves out note-ons that act as note-offs. The count is last in the
        // condition so it rises just for real note-ons, and the first four are expected at 0, 960,
        // 1920 and 2880. One block is about 45 ticks, so the tolerance of 60 allows a little over
        // a block.
        if ((events.Get(i).bytes[0] & 0xF0) == 0x90 && events.Get(i).bytes[2] > 0 && noteOns++ < 4)
        {
            EXPECT_NEAR(960 * (noteOns - 1), events.Get(i).ticks, 60) << noteOns;
        }
    }
    // The file takes them on the mixer's track.
    auto* file = KxCreateMemoryStream(0);
    ASSERT_NE(nullptr, file);
    MidiFileWriter writer;
    writer.Begin(960, file, 4, 4, 120);
    events.WriteTo(writer);
    writer.Write();
    int32_t length = 0;
    void* bytes = file->CopyContents(&length);
    file->Release();
    // A file header takes 14 bytes and each track header 8, so the result must be longer than the
    // bare headers of a two-track file.
    EXPECT_GT(length, 14 + 8 * 2);
    KxFree(bytes);
}

TEST_F(Streams, AFullMidiMixdownDropsAndCountsInsteadOfGrowing)
{
    BrevlinMidiMixdown events;
    ASSERT_TRUE(events.Reserve(3));
    const uint8_t note[3] = {0x90, 60, 100};
    for (int32_t i = 0; i < 5; ++i) events.Add(0, i, note, 3);
    EXPECT_EQ(3, events.GetCount());
    EXPECT_EQ(2, events.GetDropped());
    EXPECT_FALSE(events.Add(0, 9, note, 5)) << "longer than a short message";
    // The count is widened before the shift because 1 << 40 doesn't fit a 32-bit int. An oversized
    // request is cut to the maximum and still succeeds.
    EXPECT_TRUE(events.Reserve(int64_t(1) << 40)) << "bounded, not refused";
    EXPECT_EQ(kBrevlinMaxMidiMixdownEvents, events.GetCapacity());
}

// Live events built for a block's chain: status, two data bytes, length.
struct LiveEventCase
{
    uint8_t status, a, b;
    int32_t length;
};

std::vector<VosMomEvent> LiveChain(const std::vector<LiveEventCase>& cases)
{
    // The events link to each other inside this vector's buffer. Returning or moving the vector
    // keeps the buffer, but a copy's links would still point into the original.
    std::vector<VosMomEvent> chain(cases.size());
    for (size_t i = 0; i < cases.size(); ++i)
    {
        chain[i].time = 0;
        chain[i].length = cases[i].length;
        // The status goes in the lowest byte, where Bytes()[0] reads it: {0x93, 60, 100} becomes
        // 0x643C93.
        chain[i].data = uint32_t(cases[i].status) | uint32_t(cases[i].a) << 8 | uint32_t(cases[i].b) << 16;
        chain[i].next = i + 1 < cases.size() ? &chain[i + 1] : nullptr;
    }
    return chain;
}

TEST(LiveRetag, ChannelMessagesMoveToTheComposersChannelAndComeBack)
{
    const std::vector<LiveEventCase> cases = {
        {0x93, 60, 100, 3},  // note on, channel 4: moves
        {0xB5, 1, 64, 3},    // controller: moves
        {0xEF, 0, 80, 3},    // pitch bend: moves
        {0xC2, 7, 0, 2},     // program: moves
        {0xF8, 0, 0, 1},     // clock: system, stays
        {0x40, 1, 2, 3},     // a stray data byte: stays
        {0x90, 61, 90, 0},   // no length: stays
        {0x92, 62, 90, 5},   // a long event: stays
    };
    const bool moves[] = {true, true, true, true, false, false, false, false};
    // An ordinary channel, both ends of the valid range, and the values just outside it, for which
    // nothing may be retagged.
    for (int32_t channel : {9, 0, 15, -1, 16})
    {
        std::vector<VosMomEvent> chain = LiveChain(cases);
        BrevlinLiveRetag retag;
        retag.Apply(&chain[0], channel);
        const bool valid = channel >= 0 && channel <= 15;
        EXPECT_EQ(valid ? 4 : 0, retag.GetCount()) << channel;
        for (size_t i = 0; i < cases.size(); ++i)
        {
            // The high nibble, the message kind, is kept and the low one replaced: 0x93 on channel
            // 9 becomes 0x99, and 0xEF on channel 0 becomes 0xE0.
            const uint8_t expected = valid && moves[i] ? uint8_t((cases[i].status & 0xF0) | channel) : cases[i].status;
            EXPECT_EQ(expected, chain[i].Bytes()[0]) << "channel " << channel << ", event " << i;
            EXPECT_EQ(cases[i].a, chain[i].Bytes()[1]) << "data bytes stay";
        }
        retag.Restore();
        for (size_t i = 0; i < cases.size(); ++i)
            EXPECT_EQ(cases[i].status, chain[i].Bytes()[0]) << "channel " << channel << ", event " << i << " back";
    }
}

TEST(LiveRetag, AFloodOfLiveEventsIsRetaggedUpToTheBoundAndAllComeBack)
{
    std::vector<LiveEventCase> cases(kBrevlinMaxTapRetaggedEvents + 40, LiveEventCase{0x91, 60, 100, 3});
    std::vector<VosMomEvent> chain = LiveChain(cases);
    BrevlinLiveRetag retag;
    retag.Apply(&chain[0], 6);
    EXPECT_EQ(kBrevlinMaxTapRetaggedEvents, retag.GetCount());
    EXPECT_EQ(0x96, chain[kBrevlinMaxTapRetaggedEvents - 1].Bytes()[0]);
    EXPECT_EQ(0x91, chain[kBrevlinMaxTapRetaggedEvents].Bytes()[0]) << "past the bound: its own channel";
    retag.Restore();
    for (const VosMomEvent& e : chain) ASSERT_EQ(0x91, e.Bytes()[0]);
}

// A tap track's composer hears the live input on the first channel it plays:
// a live pitch bend on another channel passes through the composer onto the
// composer's channel (seen by the MIDI mixdown), and the block's chain is
// unchanged for the tracks after it. A MIDI file cell reports no composer.
TEST_F(Streams, ATapTracksComposerHearsLiveInputOnItsOwnChannel)
{
    VosAppLibMidistream* composer = PutComposer(0, 0);
    ASSERT_NE(nullptr, composer);
    VosAppLibMidistream* file = PutMidi(1, 0, BusyMidi(64));
    ASSERT_NE(nullptr, file);
    State().playMode[0] = 9;
    BrevlinMidiMixdown events;
    State().mixdown = true;
    State().mixdownBars = 8;
    State().midiMixdown = &events;
    Start();
    RenderFrames(kBar);
    auto* node = static_cast<FxPGemvane*>(composer->GetComposerNode());
    ASSERT_NE(nullptr, node);
    const int32_t channel = node->GetDocument()->GetFirstUsedChannel();
    ASSERT_GE(channel, 0) << "the playing composer uses a channel";
    EXPECT_EQ(channel, BrevlinComposerFirstChannel(composer));
    EXPECT_EQ(-1, BrevlinComposerFirstChannel(file));
    EXPECT_EQ(-1, BrevlinComposerFirstChannel(nullptr));

    // The live channel must differ from the composer's, or a retagged event couldn't be told from
    // one left alone.
    const uint8_t liveChannel = uint8_t(channel == 15 ? 14 : 15);
    std::vector<VosMomEvent> chain = LiveChain({{uint8_t(0xE0 | liveChannel), 0, 0x5A, 3}});
    Track* track = server->GetTrack(0);
    ASSERT_NE(nullptr, track);
    // Enough blocks for the render buffer to run dry and the node to render with the chain.
    for (int32_t b = 0; b < 3; ++b) track->Step(&chain[0]);
    EXPECT_EQ(0xE0 | liveChannel, chain[0].Bytes()[0]) << "the chain comes back as it was";
    int32_t onComposer = 0, onLive = 0;
    for (int32_t i = 0; i < events.GetCount(); ++i)
    {
        const BrevlinMidiMixdown::Event& e = events.Get(i);
        // The bend's data bytes, 0 and 0x5A, serve as its fingerprint, so other captured events
        // aren't counted.
        if (e.bytes[1] != 0 || e.bytes[2] != 0x5A) continue;
        onComposer += e.bytes[0] == (0xE0 | channel);
        onLive += e.bytes[0] == (0xE0 | liveChannel);
    }
    EXPECT_GE(onComposer, 1) << "the live bend reached the composer's channel " << channel;
    EXPECT_EQ(0, onLive) << "nothing stayed on the live channel";
}

TEST_F(Streams, NothingInTheRenderAllocatesAfterTheFirstBlock)
{
#if !GEMVANE_COUNT_ALLOCATIONS
    GTEST_SKIP() << "a sanitizer owns malloc";
#else
    auto dc = DcSample(kBar, 4096);
    PutSample(0, 0, *dc);
    ASSERT_NE(nullptr, PutMidi(1, 0, BusyMidi(400)));
    ASSERT_NE(nullptr, PutComposer(2, 0));
    for (int32_t t = 1; t <= 2; ++t)
    {
        State().playMode[t] = 4;
        State().queuedCell[t] = 0;
    }
    BrevlinMidiMixdown events;
    State().mixdown = true;
    // Twenty bars are 1,764,000 frames, while the 401 blocks rendered here are 410,624, so the
    // mixdown is still recording throughout the count.
    State().mixdownBars = 20;
    State().midiMixdown = &events;
    Start();
    Render(1);
    // Process is called directly with a buffer made beforehand, since the fixture's Render appends
    // to out and would itself allocate.
    std::vector<int32_t> block(kFrames * 2);
    VosFxBlockInfo info{};
    info.size = sizeof info;
    g_allocations = 0;
    for (int32_t b = 0; b < 400; ++b)
    {
        t_counting = true;
        server->GetUnit()->Process(block.data(), &info);
        t_counting = false;
    }
    EXPECT_EQ(0, g_allocations.load());
    EXPECT_GT(events.GetCount(), 20) << "the MIDI mixdown ran";
#endif
}

TEST(EngineOutput, AMixPlaysThroughTheOutputServerOntoTheOfflineDevice)
{
    TempFolder folder;
    const std::string wav = folder / "mix.wav";
    std::vector<int16_t> capture;
    int32_t channels = 0;
    {
        MixerWorld world;
        kxwave::SetCapturePath(wav);
        auto app = std::make_unique<KxAppBrevlin_Engine>(world.surface.get());
        ASSERT_TRUE(app->Init(world.sound.get()));
        BrevlinMixerState& s = app->GetMixerState();
        BrevlinSkin* skin = s.skin;
        s.outputRate = kRate;
        s.outputChannels = 2;
        s.tempo = KxTempo(120, 4, 4);
        // The equaliser is taken out so that levels stay exact, and put back before the app is
        // destroyed.
        KxBase* equaliser = s.equaliser;
        s.equaliser = nullptr;
        // A quarter note of level on each bar.
        auto beat = DcSample(kBar / 4, 8192);
        Sample& sample = *beat;
        mm_cellinfo* cell = app->GetCellInfo(skin->GetFirstTrackCellX(), skin->GetFirstTrackCellY());
        cell->vars.sampleChunks = sample.chunks.data();
        cell->vars.sampleChunkCount = static_cast<int32_t>(sample.chunks.size());
        cell->vars.sampleBytes = sample.Bytes();
        cell->vars.sampleChannels = 2;
        s.playMode[0] = 4;
        s.queuedCell[0] = 0;
        BrevlinSvr* server = BrevlinSvr::Create(&s);
        ASSERT_NE(nullptr, server);
        ASSERT_NE(nullptr, server->GetOutputClient());
        ASSERT_TRUE(server->HasFormat()) << "the output client sets the format at once";
        ASSERT_EQ(0, BrevlinSvr::Command(&s, BrevlinSvr::kStart, 0));
        // Both waits share one deadline, so a stalled output ends in failed checks and not in a
        // hang.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (s.framesPlayed.load() < 5 * kBar && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(0, BrevlinSvr::Command(&s, BrevlinSvr::kFadeOut, 0));
        while (!server->IsSilent() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(0, BrevlinSvr::Command(&s, BrevlinSvr::kStop, 0));
        server->Release();
        EXPECT_EQ(nullptr, s.server);
        s.equaliser = equaliser;
        kxwave::SetCapturePath("");
    }
    // Read after the scope above has closed, when the server, app and world are gone and the
    // capture path has been cleared.
    capture = ReadWav(wav, &channels);
    ASSERT_EQ(2, channels);
    // Onsets of the beat: each a bar after the one before.
    std::vector<int64_t> onsets;
    // An onset is a left sample rising past 2000 from at or below it, so each beat counts once,
    // however long it holds.
    for (size_t f = 1; f < capture.size() / 2; ++f)
        if (std::abs(capture[f * 2]) > 2000 && std::abs(capture[(f - 1) * 2]) <= 2000) onsets.push_back(int64_t(f));
    ASSERT_GE(onsets.size(), 4u);
    // Starts at 2, so the gap between the first two onsets isn't judged; up to three later gaps
    // must each be exactly 88200 frames.
    for (size_t i = 2; i < onsets.size() && i < 5; ++i) EXPECT_EQ(kBar, onsets[i] - onsets[i - 1]) << i;
    // A beat lasts a quarter of the bar at full level.
    EXPECT_NEAR(8192, capture[size_t(onsets[2] + 100) * 2], 2);
    // The beat is 22,050 frames long, so ten frames past its end the output must be fully silent.
    EXPECT_EQ(0, capture[size_t(onsets[2] + kBar / 4 + 10) * 2]);
}

}  // namespace
