// The randomisation settings dialog over a whole mixer: the labels of a
// fresh record, the generative group, the ordered pairs, the offsets of the
// knobs, a value outside its knob's range, OK and Cancel.
#include <gtest/gtest.h>

#include <string>

#include "mixer/app/BrevlinSettingsRecords.h"
#include "mixer_dialogs/newmix/BrevlinNewSettingsDialog.h"
#include "tests/mixer_dialogs/MixDialogsTestSupport.h"
#include "toolkit/gadgets/controls/KxGadget_Slider_Base.h"
#include "toolkit/gadgets/controls/KxGadget_Toggle.h"

namespace new_settings_dialog_test
{
using namespace mixdialogs;
using D = BrevlinNewSettingsDialog;

// Every field of the record, for whole-record comparisons.
std::string Fields(const BrevlinNewRandomizeValues& r)
{
    std::string out;
    // The braced list needs one element type, so the members of other types are cast to int32_t. A
    // field added to the record has to be added here too, or the Cancel test will not notice a
    // change to it.
    for (int32_t v : {r.bcp, r.cells, int32_t(r.ucf), r.genpercent, r.gbmin, r.gbmax, r.gbrange, r.pan, r.rampmax,
                      r.rampmin, int32_t(r.rmr), r.repmin, r.repmax, r.reprange, r.tempo, r.tracks,
                      int32_t(r.usedcells), r.volmax86, r.volmin, int32_t(r.looptracks), int32_t(r.showgenpaks),
                      int32_t(r.showlooppaks)})
        out += std::to_string(v) + ",";
    return out;
}

// The dialog edits a working copy and publishes it to the fixture's record on OK. Tests therefore
// read GetWorkingCopy() while it is open and the record once it has ended.
class NewSettingsDialogTest : public MixDialogsTest
{
protected:
    D* Open()
    {
        D* d = D::Show(app, &record);
        Pump();
        return d;
    }
    static std::string Label(D* d, int32_t knob)
    {
        KxGadget* label = d->GetLabel(knob);
        return label && label->GetText() ? label->GetText() : "<none>";
    }
    // A user's turn of the knob: it reports its new position.
    static void Turn(D* d, int32_t knob, int32_t position) { d->GetKnob(knob)->SetPosition(position, true); }

