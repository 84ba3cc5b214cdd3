// A looping MIDI source through the output client: the render only reports
// the end; the owner's Poll starts it again; and no block after the first
// allocates, the end and the restart included.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "sound/streams/VosAppLibGenericStreamAom.h"
#include "sound/streams/VosAppLibGenericstream.h"
#include "sound/streams/VosAppLibMidistream.h"
#include "tests/common/AllocationCounter.h"
#include "tests/sound/midi/SmfBuilder.h"
#include "tests/sound/modules/FakeSynthModule.h"
#include "tests/sound/streams/StreamTestSupport.h"

namespace looping_midi_stream_test
{

using namespace stream_test;

namespace {

// A quarter of full scale, 0x400000. The tests here need no exact value, just one that differs
// from silence.
constexpr int32_t kLevel = kOne / 4;

// A synthesizer whose clock moves one block per render: it plays what is due,
// reports a drained queue as the real one does and renders a steady level.
class ClockSynth : public FakeSynthModule
{
public:
    // The pending count is read before the due events are taken. A block that starts with an empty
    // queue therefore reports nothing, and the drain is reported in the block that takes the last
    // event.
    void Render(void* buffer, void*) override
    {
        now += opened.format.blockMs;
        const bool hadPending = GetPendingCount() > 0;
        FreeEventList(TakeDueEvents(now, 0, 0));
        if (hadPending)
            NotifyIfDrained(0);
        // Two samples a frame: 1024 stereo frames fill the 2048 samples of the fixture's block.
        std::fill_n(static_cast<int32_t*>(buffer), opened.format.framesPerBlock * 2, kLevel);
    }
    intptr_t GetInfo(int32_t key) override
    {
        // Key 13 answers 1 once no event is pending; other keys go to the fake's own answers.
        if (key == 13)
            return GetPendingCount() == 0 ? 1 : 0;
        return FakeSynthModule::GetInfo(key);
    }
};

// Registers the synthesizer for as long as the object lives and takes it back with null, so that
// later tests do not find it. The hooks record is a local that ends with the constructor.
class ClockSynthRegistration
{
public:
    ClockSynthRegistration()
    {
        VosMomSynthHooks hooks{&ReadBank, &CreateBank, &CreateSynth};
        VosMomRegisterSynth(&hooks);
    }
    ~ClockSynthRegistration() { VosMomRegisterSynth(nullptr); }

private:
    // A bank image of eight bytes, just enough to hand on: CreateBank below ignores what it holds.
    static unsigned char* ReadBank(VosContext*, int32_t* length, int32_t* reduced, int32_t* gain)
    {
        auto* image = static_cast<unsigned char*>(KxMalloc(8));
        std::memcpy(image, "RIFFbank", 8);
        *length = 8;
        *reduced = 0;
        *gain = 0;
        return image;
    }
    // One module serves as both results: it is returned, and it is also passed out through `bank`
    // under another type.
    static KxBase* CreateBank(const unsigned char*, int32_t, int32_t, VosMomDls** bank)
    {
        auto* module = new KxBase();
        module->Init();
        *bank = reinterpret_cast<VosMomDls*>(module);
        return module;
    }
    static VosMomR* CreateSynth() { return new ClockSynth(); }
};

// Notes over two seconds (a tick is a millisecond).
std::vector<uint8_t> TwoSeconds()
{
    SmfTrack track;
    track.Tempo(0, 500000);
    // The first note starts at 0, the others 50 ms after the one before, and each sounds for 200
    // ms. The last note-off falls at 200 + 7 x 250 = 1950 ms.
    for (int note = 0; note < 8; ++note)
        track.Event(note == 0 ? 0 : 50, {0x90, 60, 100}).Event(200, {0x80, 60, 0});
    track.End();
    return MakeSmf(0, 500, {track});
}

// The member order matters: the synthesizer, the contexts and the MIDI bytes are ready before the
// constructor's body opens the client on them. The destructor's body releases the client while all
// three still exist.
class LoopingMidi : public testing::Test
{
protected:
    LoopingMidi()
    {
        m_client = VosAppLibGenericStreamAom::CreateAndOpen(&m_c.sound, "loop.mid", nullptr, nullptr, m_smf.data(),
                                                            static_cast<int32_t>(m_smf.size()));
    }
    ~LoopingMidi() override
    {
        if (m_client)
            m_client->Release();
    }
    // One fill; true when it allocated.
    bool Fill(bool count)
    {
#if GEMVANE_COUNT_ALLOCATIONS
        // The total is compared before and after. Counting is switched on around the client's Fill
        // alone, so what the test framework allocates between blocks stays out of it.
        const int64_t before = g_allocations.load();
        t_counting = count;
        m_client->Fill(m_block.data());
        t_counting = false;
        return g_allocations.load() != before;
#else
        (void)count;
        m_client->Fill(m_block.data());
        return false;
#endif
    }
    // Sample 1000 is the left side of frame 500, about the middle of the block.
    bool Loud() const { return m_block[1000] != 0; }

