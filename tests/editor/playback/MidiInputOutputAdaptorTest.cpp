// The playback adaptor and its MIDI thread against a stand-in device driver:
// the panic when the thread stops, the forced thread without an output, what
// incoming messages reach the output, and how the MIDI clock's start,
// continue and stop reach the sync listener.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "base/KxContext.h"
#include "editor/panel/Gemvane_FileAdaptor.h"
#include "editor/playback/Gemvane_PlayerAdaptor.h"
#include "editor/playback/IMidiSyncListener.h"
#include "editor/prefs/GemvanePreferenceData.h"
#include "tests/common/TempFolder.h"
#include "tests/editor/playback/FakeMidiDevices.h"

namespace midi_input_output_adaptor_test
{

namespace
{
using Message = FakeMidiDevices::Message;

// Counts the calls instead of storing them. The counters are atomic because the MIDI thread may
// raise them while the test reads.
struct CountingSyncListener : IMidiSyncListener
{
    void OnMidiStart() override { ++starts; }
    void OnMidiStop() override { ++stops; }
    std::atomic<int> starts{0};
    std::atomic<int> stops{0};
};

// The expected panic, 48 messages, written out with literal controller numbers so that a change to
// the shared table makes these tests fail.
std::vector<Message> Panic()
{
    std::vector<Message> panic;
    for (int channel = 0; channel < 16; ++channel)
        for (uint8_t controller : {123, 120, 121}) panic.push_back({uint8_t(0xB0 | channel), controller, 0});
    return panic;
}

// Polls once a millisecond and gives up after 20 seconds, so a message that never comes fails the
// test instead of hanging it. The condition is tried before the first sleep, and the steady clock
// is not moved by changes to the system time.
template <typename Condition>
bool WaitFor(Condition condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class PlayerAdaptorTest : public ::testing::Test
{
protected:
    PlayerAdaptorTest()
    {
        // Both variables are set before the preference data is built, so that folders derived from
        // them lie in the temporary home.
        m_env.Set("HOME", m_home.Path().c_str());
        m_env.Set("XDG_DOCUMENTS_DIR", (m_home / "Documents").c_str());
        m_preferences = std::make_unique<GemvanePreferenceData>();
        m_preferences->SetTimerMs(1);
        m_adaptor.reset(Gemvane_FileAdaptor::Create(&m_app));
        m_adaptor->SetPreferenceData(m_preferences.get());
        m_adaptor->SetMidiSyncListener(&m_listener);
    }

    Gemvane_PlayerAdaptor& Player() { return m_adaptor->GetPlayerAdaptor(); }
    MidiInputOutputAdaptor& Midi() { return Player().GetMidiAdaptor(); }
    // Waits until the thread has taken `n` clock messages in all.
    bool WaitTaken(int64_t n)
    {
        // The count is a running total, not the number since the last call, so each wait names the
        // sum of all clock messages injected so far. Comparing with >= keeps a poll that comes
        // late from missing the value.
        return WaitFor([&] { return Midi().GetSyncMessagesTaken() >= n; });
    }

    // The order of these members matters, as they are destroyed from the bottom up. The adaptor
    // holds raw pointers to the application, the preferences and the listener, so it is declared
    // last and goes first.
    TempFolder m_home;
    ScopedEnv m_env;
    FakeMidiDevices m_devices{{"Out", "Other"}, {"In"}};
    KxContext m_app{"Gemvane", false};
    std::unique_ptr<GemvanePreferenceData> m_preferences;
    CountingSyncListener m_listener;
    std::unique_ptr<Gemvane_FileAdaptor> m_adaptor;
};

TEST_F(PlayerAdaptorTest, StartAndStopOfTheThreadSendThePanicToEveryChannel)
{
    ASSERT_TRUE(Player().Start("Out", "None", false, false));
    EXPECT_TRUE(Midi().isThreadRunning());
    EXPECT_EQ(1, Midi().GetInterval()) << "the preference's interval";
    // Read without waiting: the panic has been sent by the time Start returns.
    EXPECT_EQ(Panic(), m_devices.Sent()) << "a start silences the device first";
    // Cleared so that the comparison after Stop sees only the second panic.
    m_devices.ClearSent();
    Player().Stop();
    EXPECT_FALSE(Midi().isThreadRunning());
    EXPECT_EQ(Panic(), m_devices.Sent());
    EXPECT_EQ(0, m_devices.outputsOpen.load()) << "the output is closed";
    EXPECT_FALSE(Player().GetMetronome().IsRunning());
}

TEST_F(PlayerAdaptorTest, TheForcedNameRunsTheThreadWithoutAnOutputOrPanic)
{
    // The forced name is not looked up as a device. The thread runs, no output is opened, and so
    // neither start nor stop has anywhere to send a panic.
    ASSERT_TRUE(Player().Start(MidiInputOutputAdaptor::kForceName, "None", false, false));
    EXPECT_TRUE(Midi().isThreadRunning());
    EXPECT_EQ(0, m_devices.outputsOpened.load());
    Player().Stop();
    EXPECT_TRUE(m_devices.Sent().empty());
}

TEST_F(PlayerAdaptorTest, AnUnknownDeviceOpensNothingAndPlaybackGoesOn)
{
    // Names that match no device do not make Start fail. Sync is requested here as well, but it
    // stays off because there is no input to supply a clock.
    ASSERT_TRUE(Player().Start("Gone", "Missing", false, true));
    EXPECT_TRUE(Midi().isThreadRunning());
    EXPECT_FALSE(Midi().IsOutputOpen());
    EXPECT_FALSE(Midi().IsInputOpen());
    EXPECT_FALSE(Player().GetMetronome().IsSyncedToMidiClock()) << "no input: no clock to follow";
    Player().Stop();
    EXPECT_TRUE(m_devices.Sent().empty());
}

TEST_F(PlayerAdaptorTest, IncomingMessagesReachTheOutputAsTheyShould)
{
    ASSERT_TRUE(Player().Start("Out", "In", false, false));
    m_devices.ClearSent();
    // Not listening: controllers and notes pass (no document takes them);
    // other channel messages and system messages do not.
    m_devices.InjectFromDeviceThread({{0xB2, 0x87, 0xFF}, {0x93, 60, 100}, {0xA0, 60, 10}, {0xC1, 5}, {0xF2, 1, 2},
                                      {0xF0, 1, 2}, {0xFE}});
    // The data bytes are held to seven bits on the way through: 0x87 becomes 0x07 and 0xFF becomes
    // 0x7F. No wait is needed, as the messages have been passed on when the injection returns.
    EXPECT_EQ((std::vector<Message>{{0xB2, 0x07, 0x7F}, {0x93, 60, 100}}), m_devices.Sent());
    m_devices.ClearSent();
    // Switched during playback, without a restart, and it applies to the very next messages.
    m_adaptor->SetListenToMidiInput(true);
    m_devices.InjectFromDeviceThread({{0x83, 60, 0}, {0xA0, 60, 10}, {0xC1, 5}, {0xD2, 7}, {0xE3, 0, 64}});
    EXPECT_EQ((std::vector<Message>{{0x83, 60, 0}, {0xA0, 60, 10}, {0xC1, 5}, {0xD2, 7}, {0xE3, 0, 64}}),
              m_devices.Sent())
        << "listening: every channel message passes when the document does not take it";
    Player().Stop();
}

TEST_F(PlayerAdaptorTest, TheEnginesMidiLeavesThroughTheThreadInOrder)
{
    ASSERT_TRUE(Player().Start("Out", "None", false, false));
    m_devices.ClearSent();
    VosMomEvent events[3] = {};
    // The first byte of a message is the lowest byte of its word: 0x00643C90 reads as 0x90, 0x3C
    // (60), 0x64 (100). The program change uses only two bytes, 0xC5 and 0x0A.
    const uint32_t words[3] = {0x00643C90u, 0x00003C80u, 0x00000AC5u};  // note on, note off, program 10
    for (int i = 0; i < 3; ++i)
    {
        events[i].length = i == 2 ? 2 : 3;
        events[i].data = words[i];
        events[i].next = i < 2 ? &events[i + 1] : nullptr;
    }
    m_adaptor->OnMidiEvents(&events[0]);
    // The engine's events are queued and sent later by the thread, so this has to wait, unlike the
    // pass-through of incoming messages.
    ASSERT_TRUE(WaitFor([&] { return m_devices.Sent().size() >= 3; }));
    EXPECT_EQ((std::vector<Message>{{0x90, 60, 100}, {0x80, 60, 0}, {0xC5, 10}}), m_devices.Sent());
    Player().Stop();
    Player().QueueOutgoing(&events[0]);  // no output now: dropped
    // The three events from before plus the 48 panic messages of Stop. The chain queued after Stop
    // adds nothing.
    EXPECT_EQ(3u + 48u, m_devices.Sent().size());
}

TEST_F(PlayerAdaptorTest, ClockStartAndStopReachTheListenerOnlyWhenTheyMean)
{
    ASSERT_TRUE(Player().Start("None", "In", false, true));
    EXPECT_TRUE(Player().GetMetronome().IsSyncedToMidiClock());
    // A stop before any start stops nothing: a synced run starts stopped.
    m_devices.InjectFromDeviceThread({{0xFC}});
    // Waiting until the thread has taken the message is what gives the zero below its meaning;
    // without it the check could run too early and pass.
    ASSERT_TRUE(WaitTaken(1));
    EXPECT_EQ(0, m_listener.stops.load());
    // Start: the listener hears it; the next clock resets the clock position.
    m_devices.InjectFromDeviceThread({{0xFA}, {0xF8}});
    ASSERT_TRUE(WaitTaken(3));
    EXPECT_EQ(1, m_listener.starts.load());
    // The clock that follows a start only performs the reset and is not counted itself, or the
    // position would be 40 here.
    EXPECT_DOUBLE_EQ(0.0, Player().GetMetronome().GetPosition()) << "the clock counts from the start";
    // 24 clocks are one beat.
    std::vector<Message> beat(24, Message{0xF8});
    m_devices.InjectFromDeviceThread(beat);
    ASSERT_TRUE(WaitTaken(27));
    EXPECT_DOUBLE_EQ(960.0, Player().GetMetronome().GetPosition());
    // A continue while running changes nothing; a stop stops.
    m_devices.InjectFromDeviceThread({{0xFB}, {0xF8}, {0xFC}});
    ASSERT_TRUE(WaitTaken(30));
    // One clock is 960 / 24 = 40 pulses, so the single 0xF8 takes the position from 960 to 1000. A
    // reset would have given 0.
    EXPECT_DOUBLE_EQ(1000.0, Player().GetMetronome().GetPosition()) << "no reset from a continue while running";
    EXPECT_EQ(1, m_listener.stops.load());
    EXPECT_EQ(1, m_listener.starts.load());
    // After a stop a continue arms the reset like a start, without the start call.
    m_devices.InjectFromDeviceThread({{0xFB}, {0xF8}});
    ASSERT_TRUE(WaitTaken(32));
    EXPECT_EQ(1, m_listener.starts.load());
    // The same 0xFB and 0xF8 now lead to 0 instead of 1040, because the run was stopped when the
    // continue arrived.
    EXPECT_DOUBLE_EQ(0.0, Player().GetMetronome().GetPosition());
    m_devices.InjectFromDeviceThread({{0xFC}});
    ASSERT_TRUE(WaitTaken(33));
    EXPECT_EQ(2, m_listener.stops.load()) << "running again after the continue";
    Player().Stop();
}

TEST_F(PlayerAdaptorTest, WithoutSyncClockMessagesAreTakenButMeanNothing)
{
    ASSERT_TRUE(Player().Start("None", "In", false, false));
    m_devices.InjectFromDeviceThread({{0xFA}, {0xF8}, {0xFC}});
    // The messages are counted as taken even without sync, so the test can be sure they were
    // handled before it expects no calls.
    ASSERT_TRUE(WaitTaken(3));
    EXPECT_EQ(0, m_listener.starts.load());
    EXPECT_EQ(0, m_listener.stops.load());
    Player().Stop();
}

TEST_F(PlayerAdaptorTest, RepeatedStartsAndStopsLeaveNothingOpen)
{
    // Only every fourth round stops, so most starts come while the previous run is still active
    // and have to replace it. The remainders vary the output, the third argument and the sync
    // independently. Round 19 leaves playback running, which the Stop after the loop ends.
    for (int i = 0; i < 20; ++i)
    {
        ASSERT_TRUE(Player().Start(i % 2 ? "Out" : "Other", "In", i % 3 == 0, i % 2 == 0));
        m_devices.Inject({0xB0, 7, uint8_t(i)});
        if (i % 4 == 0) Player().Stop();
    }
    Player().Stop();
    EXPECT_EQ(0, m_devices.outputsOpen.load());
    EXPECT_FALSE(m_devices.AnyInputStarted());
    EXPECT_FALSE(Midi().isThreadRunning());
}
}  // namespace

}  // namespace midi_input_output_adaptor_test
