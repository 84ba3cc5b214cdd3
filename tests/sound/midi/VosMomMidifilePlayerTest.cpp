/*
 * Tests the MIDI file player against a fake synthesizer whose clock moves only when a test renders
 * or sets it. The fixture registers the fake, opens a 20 second file in which one tick is one
 * millisecond, and picks up the synthesizer created along the way. Tests then play, seek, pause or
 * stop, and check the player's state and the events found in the synthesizer's queue or in its
 * list of played messages. Reading the queue empties it, so each look shows only what was
 * scheduled since the last.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "../modules/FakeSynthModule.h"
#include "SmfBuilder.h"
#include "sound/VosContext.h"
#include "sound/midi/VosMomMidifile.h"
#include "sound/midi/VosMomMidifilePlayer.h"

namespace {

// 1000 ticks per quarter at 1 000 000 us per quarter: one tick is one ms.
std::vector<uint8_t> TwentySeconds()
{
    SmfTrack t;
    // Program 1 and controller 7 at time 0 are what a later seek has to send again. Program 5 at
    // 5000 and controller 10 at 7000 join them for seeks beyond those times.
    t.Tempo(0, 1000000).Event(0, {0xC0, 1}).Event(0, {0xB0, 7, 100});
    uint32_t now = 0;
    // Takes a time from the start of the file and writes the distance from the previous event.
    // Calls must come in rising time order, since ms - now is unsigned and would wrap.
    auto at = [&](uint32_t ms, std::initializer_list<uint8_t> bytes) {
        t.Event(ms - now, bytes);
        now = ms;
    };
    for (uint32_t s = 0; s < 20; ++s)
    {
        // The note number gives the second in which it starts: note 46 starts at 6000 and ends at
        // 6500. The tests rely on this to tell where playing resumed.
        at(s * 1000, {0x90, static_cast<uint8_t>(40 + s), 100});
        if (s == 5)
            at(5000, {0xC0, 5});
        if (s == 7)
            at(7000, {0xB0, 10, 20});
        at(s * 1000 + 500, {0x80, static_cast<uint8_t>(40 + s), 0});
    }
    // The last note ends at 19500, so the end of track gets a delta of 500, which makes the length
    // exactly 20000.
    t.End(20000 - now);
    return MakeSmf(0, 1000, {t});
}

// Shared by all tests of the process and not reset, so a call made during an earlier test would
// show up as well.
int32_t g_callerNotices = 0;
void CallerCallback(int32_t, VosMomCompletionNotice*)
{
    ++g_callerNotices;
}

// registration is the first member, so the fake synthesizer is registered before any player is
// opened. TearDown releases the player while the context and the bytes still exist.
class PlayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The qualified name picks the base class's Init, which takes no application context.
        ASSERT_TRUE(context.KxBase::Init());
        Open(TwentySeconds());
    }
    void TearDown() override
    {
        // The pointer is null if opening failed in SetUp.
        if (player)
            player->Release();
    }
    void Open(std::vector<uint8_t> data)
    {
        // The old player has to go before bytes is replaced, since it was opened on that buffer.
        if (player)
            player->Release();
        bytes = std::move(data);
        VosMomConfig config{};
        config.size = sizeof config;
        config.mode = 1;
        config.context = &context;
        config.callback = CallerCallback;
        player = VosMomMidifilePlayer::CreateAndOpen(&config, bytes.data(), static_cast<int32_t>(bytes.size()),
                                                    nullptr);
        ASSERT_NE(player, nullptr);
        // The test does not create the synthesizer itself; it reaches the one made during the open
        // through the fake's static pointer.
        synth = FakeSynthModule::last;
        ASSERT_NE(synth, nullptr);
    }
    std::vector<SentEvent> Queued() { return DrainQueue(synth); }

    FakeSynthRegistration registration;
    VosContext context;
    std::vector<uint8_t> bytes;
    VosMomMidifilePlayer* player = nullptr;
    FakeSynthModule* synth = nullptr;
};

TEST_F(PlayerTest, OpenSchedulesTheFileAndKnowsItsLength)
{
    EXPECT_EQ(player->GetPlayState(), 0);
    EXPECT_EQ(player->GetLength(), 20000);
    EXPECT_EQ(player->GetInfo(VOSMOMFILE_INFO_KIND), 0);
    EXPECT_EQ(player->GetInfo(VOSMOMFILE_INFO_HANDLER_FLAG), 0);
    EXPECT_EQ(player->GetNotice().status, 0);
}

// Plays to output time 3000 and then seeks. File time t must then come out at 3000 + t - seek:
// after a seek to 10250, note 50 (at 10000) has passed and note 51 goes out at 3000 + 11000 -
// 10250 = 3750. Programs and controllers from before the target get times below 3000, so they take
// effect before the first note.
TEST_F(PlayerTest, SeekWhilePlayingSendsEarlierProgramsAndControllersButNotNotes)
{
    struct Case
    {
        int32_t seek;
        std::set<uint32_t> early;  // status | data1 << 8 of messages sent before the output's now
        int32_t firstNote;         // its note number, sent at now
    };
    const Case cases[] = {
        {0, {}, 40},
        {4000, {0x01C0, 0x07B0}, 44},
        {10000, {0x01C0, 0x07B0, 0x05C0, 0x0AB0}, 50},
        {10250, {0x01C0, 0x07B0, 0x05C0, 0x0AB0}, 51},
    };
    for (const Case& c : cases)
    {
        // One player serves all cases, so each case first goes back to the start and sets the
        // output clock to zero.
        ASSERT_EQ(player->Stop(), 0);
        ASSERT_EQ(player->Seek(0), 0);
        synth->now = 0;
        ASSERT_EQ(player->Play(), 0);
        synth->RenderUntil(3000);
        EXPECT_EQ(player->Seek(c.seek), c.seek);
        EXPECT_EQ(player->GetPosition(), c.seek);
        std::set<uint32_t> early;
        int32_t notesOff = 0;
        int32_t firstNote = -1;
        int32_t firstNoteTime = -1;
        for (const SentEvent& e : Queued())
        {
            if (e.bytes[0] == 0xFF)
                continue;
            // Status and first data byte are enough to tell the messages apart: B0 07 gives
            // 0x07B0. The second data byte is not compared.
            const uint32_t key = e.bytes[0] | e.bytes[1] << 8;
            // Controllers 123 (all notes off) and 121 (reset all controllers) are not in the test
            // file; they come from the seek. The 32 expected below are two messages for each of 16
            // channels.
            if ((e.bytes[0] & 0xF0) == 0xB0 && (e.bytes[1] == 123 || e.bytes[1] == 121))
            {
                ++notesOff;
                continue;
            }
            if ((e.bytes[0] & 0xF0) == 0x90 || (e.bytes[0] & 0xF0) == 0x80)
            {
                EXPECT_GE(e.time, 3000) << "a note before the seek position was sent";
                if (firstNote < 0 && (e.bytes[0] & 0xF0) == 0x90)
                {
                    firstNote = e.bytes[1];
                    firstNoteTime = e.time;
                }
                continue;
            }
            if (e.time < 3000)
                early.insert(key);
        }
        EXPECT_EQ(early, c.early) << c.seek;
        EXPECT_EQ(notesOff, 32) << c.seek;
        EXPECT_EQ(firstNote, c.firstNote) << c.seek;
        EXPECT_EQ(firstNoteTime, 3000 + (c.firstNote - 40) * 1000 - c.seek) << c.seek;
        // The drain notice was off during the rebuild and is on again.
        EXPECT_EQ(synth->GetDrainNotice(), 1);
    }
}

// While paused the output queue is empty and a seek leaves it so. The next Play schedules from the
// new position against the output's clock, which stands at 2500, so note 46 at file time 6000 goes
// out at 2500.
TEST_F(PlayerTest, SeekWhilePausedOnlyMovesThePosition)
{
    ASSERT_EQ(player->Play(), 0);
    synth->RenderUntil(2500);
    ASSERT_EQ(player->Pause(), 0);
    EXPECT_EQ(player->GetPlayState(), 2);
    EXPECT_EQ(player->GetPosition(), 2500);
    EXPECT_EQ(synth->GetPendingCount(), 0);  // the output was stopped
    EXPECT_EQ(player->Seek(6000), 6000);
    EXPECT_EQ(synth->GetPendingCount(), 0);
    EXPECT_EQ(player->GetPosition(), 6000);
    ASSERT_EQ(player->Play(), 0);
    EXPECT_EQ(player->GetPosition(), 0 + 6000);
    int32_t firstNote = -1;
    for (const SentEvent& e : Queued())
        if ((e.bytes[0] & 0xF0) == 0x90 && firstNote < 0)
        {
            firstNote = e.bytes[1];
            EXPECT_EQ(e.time, 2500);
        }
    EXPECT_EQ(firstNote, 46);
}

// A second Play must neither start the synthesizer again nor schedule the file twice, which would
// double the pending count.
TEST_F(PlayerTest, PlayWhilePlayingChangesNothing)
{
    ASSERT_EQ(player->Play(), 0);
    const int32_t starts = synth->starts;
    const int32_t pending = synth->GetPendingCount();
    EXPECT_EQ(player->Play(), 0);
    EXPECT_EQ(synth->starts, starts);
    EXPECT_EQ(synth->GetPendingCount(), pending);
    EXPECT_EQ(player->GetPlayState(), 1);
}

TEST_F(PlayerTest, StateTransitions)
{
    struct Step
    {
        int op;  // 0 play, 1 pause, 2 stop
        int32_t state;
    };
    // Covers repeated calls as well: Pause on a stopped player gives state 2, and Pause when
    // paused or Stop when stopped returns 0 and leaves the state alone.
    const Step steps[] = {{1, 2}, {1, 2}, {0, 1}, {1, 2}, {2, 0}, {2, 0}, {0, 1}, {2, 0}};
    for (const Step& step : steps)
    {
        const int32_t result = step.op == 0 ? player->Play() : step.op == 1 ? player->Pause() : player->Stop();
        EXPECT_EQ(result, 0);
        EXPECT_EQ(player->GetPlayState(), step.state);
    }
}

// Rendering goes 5000 past the end, yet the position stays at the file's length. No Poll is needed
// for the paused state to show.
TEST_F(PlayerTest, TheEndPausesAtTheLengthAndMarksTheNotice)
{
    ASSERT_EQ(player->Play(), 0);
    synth->RenderUntil(25000);  // the audio thread drains the queue and reports
    EXPECT_EQ(player->GetPlayState(), 2);
    EXPECT_EQ(player->GetPosition(), 20000);
    EXPECT_EQ(player->GetNotice().status, 2);
    EXPECT_EQ(g_callerNotices, 0);  // the caller's callback is kept, not called
}

// After Poll the player is at zero again and still playing. The output clock is not reset, so the
// note at file time 0 is scheduled at 25000.
TEST_F(PlayerTest, LoopingRestartsAtZeroAndKeepsPlaying)
{
    VosMomPlayOptions options{12, 1, 0};
    ASSERT_EQ(player->PlayWithOptions(&options), 0);
    synth->RenderUntil(25000);
    player->Poll();
    EXPECT_EQ(player->GetPlayState(), 1);
    EXPECT_EQ(player->GetPosition(), 0);
    // Rescheduled from the start relative to the output's time.
    int32_t firstNoteTime = -1;
    for (const SentEvent& e : Queued())
        if ((e.bytes[0] & 0xF0) == 0x90 && firstNoteTime < 0)
            firstNoteTime = e.time;
    EXPECT_EQ(firstNoteTime, 25000);
}

// Key 44 is passed on to the synthesizer and key 5 is not, so setting 5 to 0 leaves its drain
// notice on. The list is cleared first so that only these two calls count.
TEST_F(PlayerTest, SetValueKeyFiveIsThePlayersOwn)
{
    synth->values.clear();
    player->SetValue(5, 0);
    player->SetValue(44, 3);
    ASSERT_EQ(synth->values.size(), 1u);
    EXPECT_EQ(synth->values[0].first, 44);
    EXPECT_EQ(synth->GetDrainNotice(), 1);
}

// Filter 1 passes sounding notes, 4 note ends, 8 bank select and program changes, 2 the lyric.
// Filters add up, so 15 sends 7 events. A note on with velocity 0 counts as a note end and is sent
// as 0x80. Controller 7, the tempo, meta type 0x7F and the end of track are not sent under any
// filter used here.
TEST_F(PlayerTest, PumpFilters)
{
    SmfTrack t;
    t.Tempo(0, 1000000)
        .Event(0, {0xB0, 0, 1})
        .Event(0, {0xB0, 32, 2})
        .Event(0, {0xB0, 7, 90})
        .Event(0, {0xC0, 5})
        .Event(0, {0xFF, 0x05, 0x02, 'l', 'a'})
        .Event(0, {0xFF, 0x7F, 0x02, 1, 2})
        .Event(10, {0x90, 60, 100})
        .Event(10, {0x90, 60, 0})
        .Event(10, {0x80, 62, 0})
        .End(10);
    Open(MakeSmf(0, 1000, {t}));
    struct Case
    {
        int32_t filter;
        std::vector<uint8_t> statuses;
    };
    const Case cases[] = {
        {1, {0x90}},
        {4, {0x80, 0x80}},
        {8, {0xB0, 0xB0, 0xC0}},
        {2, {0xFF}},
        {15, {0xB0, 0xB0, 0xC0, 0xFF, 0x90, 0x80, 0x80}},
    };
    VosMomR* target = VosMomR::CreateAndOpen(nullptr, nullptr);
    for (const Case& c : cases)
    {
        EXPECT_EQ(player->Pump(target, 0, c.filter), 0);  // rewinds the cursor
        const int32_t count = player->Pump(target, 100, c.filter);
        std::vector<uint8_t> statuses;
        for (const SentEvent& e : DrainQueue(target))
            statuses.push_back(e.bytes[0]);
        EXPECT_EQ(statuses, c.statuses) << c.filter;
        EXPECT_EQ(count, static_cast<int32_t>(c.statuses.size())) << c.filter;
    }
    // The cursor moves on: a later call sends only what became due.
    player->Pump(target, 0, 15);
    // The four events at time 0 and the note on at exactly 10 make 5, so the limit is inclusive.
    // The next call sends only the note end at 20.
    EXPECT_EQ(player->Pump(target, 10, 15), 5);
    EXPECT_EQ(player->Pump(target, 20, 15), 1);
    target->Release();
}

TEST_F(PlayerTest, EveryEventOfTheFileReachesTheSynthesizerInOrder)
{
    std::vector<SentEvent> expected;
    {
        // The reference list comes from sequencing the same bytes straight into a plain queue,
        // without a player.
        VosMomR* queue = VosMomR::CreateAndOpen(nullptr, nullptr);
        VosMomMidifile* file = VosMomMidifile::CreateAndOpen(queue, bytes.data(), static_cast<int32_t>(bytes.size()),
                                                             nullptr);
        ASSERT_EQ(file->Sequence(), 0);
        expected = DrainQueue(queue);
        file->Release();
        queue->Release();
    }
    ASSERT_EQ(player->Play(), 0);
    // The last step is at 20999, past the end of track at 20000, so the whole file gets rendered.
    for (int32_t t = 0; t <= 21000; t += 23)  // blocks of about a thousand frames
        synth->RenderUntil(t);
    std::vector<FakeMidi> played;
    // Resets sent by the player are not part of the file and are left out of the comparison.
    for (const FakeMidi& m : synth->played)
        if (!((m.bytes[0] & 0xF0) == 0xB0 && (m.bytes[1] == 123 || m.bytes[1] == 121)))
            played.push_back(m);
    ASSERT_EQ(played.size(), expected.size());
    for (size_t i = 0; i < played.size(); ++i)
    {
        EXPECT_EQ(played[i].time, expected[i].time) << i;
        // Only as many bytes as the expected event has are compared; what follows them in the
        // played message is ignored.
        EXPECT_TRUE(std::equal(expected[i].bytes.begin(), expected[i].bytes.end(), played[i].bytes.begin())) << i;
    }
}

TEST_F(PlayerTest, TheAudioThreadOnlyReportsTheEndWhileTheUserInterfaceDrives)
{
    // The audio side drains the queue and reports the end again and again
    // while the controlling side plays, seeks, pauses and polls.
    ASSERT_EQ(player->Play(), 0);
    std::atomic<bool> done{false};
    std::thread audio([&] {
        // This thread touches only the synthesizer and calls no player method; the player is
        // driven by the test's thread alone.
        while (!done.load())
        {
            synth->FreeEventList(synth->TakeDueEvents(-1, 0, 0));
            synth->NotifyIfDrained(1);
        }
    });
    for (int32_t i = 0; i < 300; ++i)
    {
        switch (i % 5)
        {
        case 0:
            player->Play();
            break;
        case 1:
            // The remainder keeps the target between 0 and 19999, inside the file.
            player->Seek((i * 97) % 20000);
            break;
        case 2:
            player->Pause();
            break;
        case 3:
            player->Poll();
            break;
        default:
            player->GetPosition();
            break;
        }
        // The end may be reported at any moment, so no particular state can be expected here, only
        // one of the three that exist.
        const int32_t state = player->GetPlayState();
        EXPECT_TRUE(state >= 0 && state <= 2);
    }
    // The thread must be joined before the last report, so that the final state depends on this
    // thread's calls alone.
    done.store(true);
    audio.join();
    synth->NotifyIfDrained(1);
    player->Poll();
    // A report ends at the length, paused.
    EXPECT_EQ(player->GetPlayState(), 2);
    EXPECT_EQ(player->GetPosition(), 20000);
}

TEST(VosMomMidifilePlayerOpen, FailsWithoutSynthesizerOrWithADamagedFile)
{
    VosContext context;
    ASSERT_TRUE(context.KxBase::Init());
    std::vector<uint8_t> good = TwentySeconds();
    VosMomConfig config{};
    config.size = sizeof config;
    config.context = &context;
    // With no synthesizer registered, a sound file and config still fail to open.
    VosMomRegisterSynth(nullptr);
    EXPECT_EQ(VosMomMidifilePlayer::CreateAndOpen(&config, good.data(), static_cast<int32_t>(good.size()), nullptr),
              nullptr);
    // From here on a synthesizer is available, so the damaged division is what makes the next open
    // fail.
    FakeSynthRegistration registration;
    std::vector<uint8_t> bad = good;
    bad[12] = bad[13] = 0;
    VosMomConfig again{};
    again.size = sizeof again;
    again.context = &context;
    EXPECT_EQ(VosMomMidifilePlayer::CreateAndOpen(&again, bad.data(), static_cast<int32_t>(bad.size()), nullptr),
              nullptr);
    EXPECT_EQ(VosMomMidifilePlayer::CreateAndOpen(nullptr, good.data(), 10, nullptr), nullptr);
}

}  // namespace
