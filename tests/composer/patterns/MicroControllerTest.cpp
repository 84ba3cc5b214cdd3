/*
 * Drives a controller through its waveforms by calling tick by hand and reading the control
 * changes it puts into an event list. The fixture starts a small document to get a voice with a
 * known channel and attaches the controller to it. Two timings are covered for the periodic
 * waveforms: with a cycle length the value follows from the position in the cycle, without one it
 * moves by m_change at each update. An unchanged value sends nothing, which the tick helper
 * reports as -1.
 */
#include <gtest/gtest.h>

#include <vector>

#include "base/KxMidiEventList.h"
#include "base/KxRandom.h"
#include "composer/core/ZnRandom.h"
#include "composer/patterns/MicroController.h"
#include "composer/runtime/Voice.h"
#include "tests/composer/runtime/RuntimeTestDocument.h"

namespace {

struct Sent
{
    int64_t time;
    int status, controller, value;
};

// A playing document whose voice sends on MIDI channel 3; controllers under test are
// attached to that voice and ticked by hand.
class MicroControllerTest : public ::testing::Test
{
protected:
    // The channel and tempo are set before Start, and the runtime voice is fetched after it.
    void SetUp() override
    {
        Gemvane_File_ObjectInstance* voice = doc.First(kZnObjectVoice);
        voice->GetParameterInstanceByName("MIDI Channel")->SetValue("3");
        doc.Steady("60", "4:4", "100", "Bars");
        doc.Start();
        m_voice = static_cast<Voice*>(voice->GetRuntimeObject());
        ASSERT_NE(m_voice, nullptr);
        // The document counts channels from 1 and the voice from 0; this 2 is the low half of the
        // 0xB2 status checked in TickValue.
        ASSERT_EQ(m_voice->GetChannel(), 2);
        c.Attach(m_voice);
    }

    std::vector<Sent> Take()
    {
        std::vector<Sent> out;
        // The chain taken from the list is the caller's to delete, so the fields are copied out
        // first.
        kx_midi_event* chain = events.TakeEventsUntil(-1);
        for (kx_midi_event* e = chain; e; e = e->next)
            out.push_back({e->time, e->message[0], e->message[1], e->message[2]});
        KxMidiEventList::DeleteChain(chain);
        return out;
    }

    // Value sent at tick t, or -1 when nothing was sent.
    int TickValue(int64_t t)
    {
        // A beat is 960 pulses or 60 ticks here, so one tick is 16 pulses.
        c.tick(t * 16, t, &events);
        std::vector<Sent> sent = Take();
        if (sent.empty())
            return -1;
        EXPECT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].status, 0xB2);
        EXPECT_EQ(sent[0].controller, c.m_controller);
        EXPECT_EQ(sent[0].time, t * 16);
        return sent[0].value;
    }

    // Members are destroyed from the last to the first, so the controller goes before the document
    // whose voice it is attached to.
    RuntimeTestDocument doc;
    Voice* m_voice = nullptr;
    MicroController c;
    KxMidiEventList events;
};

TEST_F(MicroControllerTest, OffOrUnsetMinimumDoesNothing)
{
    // The engine's generator is shared, so a needless draw here would shift the random choices
    // that follow.
    const uint32_t before = ZnEngineRandom().GetState();
    c.m_minimum = 0;
    c.SetMode(MicroController::kOff);
    EXPECT_EQ(TickValue(5), -1);
    c.SetMode(MicroController::kDrift);
    c.m_minimum = -1;
    EXPECT_EQ(TickValue(10), -1);
    c.SetMode(9); // no such waveform
    c.m_minimum = 0;
    EXPECT_EQ(TickValue(15), -1);
    EXPECT_EQ(ZnEngineRandom().GetState(), before); // no draw
    EXPECT_EQ(c.GetCurrentValue(), -1);
}

TEST_F(MicroControllerTest, FirstTickAtZeroOnlySetsTheStartValue)
{
    c.m_minimum = 10;
    c.m_range = 100;
    // The phase is a percentage: 20 % of the range 100 puts the start 20 above the minimum.
    c.m_phaseShift = 20;
    c.m_cycleLength = 240;
    c.SetMode(MicroController::kSawUp);
    EXPECT_EQ(TickValue(0), -1);
    EXPECT_EQ(c.GetCurrentValue(), 10 + 20);
}