    ClockSynthRegistration m_registration;
    Contexts m_c;
    std::vector<uint8_t> m_smf = TwoSeconds();
    VosAppLibGenericStreamAom* m_client = nullptr;
    std::vector<int32_t> m_block = std::vector<int32_t>(2048, 0);
};

TEST_F(LoopingMidi, TheEndWaitsForPollWhichStartsItAgain)
{
    ASSERT_NE(nullptr, m_client);
    VosAppLibGenericstream* stream = m_client->GetStream();
    ASSERT_NE(nullptr, stream->GetMidiNode());
    m_client->SetLoopMode(1);
    stream->PlayFrom(0);
    // The first block is left out of the count, as it may still allocate what later blocks reuse.
    Fill(false);
    int blocks = 1;
    // State 3 is playing. The limit of 400 blocks, about 9.3 seconds, ends the test when the
    // source does not.
    while (stream->GetState() == 3 && blocks < 400)
    {
        EXPECT_FALSE(Fill(true)) << "block " << blocks;
        ++blocks;
    }
    ASSERT_LT(blocks, 400) << "the source never ended";
    EXPECT_GT(blocks, 80) << "two seconds are about 86 blocks";
    EXPECT_TRUE(stream->IsLoopRestartPending()) << "the render only reports the end";

    // Until the owner polls, the source stays ended and silent.
    for (int b = 0; b < 5; ++b)
    {
        // The source has to stay in state 1 however often the output asks for a block: Fill by
        // itself must not restart it.
        EXPECT_FALSE(Fill(true));
        EXPECT_FALSE(Loud());
        EXPECT_EQ(1, stream->GetState());
    }
    // Poll runs outside the render, clears the pending flag and puts the source back to position
    // 0.
    m_client->Poll();
    EXPECT_FALSE(stream->IsLoopRestartPending());
    EXPECT_EQ(3, stream->GetState());
    EXPECT_EQ(0, stream->GetPosition());

    // The second pass plays, and allocates nothing either.
    int loud = 0;
    // 40 blocks are about 0.93 s, well inside the two-second source, so no second end comes into
    // the count.
    for (int b = 0; b < 40; ++b)
    {
        EXPECT_FALSE(Fill(true)) << "second pass, block " << b;
        loud += Loud() ? 1 : 0;
    }
    // Up to two silent blocks are allowed.
    EXPECT_GE(loud, 38);
}

TEST_F(LoopingMidi, WithoutLoopModeTheEndStaysEndedAfterPoll)
{
    ASSERT_NE(nullptr, m_client);
    VosAppLibGenericstream* stream = m_client->GetStream();
    stream->PlayFrom(0);
    for (int b = 0; b < 400 && stream->GetState() == 3; ++b)
        Fill(false);
    EXPECT_EQ(1, stream->GetState());
    EXPECT_FALSE(stream->IsLoopRestartPending());
    // Poll comes first and a block after it, so a restart made by either of them would show in the
    // state or in the sound.
    m_client->Poll();
    Fill(false);
    EXPECT_EQ(1, stream->GetState());
    EXPECT_FALSE(Loud());
}

TEST_F(LoopingMidi, StopCancelsARestartThatWasWaitingForPoll)
{
    ASSERT_NE(nullptr, m_client);
    VosAppLibGenericstream* stream = m_client->GetStream();
    m_client->SetLoopMode(1);
    stream->PlayFrom(0);
    for (int b = 0; b < 400 && stream->GetState() == 3; ++b)
        Fill(false);
    // Without a restart waiting here, the Stop below would have nothing to cancel and the test
    // would prove nothing.
    ASSERT_TRUE(stream->IsLoopRestartPending());
    m_client->Stop();
    // A restart left pending by Stop would be carried out by this Poll, and the state would be 3.
    m_client->Poll();
    EXPECT_EQ(1, stream->GetState());
}

}  // namespace

}  // namespace looping_midi_stream_test
