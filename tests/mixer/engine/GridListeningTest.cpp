// What a listener hears of the grid's track operations: mute and solo with
// store and recall, level and master volume steps by their decibels, pan
// mode, and clearing the track settings, all through the application's own
// operations on a mix the engine renders.
#include "tests/mixer/engine/EngineTestSupport.h"

#include "mixer/grid/BrevlinGridMath.h"
#include "sound/dsp/VosMixKernels.h"

using namespace engine_test;

namespace
{

class GridListening : public Engine
{
protected:
    void SelectTrack(int32_t track)
    {
        State().selX = skin->GetFirstTrackCellX();
        State().selY = skin->GetFirstTrackCellY() + track;
    }
    // The left channel at the end of the block after the next one: any fade
    // or ramp a change starts is over by then.
    int32_t Settled()
    {
        Render(2);
        return Left(static_cast<int64_t>(out.size() / 2) - 1);
    }
    static double Db(double from, double to) { return 20.0 * std::log10(to / from); }
};

// Four tracks at levels that add up to a different sum for every set of
// audible tracks.
TEST_F(GridListening, SoloMuteAndRecallSilenceExactlyTheTracksTheyName)
{
    const int16_t levels[4] = {500, 1000, 2000, 4000};
    std::unique_ptr<Sample> samples[4];
    for (int32_t t = 0; t < 4; ++t)
    {
        samples[t] = DcSample(kBar, levels[t]);
        PutSample(t, 0, *samples[t]);
    }
    auto heard = [&](std::initializer_list<int32_t> tracks) {
        int32_t sum = 0;
        for (int32_t t : tracks) sum += Fixed(levels[t]);
        return SoftClipSample(sum);
    };
    Start();
    EXPECT_EQ(heard({0, 1, 2, 3}), Settled());

    app->SetTrackMuteSolo(1, -1);  // track 2 solo
    EXPECT_EQ(heard({1}), Settled());
    app->SetTrackMuteSolo(2, 2);  // track 3 muted under the solo
    EXPECT_EQ(heard({1}), Settled());
    app->SetTrackMuteSolo(1, -1);  // solo off: track 3 stays muted
    EXPECT_EQ(heard({0, 1, 3}), Settled());

    app->StoreRecallMuteSolo();  // stored: everything audible
    EXPECT_EQ(heard({0, 1, 2, 3}), Settled());
    app->StoreRecallMuteSolo();  // recalled
    EXPECT_EQ(heard({0, 1, 3}), Settled());

    app->ToggleMuteSoloMode();  // presses mute now
    SelectTrack(0);
    app->ToggleSelectedTrackMuteSolo();
    EXPECT_EQ(heard({1, 3}), Settled());
}

// The volume scale is 40 log10(v / 127) dB: a step of 10 from the top is
// 1.42 dB down, three more 6.57 dB below the top; the master volume too.
TEST_F(GridListening, LevelStepsLowerTheRenderedLevelByTheirDecibels)
{
    auto dc = DcSample(kBar, 8192);
    PutSample(0, 0, *dc);
    Start();
    SelectTrack(0);
    const double top = Settled();
    ASSERT_EQ(Fixed(8192), top);

    struct Step
    {
        bool master;
        int32_t steps, volume;
    } steps[] = {{false, -1, 117}, {false, -3, 87}, {false, 4, 127}, {true, -2, 107}, {true, -1, 97}};
    for (const Step& s : steps)
    {
        if (s.master) app->StepMasterVolume(s.steps);
        else app->StepTrackLevel(s.steps);
        EXPECT_EQ(s.volume, s.master ? State().masterVolume : State().volume[0]);
        const double level = Settled();
        // Both gains multiply: the track's and the master's.
        const double expected = 40.0 * std::log10(State().volume[0] / 127.0) +
                                40.0 * std::log10(State().masterVolume / 127.0);
        EXPECT_NEAR(expected, Db(top, level), 0.03) << (s.master ? "master " : "track ") << s.volume;
    }
    app->StepMasterVolume(-100);
    EXPECT_EQ(0, Settled()) << "master volume 0 is silence";
}

TEST_F(GridListening, InPanModeTheStepsMoveTheTrackToOneSide)
{
    auto dc = DcSample(kBar, 8192);
    PutSample(0, 0, *dc);
    Start();
    SelectTrack(0);
    Render(2);
    State().panMode = true;
    app->StepTrackLevel(-7);  // 64 - 70: full left
    EXPECT_EQ(0, State().pan[0]);
    EXPECT_EQ(127, State().volume[0]) << "the volume stays";
    Render(2);
    const int64_t last = static_cast<int64_t>(out.size() / 2) - 1;
    EXPECT_NEAR(Fixed(8192), Left(last), 1);
    EXPECT_EQ(0, Right(last));
}

TEST_F(GridListening, ClearingTheTrackSettingsTakesTheTracksEffectOut)
{
    mm_cellinfo* fx = app->GetTrackFxCell(0);
    ASSERT_NE(nullptr, fx);
    fx->vars.content.Assign("<fxm><unit t=\"distortion\"/></fxm>");
    app->ApplyAllCells();
    ASSERT_NE(nullptr, State().fx[1]) << "the track's effect unit";
    State().fxBypass[1] = 1;
    auto dc = DcSample(kBar, 8192);
    PutSample(0, 0, *dc);
    Start();
    Render(2);

    app->ClearAllTrackSettings();
    EXPECT_EQ(nullptr, State().fx[1]) << "the emptied cell's slot has no unit";
    EXPECT_EQ(0, State().fxBypass[1]);
    const int32_t dry = int32_t((int64_t(Fixed(8192)) * GetMidiGainTable()[86]) >> 24);
    EXPECT_NEAR(dry, Settled(), 1) << "the track at level 86, dry";
}

// The grid's bar and the engine's agree for every metre, 6/8 included.
TEST(GridBars, TheGridsBarIsTheEnginesBar)
{
    const int32_t meters[][2] = {{4, 4}, {3, 4}, {6, 8}, {12, 8}, {2, 2}, {7, 16}, {5, 4}, {9, 8}};
    for (const auto& m : meters)
        for (int32_t bpm : {60, 97, 120, 174})
            EXPECT_EQ(BrevlinBarLength(44100, bpm, m[0], m[1]), SamplesPerBar(44100, KxTempo(bpm, m[0], m[1])))
                << bpm << " " << m[0] << "/" << m[1];
    EXPECT_EQ(TicksPerBar(KxTempo(120, 3, 4)), TicksPerBar(KxTempo(120, 6, 8)));
}

}  // namespace
