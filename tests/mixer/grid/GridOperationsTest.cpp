// Track and cell operations of an initialised engine-only mixer on the
// built-in skin (twelve tracks of four content cells).
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "mixer/grid/mm_cellinfo.h"
#include "mixer/skin/BrevlinSkin.h"
#include "sound/dsp/VosDspTables.h"
#include "base/KxFileSystem.h"
#include "tests/base/ZipTestUtil.h"
#include "tests/mixer/MixerTestSupport.h"
#include "toolkit/gadgets/controls/KxGadget_Slider.h"
#include "toolkit/gadgets/controls/MySliderUnderlay.h"

namespace
{
// Each test gets a fresh world and mixer. Tests change the mixer state directly or through the
// app's operations, then read the result back from the same state.
class GridOperations : public ::testing::Test
{
protected:
    void SetUp() override
    {
        app = std::make_unique<KxAppBrevlin_Engine>(world.surface.get());
        // A failed ASSERT here ends the set-up, and gtest then skips the test body, so the tests
        // can use the app and skin without checking them again.
        ASSERT_TRUE(app->Init(world.sound.get()));
        skin = app->GetMixerState().skin;
        ASSERT_NE(nullptr, skin);
        // The expectations below index tracks 0 to 11 directly, so the count is fixed before a
        // test runs.
        ASSERT_EQ(12, app->GetMixerState().trackCount);
    }
    BrevlinMixerState& State() { return app->GetMixerState(); }
    // Copies the first n mute/solo values into a vector, so that a whole row of tracks is
    // compared, and printed on failure, at once.
    std::vector<int32_t> States(int n)
    {
        std::vector<int32_t> out;
        for (int t = 0; t < n; ++t) out.push_back(State().muteSolo[t]);
        return out;
    }
    // The selection is kept in grid coordinates, so a track number has to be offset by the skin's
    // first track row.
    void SelectTrack(int32_t track)
    {
        State().selX = skin->GetFirstTrackCellX();
        State().selY = skin->GetFirstTrackCellY() + track;
    }
    // Index i counts from the first track column, and the result can be null, which is why some
    // tests assert it before use.
    mm_cellinfo* Content(int32_t track, int32_t i)
    {
        return app->GetCellInfo(skin->GetFirstTrackCellX() + i, skin->GetFirstTrackCellY() + track);
    }