TEST_F(MicroControllerTest, TriangleCycleFromMinimum)
{
    c.m_minimum = 0;
    c.m_range = 127;
    c.m_cycleLength = 240;
    c.SetMode(MicroController::kTriangleFromMin);
    // Half a cycle, 120 ticks, covers the range: 5 / 120 * 127 is 5.29 and is cut to 5, and tick
    // 60 gives 63.5, cut to 63.
    EXPECT_EQ(TickValue(5), 5);
    EXPECT_EQ(TickValue(60), 63);
    EXPECT_EQ(TickValue(120), 127);
    EXPECT_EQ(TickValue(180), 63);
    EXPECT_EQ(TickValue(180), -1); // not later than the last time
    EXPECT_EQ(TickValue(240 + 60), -1); // next cycle, same value 63: nothing sent
    EXPECT_EQ(c.GetCurrentValue(), 63);
}

TEST_F(MicroControllerTest, CycleWaveformsAtAQuarter)
{
    // Tick 60 of 240 is a quarter of a saw but half of a triangle's first slope, so the saws stand
    // at 25 and 75 and both triangles at 50.
    struct
    {
        int mode;
        int expected;
    } cases[] = {{MicroController::kTriangleFromMin, 10 + 50}, {MicroController::kTriangleFromMax, 10 + 50},
                 {MicroController::kSawUp, 10 + 25}, {MicroController::kSawDown, 10 + 75}};
    for (const auto& k : cases) {
        MicroController m;
        m.Attach(m_voice);
        m.m_minimum = 10;
        m.m_range = 100;
        m.m_cycleLength = 240;
        m.SetMode(k.mode);
        m.tick(0, 60, &events);
        // The list is shared by all rounds, so each round empties it.
        Take();
        EXPECT_EQ(m.GetCurrentValue(), k.expected) << k.mode;
    }
}

TEST_F(MicroControllerTest, SawtoothWithHalfPhase)
{
    c.m_minimum = 0;
    c.m_range = 100;
    c.m_cycleLength = 240;
    c.m_phaseShift = 50;
    c.SetMode(MicroController::kSawUp);
    EXPECT_EQ(TickValue(0), -1);
    EXPECT_EQ(c.GetCurrentValue(), 50);
    // Half a cycle of phase adds 120 ticks: 5 + 120 = 125, which gives 52.
    EXPECT_EQ(TickValue(5), static_cast<int>(125.0f / 240.0f * 100.0f));
}

TEST_F(MicroControllerTest, SteppedSawtoothWrapsToTheMinimum)
{
    c.m_minimum = 10;
    c.m_range = 20;
    c.m_change = 5;
    // With no cycle length set, each tick adds 5. The maximum 30 is still reached; the next step
    // would be 35 and goes back to 10.
    c.SetMode(MicroController::kSawUp);
    std::vector<int> values;
    for (int64_t t = 1; t <= 6; ++t)
        values.push_back(TickValue(t * 5));
    EXPECT_EQ(values, (std::vector<int>{15, 20, 25, 30, 10, 15}));
}

TEST_F(MicroControllerTest, SteppedFallingSawtoothJumpsToTheMaximum)
{
    c.m_minimum = 10;
    c.m_range = 20;
    c.m_change = 5;
    c.m_phaseShift = 100; // starts at the minimum
    // The falling saw starts the phase below its maximum, so 100 % puts it at 10. One more step
    // down would be 5, below the minimum, and jumps to 30.
    c.SetMode(MicroController::kSawDown);
    EXPECT_EQ(TickValue(0), -1);
    EXPECT_EQ(c.GetCurrentValue(), 10);
    EXPECT_EQ(TickValue(5), 30);
    EXPECT_EQ(TickValue(10), 25);
}

