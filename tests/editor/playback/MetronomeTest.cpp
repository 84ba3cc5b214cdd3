// The metronome as a listener would hear it follow: beats at the tempo, a
// tempo change that keeps the place, and the MIDI clock's 24 pulses a beat.
#include <gtest/gtest.h>

#include "editor/playback/Metronome.h"

namespace
{
double g_now = 0;
double Now()
{
    return g_now;
}

class MetronomeTest : public ::testing::Test
{
protected:
    MetronomeTest()
    {
        g_now = 1000;
        Metronome::SetClock(&Now);
    }
    ~MetronomeTest() override { Metronome::SetClock(nullptr); }
};

TEST_F(MetronomeTest, BeatsFallOnTheTempo)
{
    Metronome m;
    EXPECT_EQ(960.0, m.GetPulsesPerBeat());
    EXPECT_EQ(120.0, m.GetTempo());
    m.Start(false);
    // At 120 beats a minute a beat is 500 ms: the position crosses each
    // multiple of 960 pulses on the beat.
    for (int beat = 0; beat <= 8; ++beat)
    {
        g_now = 1000 + beat * 500.0;
        EXPECT_DOUBLE_EQ(beat * 960.0, m.GetPosition()) << beat;
    }
}

TEST_F(MetronomeTest, ATempoChangeKeepsThePlace)
{
    Metronome m;
    m.Start(false);
    g_now += 750;  // a beat and a half
    m.SetTempo(60);
    EXPECT_TRUE(m.IsTempoChanged());
    EXPECT_DOUBLE_EQ(1440.0, m.GetPosition());
    g_now += 1000;  // one beat at 60
    EXPECT_DOUBLE_EQ(2400.0, m.GetPosition());
    Metronome same;
    same.SetTempo(120);
    EXPECT_FALSE(same.IsTempoChanged()) << "the same tempo changes nothing";
}

TEST_F(MetronomeTest, TwentyFourClocksAreOneBeatWhileSynced)
{
    Metronome m;
    m.Start(true);
    for (int i = 0; i < 24; ++i) m.AddClock();
    EXPECT_DOUBLE_EQ(960.0, m.GetPosition());
    g_now += 10000;
    EXPECT_DOUBLE_EQ(960.0, m.GetPosition()) << "while synced only the clock moves it";
    m.SetPulsesPerBeat(480);
    for (int i = 0; i < 24; ++i) m.AddClock();
    EXPECT_DOUBLE_EQ(1440.0, m.GetPosition());
    m.Start(true);
    EXPECT_DOUBLE_EQ(1440.0, m.GetPosition()) << "a start keeps the clock position";
    m.ResetClock();
    EXPECT_DOUBLE_EQ(0.0, m.GetPosition());
}
}  // namespace