    // Declared before the app because members are destroyed in reverse order: the app holds the
    // world's surface and sound, so it has to go first.
    MixerWorld world;
    std::unique_ptr<KxAppBrevlin_Engine> app;
    BrevlinSkin* skin = nullptr;
};

// The values seen here are 0 for a track that plays normally, 1 for one silenced by another
// track's solo, 2 for one muted by hand and 3 for a soloed one.
TEST_F(GridOperations, SoloSilencesTheOthersAndMutedTracksStayMuted)
{
    // Passing -1 toggles the solo: the first call gives 3, and the same call further down releases
    // it.
    app->SetTrackMuteSolo(1, -1);  // track 2 solo
    EXPECT_EQ((std::vector<int32_t>{1, 3, 1, 1}), States(4));
    EXPECT_EQ(1, State().muteSolo[11]);
    app->SetTrackMuteSolo(2, 2);  // track 3 muted
    EXPECT_EQ((std::vector<int32_t>{1, 3, 2, 1}), States(4));
    // Releasing the only solo turns each 1 back into 0, but the 2 set by hand during the solo
    // survives.
    app->SetTrackMuteSolo(1, -1);  // track 2 un-soloed
    EXPECT_EQ((std::vector<int32_t>{0, 0, 2, 0}), States(4));
    EXPECT_EQ(0, State().muteSolo[11]);

    // Tracks outside the arrays change nothing.
    app->SetTrackMuteSolo(-1, 3);
    // Twelve is the first index past the last track, the closest one that must be refused.
    app->SetTrackMuteSolo(12, 3);
    EXPECT_EQ((std::vector<int32_t>{0, 0, 2, 0}), States(4));
}

// The mode holds the value a press applies, 3 for solo or 2 for mute, and toggling swaps the two.
TEST_F(GridOperations, InMuteModeAPressMutesATrackSilencedByASolo)
{
    app->SetTrackMuteSolo(0, 3);
    EXPECT_EQ(3, State().muteSoloMode);
    app->ToggleMuteSoloMode();
    EXPECT_EQ(2, State().muteSoloMode);
    SelectTrack(3);
    app->ToggleSelectedTrackMuteSolo();
    EXPECT_EQ(2, State().muteSolo[3]);
    // Track 3 goes from 1 to 2 and back to 1, not to 0, because track 0 is still soloed. An unmute
    // therefore has to look at the other tracks before it picks the new value.
    app->ToggleSelectedTrackMuteSolo();
    EXPECT_EQ(1, State().muteSolo[3]) << "a second press unmutes into the solo's silence";
    app->ToggleMuteSoloMode();
    EXPECT_EQ(3, State().muteSoloMode);
}

// One call does both jobs, and the stored flag decides which: while it is clear the call saves the
// values and resets the tracks, while it is set the call writes them back and clears the flag.
TEST_F(GridOperations, StoreAndRecallMuteSolo)
{
    app->SetTrackMuteSolo(1, 2);
    app->SetTrackMuteSolo(4, 2);
    app->StoreRecallMuteSolo();
    EXPECT_TRUE(State().muteSoloStoredFlag);
    for (int t = 0; t < 12; ++t) EXPECT_EQ(0, State().muteSolo[t]) << t;
    app->StoreRecallMuteSolo();
    EXPECT_FALSE(State().muteSoloStoredFlag);
    for (int t = 0; t < 12; ++t) EXPECT_EQ(t == 1 || t == 4 ? 2 : 0, State().muteSolo[t]) << t;
}

TEST_F(GridOperations, PlayModesCycle)
{
    SelectTrack(5);
    // Starting from 0 the cycle is 8, 4, 9, 0; the fifth entry checks that it starts over.
    const int32_t cycle[] = {8, 4, 9, 0, 8};
    for (int32_t mode : cycle)
    {
        app->CycleTrackPlayMode();
        EXPECT_EQ(mode, State().playMode[5]);
    }
    // Values outside the cycle go to 0 in one press, so a damaged mode cannot get stuck.
    for (int32_t odd : {1, 3, 7, -1, 100})
    {
        State().playMode[5] = odd;
        app->CycleTrackPlayMode();
        EXPECT_EQ(0, State().playMode[5]) << odd;
    }
    State().selY = 0;  // not a track row
    // No track is selected here, so there is no value to compare; the call only has to return
    // normally.
    app->CycleTrackPlayMode();
}

TEST_F(GridOperations, LevelStepsClampAndCarryTheGain)
{
    const int32_t* gains = GetMidiGainTable();
    ASSERT_NE(nullptr, gains);
    // A step is worth 10 and the result is held to 0..127: 60 + 2 * 10 = 80, while 120 + 10 = 130
    // ends at 127 and 5 - 10 ends at 0. The huge negative count must also end at 0 and not wrap
    // round.
    struct Case
    {
        bool pan;
        int32_t start, steps, result;
    } cases[] = {
        {false, 120, 1, 127}, {false, 5, -1, 0}, {false, 60, 2, 80}, {false, 0, -100000000, 0},
        {true, 64, 1, 74},    {true, 3, -1, 0},  {true, 125, 3, 127},
    };
    SelectTrack(2);
    for (const Case& c : cases)
    {
        State().panMode = c.pan;
        // Pan has no derived value and is written directly. Volume goes through the setter so that
        // the gain matches it before the step.
        if (c.pan) State().pan[2] = c.start;
        else app->SetTrackVolume(2, c.start);
        app->StepTrackLevel(c.steps);
        if (c.pan)
        {
            EXPECT_EQ(c.result, State().pan[2]) << c.start << " " << c.steps;
        }
        else
        {
            EXPECT_EQ(c.result, State().volume[2]) << c.start << " " << c.steps;
            // The gain is the table entry at the clamped volume, so volume and gain must always
            // change together.
            EXPECT_EQ(gains[c.result], State().gain[2]) << c.start << " " << c.steps;
        }
    }
    State().panMode = false;
    EXPECT_EQ(127, app->OnTrackLevelSlider(400)) << "no slider open: only the clamp";
}

// The level slider is the toolkit's pop-up slider along the bottom of the
// screen; its changes set the selected track's volume or, in pan mode, pan.
TEST_F(GridOperations, TheLevelSliderSetsVolumeOrPan)
{
    const int32_t* gains = GetMidiGainTable();
    SelectTrack(4);
    app->SetTrackVolume(4, 90);
    // The test adaptor reads only images written as "w h" texts: the skin's
    // own knobs, looked for after the built-in ones it cannot read.
    const std::string knobs = WriteZip({{"quenvar/brevlin/skins/640x920/generic/knobs/bvl_slider_hor_knob.png", "20 20"},
                                        {"quenvar/brevlin/skins/640x920/generic/knobs/bvl_slider_ver_knob.png", "20 20"}});
    // The images must be mounted before the slider is opened, because opening it is what looks for
    // them.
    ASSERT_NE(nullptr, world.context->GetFileSystem()->MountMemoryZip("knobs", knobs.data(), int32_t(knobs.size())));
    app->OpenTrackLevelSlider();
    KxGadget_Slider* popup = nullptr;
    // The slider is not a direct child of the app: it sits inside an underlay, so the search goes
    // two levels down.
    for (KxWidget* child : app->GetChildren())
        if (auto* underlay = dynamic_cast<MySliderUnderlay*>(child))
            for (KxWidget* c : underlay->GetChildren())
                if (auto* slider = dynamic_cast<KxGadget_Slider*>(c)) popup = slider;
    ASSERT_NE(nullptr, popup);
    EXPECT_TRUE(popup->IsPopup());
    EXPECT_EQ(90, popup->GetPosition());
    // Absolute top plus height must equal the surface height, which holds only if the slider
    // touches the bottom edge.
    EXPECT_EQ(world.surface->GetSizeValue().y, popup->GetAbsolutePosition().y + popup->GetHeight())
        << "along the bottom edge";
    // The move has to travel from the widget to the mixer: 40 arrives as the volume of the
    // selected track 4, the gain follows from the table, and the pan keeps its 64.
    popup->SetPosition(40, true);
    EXPECT_EQ(40, State().volume[4]);
    EXPECT_EQ(gains[40], State().gain[4]);
    EXPECT_EQ(64, State().pan[4]);

    // The same handler now writes the pan. It clamps 300 to 127 and -3 to 0, returns the value it
    // stored, and leaves the volume at the 40 set before.
    State().panMode = true;
    app->OpenTrackLevelSlider();
    EXPECT_EQ(127, app->OnTrackLevelSlider(300));
    EXPECT_EQ(127, State().pan[4]);
    EXPECT_EQ(40, State().volume[4]);
    EXPECT_EQ(0, app->OnTrackLevelSlider(-3));
    EXPECT_EQ(0, State().pan[4]);
}

// Master steps are also worth 10: 120 + 10 is held at 127, 127 - 50 gives 77, and 77 - 1000 is
// held at 0, where the gain is 0 as well.
TEST_F(GridOperations, MasterVolumeSteps)
{
    const int32_t* gains = GetMidiGainTable();
    app->SetMasterVolume(120);
    app->StepMasterVolume(1);
    EXPECT_EQ(127, State().masterVolume);
    EXPECT_EQ(gains[127], State().masterGain);
    app->StepMasterVolume(-5);
    EXPECT_EQ(77, State().masterVolume);
    EXPECT_EQ(gains[77], State().masterGain);
    app->StepMasterVolume(-100);
    EXPECT_EQ(0, State().masterVolume);
    EXPECT_EQ(0, State().masterGain);
}

TEST_F(GridOperations, ClearingAllLoopsLeavesEffectsVolumesAndCompositionValues)
{
    // The loop and the effect cell are on the same track row, so clearing has to tell cells apart
    // by kind and not by row.
    mm_cellinfo* loop = Content(0, 1);
    ASSERT_NE(nullptr, loop);
    ASSERT_EQ(kCellContent, loop->kind);
    loop->vars.content.Assign("quenvar/brevlin/paks/KX_Gemvane_Seed/ambient.gemvane");
    loop->vars.lengthBars = 8;
    loop->vars.rule.root = 5;
    loop->vars.rule.scaleRule.Assign("1,0,1");
    loop->vars.rule.scaleRuleOn = 1;
    mm_cellinfo* fx = app->GetCellInfo(skin->GetFxColumn(), skin->GetFirstTrackCellY());
    ASSERT_NE(nullptr, fx);
    ASSERT_EQ(kCellTrackFx, fx->kind);
    fx->vars.content.Assign("<fxm><unit t=\"reverb\"></unit></fxm>");
    app->SetTrackVolume(0, 33);

    // Only the content text of the loop goes. Its length and rule values stay, ready for the next
    // loop put in that cell.
    app->ClearAllLoops(false);
    EXPECT_STREQ("", loop->vars.content.GetText());
    EXPECT_EQ(8, loop->vars.lengthBars);
    EXPECT_EQ(5, loop->vars.rule.root);
    EXPECT_STREQ("1,0,1", loop->vars.rule.scaleRule.GetText());
    EXPECT_EQ(1, loop->vars.rule.scaleRuleOn);
    EXPECT_STREQ("<fxm><unit t=\"reverb\"></unit></fxm>", fx->vars.content.GetText());
    EXPECT_EQ(33, State().volume[0]);
}

// The reverse of clearing the loops: contents of loop cells stay while their settings return to
// defaults, and effect cells lose their content too.
TEST_F(GridOperations, ClearingAllTrackSettings)
{
    const int32_t* gains = GetMidiGainTable();
    mm_cellinfo* loop = Content(3, 0);
    loop->vars.content.Assign("quenvar/brevlin/paks/KX_Gemvane_Seed/ambient.gemvane");
    loop->vars.lengthBars = 8;
    loop->vars.repeatBase = 4;
    loop->vars.rule.pitchOffset = -3;
    loop->vars.optionalOn[1] = true;
    loop->vars.optionalText[1].Assign("x");
    mm_cellinfo* fx = app->GetCellInfo(skin->GetFxColumn(), skin->GetFirstTrackCellY() + 3);
    fx->vars.content.Assign("<fxm><unit t=\"delay\"></unit></fxm>");
    fx->vars.cellMode = 2;
    State().fxBypass[4] = 1;
    app->SetTrackVolume(3, 10);
    State().pan[3] = 0;
    // Soloing track 3 silences the other eleven, so the loop below also proves that their 1 is
    // lifted, not just the solo itself.
    app->SetTrackMuteSolo(3, 3);

    app->ClearAllTrackSettings();
    for (int t = 0; t < 12; ++t)
    {
        // The defaults are volume 86 with its matching gain, pan 64 in the middle, and no mute or
        // solo.
        EXPECT_EQ(86, State().volume[t]) << t;
        EXPECT_EQ(gains[86], State().gain[t]) << t;
        EXPECT_EQ(64, State().pan[t]) << t;
        EXPECT_EQ(0, State().muteSolo[t]) << t;
    }
    EXPECT_STREQ("quenvar/brevlin/paks/KX_Gemvane_Seed/ambient.gemvane", loop->vars.content.GetText());
    EXPECT_EQ(0, loop->vars.lengthBars);
    // The repeat base goes back to 1 while the other numbers go back to 0.
    EXPECT_EQ(1, loop->vars.repeatBase);
    EXPECT_EQ(0, loop->vars.rule.pitchOffset);
    EXPECT_FALSE(loop->vars.optionalOn[1]);
    EXPECT_STREQ("", loop->vars.optionalText[1].GetText());
    EXPECT_STREQ("", fx->vars.content.GetText());
    EXPECT_EQ(0, fx->vars.cellMode);
    EXPECT_EQ(0, State().fxBypass[4]);
}

TEST_F(GridOperations, ContentByName)
{
    // A name in square brackets is a menu entry and empties the cell. Leading spaces and a hyphen
    // are skipped only to find the bracket: "  spaced.wav" and "-x.wav" are stored whole.
    mm_cellinfo* cell = Content(1, 2);
    struct Case
    {
        const char* name;
        const char* content;
    } cases[] = {
        {"quenvar/brevlin/paks/P/a.ogg", "quenvar/brevlin/paks/P/a.ogg"},
        {"  [Empty]", ""},
        {"-[Back]", ""},
        {"  spaced.wav", "  spaced.wav"},
        {"-x.wav", "-x.wav"},
    };
    for (const Case& c : cases)
    {
        // The cell is filled with old values again for each name, so a reset seen in one round
        // cannot be left over from the round before.
        cell->vars.content.Assign("old");
        cell->vars.startPosition = 77;
        cell->vars.cellMode = 1;
        cell->vars.composerText[0].Assign("t");
        cell->vars.optionalOn[2] = true;
        EXPECT_EQ(2, app->SetCellContentByName(skin->GetFirstTrackCellX() + 2, skin->GetFirstTrackCellY() + 1, c.name));
        EXPECT_STREQ(c.content, cell->vars.content.GetText()) << c.name;
        EXPECT_EQ(0, cell->vars.cellMode) << c.name;
        EXPECT_STREQ("", cell->vars.composerText[0].GetText()) << c.name;
        EXPECT_FALSE(cell->vars.optionalOn[2]) << c.name;
        // The start position returns to 0 only when real content is set; emptying the cell leaves
        // the 77.
        EXPECT_EQ(c.content[0] ? 0 : 77, cell->vars.startPosition) << c.name;
        EXPECT_EQ(-1, cell->vars.loadIndex) << c.name;
    }
    EXPECT_EQ(2, app->SetCellContentByName(100, 100, "x.ogg")) << "no such cell";

    // The option is set first and the dialog opened later, which shows that the option is
    // remembered but reaches a cell only while the dialog is open.
    app->SetMicRecordOption(1);
    app->SetCellContentByName(skin->GetFirstTrackCellX() + 2, skin->GetFirstTrackCellY() + 1, "a.wav");
    EXPECT_EQ(0, cell->vars.recordingOption) << "the recording dialog is closed";
    app->SetMicDialogOpen(true);
    app->SetCellContentByName(skin->GetFirstTrackCellX() + 2, skin->GetFirstTrackCellY() + 1, "b.wav");
    EXPECT_EQ(1, cell->vars.recordingOption);
}

TEST_F(GridOperations, LoopLengthsRoundToWholeBarsOfTheMix)
{
    State().tempo = KxTempo(120, 4, 4);
    // A beat at 120 bpm lasts half a second, so four beats take two seconds of frames.
    const int32_t bar = State().outputRate * 2;  // 120 bpm, 4/4
    ASSERT_GT(bar, 0);
    // The factor is fixed point with 24 fraction bits, so this is 1.0, no change of playback rate.
    const int32_t one = 0x1000000;
    // Whole bars are counted at the content's own tempo and returned as bars of the mix. 3.9 bars
    // of the mix are 1.95 bars at 60 bpm, so 2, which gives 2 * bar. A length is kept unrounded
    // only at the mix's tempo and rate, and when it is at most 1/16 short: 3.9 / 4 = 0.975 passes,
    // 3.7 / 4 = 0.925 does not.
    struct Case
    {
        int32_t length, factor, bpm, beats, result;
    } cases[] = {
        {bar, one, 120, 4, bar},                       // a bar
        {bar - bar / 16, one, 120, 4, bar - bar / 16}, // a sixteenth short: kept
        {bar - bar / 8, one, 120, 4, bar},             // shorter: rounded
        {bar + 1, one, 120, 4, bar},                   // longer: rounded
        {bar - bar / 16, one / 2, 120, 4, bar},        // played at another rate
        {3 * bar + bar / 3, one, 120, 4, 3 * bar},
        {bar * 39 / 10, one, 120, 4, bar * 39 / 10},   // 3.9 bars: within 15/16 of 4, kept
        {bar * 37 / 10, one, 120, 4, 4 * bar},         // 3.7 bars: rounded
        {bar * 39 / 10, one, 60, 4, 2 * bar},          // 3.9 bars at 60: another tempo, rounded
        {2 * bar - 1, one, 120, 4, 2 * bar - 1},       // a frame short of two bars: kept
        {bar * 46 / 10, one, 120, 4, 5 * bar},         // 4.6 bars
        {bar * 4 / 10, one, 120, 4, 0},                // 0.4 bars: no whole bar
        {bar * 4 / 10, one * 2, 120, 4, 0},            // the same transposed
        {10, one, 1000000000, 4, 10 * bar},            // a content bar below a frame counts as one
        {bar * 2, one, 60, 4, bar},                    // one bar at 60 is one bar of the mix
        {10, one, 120, 4, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.result, app->QuantiseLoopLength(c.length, c.factor, KxTempo(c.bpm, c.beats, 4)))
            << c.length << " " << c.bpm;
}

TEST_F(GridOperations, PlayStateAndFormat)
{
    State().playing = true;
    app->SetPlayState(5);
    EXPECT_FALSE(State().playing) << "leaving state 0 stops";
    EXPECT_EQ(5, State().playState);
    State().playing = true;
    // Going from 5 to 6 does not leave state 0, so playback carries on.
    app->SetPlayState(6);
    EXPECT_TRUE(State().playing);
    const BrevlinAudioFormat format = app->GetAudioFormat();
    EXPECT_EQ(16, format.size);
    EXPECT_EQ(22050, format.rate);
    EXPECT_EQ(2, format.channels);
}
}  // namespace