TEST_F(MicroControllerTest, SteppedTrianglesTurnAtTheEnds)
{
    struct
    {
        int mode;
        int phase;
        std::vector<int> values;
    } cases[] = {
        // From the minimum, rising first; turns at the maximum and again at the minimum.
        {MicroController::kTriangleFromMin, 0, {20, 30, 40, 30, 20, 10, 20}},
        // From the maximum; phase 0 leaves the flag clear: falling first.
        {MicroController::kTriangleFromMax, 0, {30, 20, 10, 20, 30, 40, 30}},
    };
    for (const auto& k : cases) {
        MicroController m;
        m.Attach(m_voice);
        m.m_minimum = 10;
        m.m_range = 30;
        m.m_change = 10;
        m.m_phaseShift = k.phase;
        m.SetMode(k.mode);
        std::vector<int> got;
        // No tick 0 comes first, so the first call both takes the start value and makes one step:
        // 10 becomes 20, or 40 becomes 30.
        for (int64_t t = 1; t <= static_cast<int64_t>(k.values.size()); ++t) {
            m.tick(t, t, &events);
            got.push_back(m.GetCurrentValue());
        }
        Take();
        EXPECT_EQ(got, k.values) << k.mode;
    }
}

TEST_F(MicroControllerTest, SteppedUpdateIntervalInMilliseconds)
{
    // 60 bpm: 1000 ms is one beat, 60 ticks.
    c.m_minimum = 0;
    c.m_range = 100;
    c.m_change = 1;
    c.m_update = 1000;
    c.SetMode(MicroController::kSawUp);
    EXPECT_EQ(TickValue(5), 1);   // first step, next update at 65
    EXPECT_EQ(TickValue(60), -1); // waiting
    EXPECT_EQ(TickValue(65), 2);
    // The update at 125 was fixed at tick 65 with the old interval; the new 120 ticks count from
    // 125, so the next one is at 245.
    c.m_update = 2;
    c.m_wholeSeconds = 1; // 2 s: 120 ticks
    EXPECT_EQ(TickValue(125), 3);
    EXPECT_EQ(TickValue(200), -1);
    EXPECT_EQ(TickValue(245), 4);
}

TEST_F(MicroControllerTest, ClampsToMinimumMaximumAnd127)
{
    // A maximum above 127 still caps the value at 127.
    c.m_minimum = 100;
    c.m_range = 100;
    c.m_change = 50;
    // 100 + 50 = 150 is within the maximum of 200, so it is the cap at 127 that limits the value.
    c.SetMode(MicroController::kTriangleFromMin);
    EXPECT_EQ(TickValue(5), 127);
    // Huge document values stay defined.
    MicroController big;
    big.Attach(m_voice);
    big.m_minimum = 0;
    big.m_range = INT32_MAX;
    big.m_change = INT32_MAX;
    big.m_changeRange = INT32_MIN;
    big.m_cycleLength = 0;
    // Sums of such limits, or seconds turned into milliseconds, do not fit in 32 bits, and signed
    // overflow is undefined in C++.
    big.m_update = INT32_MAX;
    big.m_updateRange = INT32_MAX;
    big.m_wholeSeconds = 1;
    big.m_phaseShift = 100;
    big.SetMode(MicroController::kDrift);
    big.tick(0, 5, &events);
    EXPECT_GE(big.GetCurrentValue(), 0);
    EXPECT_LE(big.GetCurrentValue(), 127);
    Take();
}

TEST_F(MicroControllerTest, DriftStaysInRange)
{
    ZnEngineRandom().SetSeed(4242);
    c.m_minimum = 40;
    c.m_range = 20;
    c.m_change = 3;
    c.m_changeRange = 4;
    c.m_cycleLength = 100; // drift steps on every tick in the cycle timing
    c.SetMode(MicroController::kDrift);
    for (int64_t t = 1; t < 400; ++t) {
        c.tick(t, t, &events);
        ASSERT_GE(c.GetCurrentValue(), 40);
        ASSERT_LE(c.GetCurrentValue(), 60);
    }
    // The loop does not empty the list, so this covers all of its ticks.
    EXPECT_GT(events.GetCount(), 0);
}

TEST_F(MicroControllerTest, WithoutAChannelNothingIsSent)
{
    MicroController loose; // never attached
    loose.m_minimum = 0;
    loose.m_cycleLength = 240;
    loose.SetMode(MicroController::kSawUp);
    loose.tick(0, 60, &events);
    // The value moves on as usual; it is sending that needs the voice.
    EXPECT_EQ(loose.GetCurrentValue(), 31);
    EXPECT_EQ(events.GetCount(), 0);
}

} // namespace