    BrevlinNewRandomizeValues record;
};

TEST_F(NewSettingsDialogTest, AFreshRecordShowsItsValuesAndHidesTheFadeKnobs)
{
    D* d = Open();
    ASSERT_NE(nullptr, d) << "layout missing?";
    EXPECT_EQ("BrevlinNewSettingsDialog", TopName());
    // Expected texts by knob number. The loop stops at kRampMax, the first of the two fade knobs,
    // which are checked on their own below.
    const char* labels[] = {"6", "2", "40", "86", "64", "10", "50", "40", "8", "16", "8", "1", "7", "3"};
    for (int32_t k = 0; k < D::kRampMax; ++k)
    {
        ASSERT_NE(nullptr, d->GetKnob(k)) << D::kKnobs[k].slider;
        EXPECT_EQ(labels[k], Label(d, k)) << D::kKnobs[k].label;
        EXPECT_EQ(D::kKnobs[k].lastPosition, d->GetKnob(k)->GetSteps()) << D::kKnobs[k].slider;
    }
    // The tracks knob starts at position 0 for a value of 1, so 6 sits at position 5. The repeat
    // range has no such offset, so 3 sits at 3.
    EXPECT_EQ(5, d->GetKnob(D::kTracks)->GetPosition()) << "tracks 6 at position 5";
    EXPECT_EQ(3, d->GetKnob(D::kRepeatRange)->GetPosition()) << "the repeat range at its value";
    for (int32_t k : {D::kRampMax, D::kRampMin})
    {
        EXPECT_FALSE(d->GetKnob(k)->IsVisible());
        EXPECT_FALSE(d->GetKnob(k)->IsEnabled());
        EXPECT_FALSE(d->GetLabel(k)->IsVisible());
    }
    EXPECT_TRUE(d->GetRootBox()->IsChecked());
    EXPECT_FALSE(d->GetUsedCellsBox()->IsChecked());
    EXPECT_FALSE(d->GetLoopBox()->IsChecked());
}

TEST_F(NewSettingsDialogTest, GenerativeMinimumZeroMeansWithoutEnd)
{
    D* d = Open();
    ASSERT_NE(nullptr, d);
    // A minimum of 0 pulls the maximum down to 0 as well and disables both the maximum and the
    // range knob, since neither has a meaning without an end.
    Turn(d, D::kGenBarMin, 0);
    EXPECT_EQ("Infinite", Label(d, D::kGenBarMin));
    EXPECT_EQ(0, d->GetWorkingCopy().gbmax);
    EXPECT_EQ("0", Label(d, D::kGenBarMax));
    EXPECT_FALSE(d->GetKnob(D::kGenBarMax)->IsEnabled());
    EXPECT_FALSE(d->GetKnob(D::kGenBarRange)->IsEnabled());
    // Leaving zero enables both knobs again. The maximum was left at 0, below the new minimum, so
    // it is raised to 5.
    Turn(d, D::kGenBarMin, 5);
    EXPECT_EQ("5", Label(d, D::kGenBarMin));
    EXPECT_EQ(5, d->GetWorkingCopy().gbmax);
    EXPECT_EQ(5, d->GetKnob(D::kGenBarMax)->GetPosition());
    EXPECT_TRUE(d->GetKnob(D::kGenBarMax)->IsEnabled());
    EXPECT_TRUE(d->GetKnob(D::kGenBarRange)->IsEnabled());
    // The maximum below the minimum takes the minimum with it.
    Turn(d, D::kGenBarMax, 3);
    EXPECT_EQ(3, d->GetWorkingCopy().gbmin);
}

TEST_F(NewSettingsDialogTest, OrderedPairsFollowEachOther)
{
    // Expected values are stored values, not positions. Repeat minimum at position 20 stores 21,
    // so the maximum becomes 21 and its knob moves to 21 - 1 = 20. The last row is the
    // counter-case: a minimum of 50 does not reach the maximum of 86, which stays.
    const struct
    {
        int32_t moved, position, other;
        int32_t BrevlinNewRandomizeValues::*field;
        int32_t expected;
    } cases[] = {
        {D::kVolMin, 100, D::kVolMax, &BrevlinNewRandomizeValues::volmax86, 100},
        {D::kVolMax, 10, D::kVolMin, &BrevlinNewRandomizeValues::volmin, 10},
        {D::kRepeatMin, 20, D::kRepeatMax, &BrevlinNewRandomizeValues::repmax, 21},
        {D::kRepeatMax, 0, D::kRepeatMin, &BrevlinNewRandomizeValues::repmin, 1},
        {D::kVolMin, 50, D::kVolMax, &BrevlinNewRandomizeValues::volmax86, 86},
    };
    for (const auto& c : cases)
    {
        // Every case starts from default values, because what the other knob does depends on where
        // it stood before the move.
        record = BrevlinNewRandomizeValues();
        D* d = Open();
        ASSERT_NE(nullptr, d);
        Turn(d, c.moved, c.position);
        // The partner must follow in three places: the working copy, its label and its knob
        // position.
        EXPECT_EQ(c.expected, d->GetWorkingCopy().*c.field) << D::kKnobs[c.moved].slider;
        EXPECT_EQ(std::to_string(c.expected), Label(d, c.other)) << D::kKnobs[c.moved].slider;
        EXPECT_EQ(c.expected - D::kKnobs[c.other].offset, d->GetKnob(c.other)->GetPosition());
        d->Cancel();
        Pump();
    }
}

TEST_F(NewSettingsDialogTest, KnobsWithAnOffsetStorePositionPlusOne)
{
    D* d = Open();
    ASSERT_NE(nullptr, d);
    // Both ends of a range are tried: tracks run from 1 to 12 over positions 0 to 11, and the
    // repeat maximum ends at 100 for position 99. The repeat range stores the position itself, so
    // 0 is a possible value there.
    const struct
    {
        int32_t knob, position, stored;
    } cases[] = {{D::kTracks, 0, 1}, {D::kTracks, 11, 12}, {D::kCells, 3, 4},
                 {D::kRepeatMax, 99, 100}, {D::kRepeatRange, 0, 0}, {D::kRepeatRange, 99, 99}};
    for (const auto& c : cases)
    {
        Turn(d, c.knob, c.position);
        EXPECT_EQ(c.stored, d->GetWorkingCopy().*(D::kKnobs[c.knob].field)) << D::kKnobs[c.knob].slider;
        EXPECT_EQ(std::to_string(c.stored), Label(d, c.knob)) << D::kKnobs[c.knob].slider;
    }
}

TEST_F(NewSettingsDialogTest, OkPublishesTheCopyAndUntouchedValuesStayEvenOutsideTheirRange)
{
    record.reprange = 57;
    // The knob can show at most 12, at position 11. It stops there while the label still says 50,
    // and the value must not be cut to 12 merely because the dialog was opened.
    record.tracks = 50;  // from an options file, beyond the knob
    D* d = Open();
    ASSERT_NE(nullptr, d);
    EXPECT_EQ(11, d->GetKnob(D::kTracks)->GetPosition()) << "the knob at its end";
    EXPECT_EQ("50", Label(d, D::kTracks));
    // Pan and the loop box are the only things changed, so 57 and 50 must come through OK
    // untouched.
    Turn(d, D::kPan, 12);
    d->GetLoopBox()->Toggle();
    EXPECT_TRUE(Key(d, KX_KEY_SOFTKEY_OK));
    EXPECT_EQ(57, record.reprange);
    EXPECT_EQ(50, record.tracks);
    EXPECT_EQ(12, record.pan);
    EXPECT_EQ(1, record.looptracks);
    Pump();
    EXPECT_FALSE(Alive(d));
}

TEST_F(NewSettingsDialogTest, CancelAfterMovesLeavesTheRecordAsItWas)
{
    // Code 0 is no key here: it selects the press of the cancel button further down. The casts
    // give the list a single element type.
    for (int32_t code : {int32_t(KX_KEY_ESCAPE), int32_t(KX_KEY_SOFTKEY_CANCEL), 0})
    {
        record = BrevlinNewRandomizeValues();
        const std::string before = Fields(record);
        D* d = Open();
        ASSERT_NE(nullptr, d);
        // Turning each visible knob to 0 also sets off the linked changes between minimum and
        // maximum, so those must stay inside the working copy as well.
        for (int32_t k = 0; k < D::kRampMax; ++k) Turn(d, k, 0);
        d->GetRootBox()->Toggle();
        d->GetUsedCellsBox()->Toggle();
        if (code)
            EXPECT_TRUE(Key(d, code));
        else
            d->OnButton(d->FindButton("cancelbutton"), 0);
        EXPECT_EQ(before, Fields(record)) << code;
        Pump();
        EXPECT_FALSE(Alive(d)) << code;
    }
}
}  // namespace new_settings_dialog_test
