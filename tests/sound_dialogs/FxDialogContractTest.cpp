// The unit dialogs' shared contract, shown on the test kind: opening texts,
// rebuilt texts, percentage sliders, Cancel, the three ways out, the soft
// keys of stacked dialogs, short open records and the guide button.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "base/KxNumberText.h"
#include "sound/graph/VosFxParameterText.h"
#include "sound_dialogs/base/VosSylbrinGadgets.h"
#include "sound_dialogs/fx/VosFxTextWriter.h"
#include "tests/sound_dialogs/SoundDialogTestSupport.h"
#include "toolkit/gadgets/controls/KxGadget_Button.h"

namespace fx_dialog_contract_test
{

using namespace sounddialogs;

namespace
{
// Checks the number helpers and the text writer directly, then opens the test kind through the
// factory and drives it by sliders, keys, buttons and mouse events. An Opener puts itself into the
// open record as user data, the factory builds the dialog from the parameter text, and changes
// come back through the callbacks as two texts that the Opener logs in order. The Opener must
// therefore outlive its dialog, so dialogs are released and the queue pumped before it leaves
// scope. Expected texts list the ids as 1024, 0, 1, whatever order the opening text used.
const char* const kDefaultAll = "1024=50.;0=0.;1=1.;";

struct NumberCase
{
    double value;
    const char* text;
};

// Formatting rounds to three places while reading truncates, and the pair must still return the
// same integer. For 0.001 the product is 16777.216, cut to 16777; that is slightly below 0.001,
// prints as ".001" and reads back as 16777.
TEST(FxNumberText, ThreePlacesAndBack)
{
    // A whole number keeps its point and a positive fraction drops the leading zero, but a
    // negative fraction keeps it: ".5" against "-0.5".
    const NumberCase cases[] = {
        {0.0, "0."}, {1.0, "1."}, {2.0, "2."}, {0.5, ".5"}, {0.25, ".25"}, {50.0, "50."}, {0.001, ".001"}, {-0.5, "-0.5"},
    };
    for (const NumberCase& c : cases)
    {
        // The cast truncates toward zero, so the expected integer is built the same way as the one
        // the reader returns.
        const int32_t fix = static_cast<int32_t>(c.value * 16777216.0);
        char text[32];
        VosFxFormatFix(text, sizeof text, fix, 3);
        EXPECT_STREQ(c.text, text) << c.value;
        // 0.001 is not a whole number of 8.24 steps: its text reads back to
        // the same truncated value.
        EXPECT_EQ(fix, ParseFxValue(text, 0)) << c.text;
    }
}

// A position is a whole percent and the value is that share of kVosFxOne. Both directions
// truncate, so positions whose share is a whole number of steps, such as 50, survive the round
// trip, while others may come back one lower.
TEST(FxNumberText, PercentagesMeetTheEnds)
{
    EXPECT_EQ(kVosFxOne, VosFxPositionToPercent(100));
    EXPECT_EQ(kVosFxOne / 2, VosFxPositionToPercent(50));
    EXPECT_EQ(0, VosFxPositionToPercent(0));
    // Truncated: a position's value reopens on it or on the one below.
    for (int32_t p = 0; p <= 100; ++p)
    {
        const int32_t back = VosFxPercentToPosition(VosFxPositionToPercent(p));
        EXPECT_TRUE(back == p || back == p - 1) << p;
    }
    // 60 percent of 16777216 is 10066329.6, stored as 10066329. Turned back, that is just under 60
    // and truncates to 59; the negative value gives -59 rather than -60.
    EXPECT_EQ(59, VosFxPercentToPosition(10066329)) << "0.6";
    EXPECT_EQ(-59, VosFxPercentToPosition(-10066329)) << "toward zero";
}

// A plain cast of an out-of-range double or a NaN to an integer is undefined in C++, so the helper
// has to settle these cases itself: the nearest limit for large values, 0 for NaN, and truncation
// toward zero for the rest.
TEST(FxNumberText, RealToIntegerStaysInRange)
{
    EXPECT_EQ(INT32_MAX, VosFxClampToInt(1e30));
    EXPECT_EQ(INT32_MIN, VosFxClampToInt(-1e30));
    EXPECT_EQ(0, VosFxClampToInt(std::nan("")));
    EXPECT_EQ(-3, VosFxClampToInt(-3.9));
}

TEST(FxTextWriter, NonDefaultTextLosesOnlyItsFinalSemicolon)
{
    VosFxTextWriter w;
    // The arguments are id, value, decimal places and default. 75 differs from 50, so this pair
    // enters both texts; the integer below equals its default and shows up in the full text alone.
    w.Fix(1024, 75 * kVosFxOne, 3, 50 * kVosFxOne);
    w.Int(1025, 3, 3);
    KxString nonDefault, all;
    w.Finish(nonDefault, all);
    EXPECT_STREQ("1024=75.", nonDefault.GetText());
    EXPECT_STREQ("1024=75.;1025=3;", all.GetText());
    // Printed comparison: a value that prints like its default is default.
    VosFxTextWriter p;
    // At three places .6004 and .6 both print as ".6". With the last argument true the printed
    // forms are compared, so the pair stays out of the non-default text although the stored
    // integers differ.
    p.Fix(1027, ParseFxValue(".6004", 0), 3, ParseFxValue(".6", 0), true);
    // Finish replaces what the strings held from the first writer, which is why the non-default
    // text must now be empty.
    p.Finish(nonDefault, all);
    EXPECT_STREQ("", nonDefault.GetText());
    EXPECT_STREQ("1027=.6;", all.GetText());
}

class FxDialogContractTest : public SoundDialogTest
{
};

struct OpenCase
{
    const char* text;
    const char* nonDefault;
    const char* all;
};

TEST_F(FxDialogContractTest, OpeningTextsAreReadAsFarAsTheyGoAndUnknownIdsDisappear)
{
    // Each row gives the opening text, the expected non-default text and the expected full text.
    // The rows cover a missing and an empty text, the leading "P=" in either case with blanks
    // after it, unknown ids, and pairs that spell out the defaults. In the row with "junk" the
    // input has id 1 before 1024, yet both results come out in the dialog's own order.
    const OpenCase cases[] = {
        {nullptr, "", kDefaultAll},
        {"", "", kDefaultAll},
        {"P=1024=75.;", "1024=75.", "1024=75.;0=0.;1=1.;"},
        {"p=  1024=75.;   1=.5;", "1024=75.;1=.5", "1024=75.;0=0.;1=.5;"},
        {"5000=3;1024=20.;77=.5;", "1024=20.", "1024=20.;0=0.;1=1.;"},
        {"1024=50.;0=0.;1=1.;", "", kDefaultAll},
        // A pair without "=" sets nothing; the dialog reads a text as the
        // unit itself does (the shared reader), so both hold the same values.
        {"1=.25;junk;1024=80.;", "1024=80.;1=.25", "1024=80.;0=0.;1=.25;"},
        // A last pair without ";" still counts.
        {"0=.5", "0=.5", "1024=50.;0=.5;1=1.;"},
    };
    for (const OpenCase& c : cases)
    {
        Opener opener;
        FixtureFxDialog* d = OpenFixture(opener, c.text);
        ASSERT_NE(nullptr, d) << (c.text ? c.text : "(null)");
        EXPECT_STREQ(c.nonDefault, d->GetInitialNonDefaultText().GetText()) << (c.text ? c.text : "(null)");
        EXPECT_STREQ(c.all, d->GetInitialAllText().GetText()) << (c.text ? c.text : "(null)");
        EXPECT_TRUE(opener.calls.empty()) << "building reports nothing";
        CloseAndPump(d);
    }
}

TEST_F(FxDialogContractTest, ControlsShowTheOpeningValues)
{
    // Level is shown in whole units, so 75. sits at position 75, while wet and dry are shares of
    // one, so .5 sits at 50.
    Opener opener;
    FixtureFxDialog* d = OpenFixture(opener, "1024=75.;1=.5;0=7.;");
    ASSERT_NE(nullptr, d);
    EXPECT_EQ(75, VosGadget::GetPosition(d->Values().level));
    EXPECT_EQ(50, VosGadget::GetPosition(d->Values().wet));
    // 7.0 is past the slider's end: shown at the end, kept as parsed.
    EXPECT_EQ(100, VosGadget::GetPosition(d->Values().dry));
    // The text is built from the parsed values and not from the slider positions; otherwise the 7.
    // would have been cut to 1. just by opening the dialog.
    EXPECT_STREQ("1024=75.;0=7.;1=.5", d->GetInitialNonDefaultText().GetText());
    // The label pads to three places, unlike the parameter text, which writes the same value as
    // ".5".
    EXPECT_STREQ("0.500", d->Values().wetLabel->GetText());
    EXPECT_STREQ("75", d->Values().levelLabel->GetText());
    CloseAndPump(d);
}

TEST_F(FxDialogContractTest, APercentageSliderReportsEveryNewPositionExactly)
{
    Opener opener;
    FixtureFxDialog* d = OpenFixture(opener, nullptr);
    ASSERT_NE(nullptr, d);
    KxGadget* wet = d->Values().wet;
    // The slider starts at 100, the default of 1. Moving to 50 makes id 1 the sole non-default
    // pair; moving back to 100 empties the non-default text, but the change is still reported.
    Move(wet, 50);
    EXPECT_EQ("change:1=.5|1024=50.;0=0.;1=.5;", opener.calls.back());
    Move(wet, 100);
    EXPECT_EQ("change:|1024=50.;0=0.;1=1.;", opener.calls.back());
    EXPECT_STREQ("1.000", d->Values().wetLabel->GetText());

    // A pointer drag: one report per new position, none for the same one.
    opener.calls.clear();
    auto* slider = static_cast<KxGadget_Slider_Base*>(wet);
    KxMouseEvent down;
    // The press lands on the right edge, where the slider already stands at 100. The log was
    // cleared just before, so a report caused by the press itself would upset the count compared
    // below.
    down.localX = slider->GetWidth() - 1;
    down.localY = slider->GetHeight() / 2;
    slider->OnMouseDown(&down);
    int32_t changes = 0;
    int32_t position = VosGadget::GetPosition(wet);
    for (int32_t step = 1; step <= 30; ++step)
    {
        KxMouseEvent move;
        move.localY = down.localY;
        move.isDrag = 1;
        // Each step is measured from the press point and lies another hundredth of the width to
        // the left, so 30 steps cover about 30 percent of the slider. On a narrow slider
        // neighbouring steps can share a position, so changes are counted from the slider and not
        // assumed to be 30.
        move.localX = down.localX - step * slider->GetWidth() / 100;
        slider->OnMouseMove(&move);
        if (VosGadget::GetPosition(wet) != position) ++changes;
        position = VosGadget::GetPosition(wet);
    }
    KxMouseEvent up;
    slider->OnMouseUp(&up);
    ASSERT_FALSE(opener.calls.empty());
    std::string previous;
    for (const std::string& call : opener.calls)
    {
        EXPECT_NE(previous, call) << "a report without a new position";
        previous = call;
    }
    EXPECT_EQ(static_cast<size_t>(changes), opener.calls.size()) << "every new position was reported";
    EXPECT_LT(VosGadget::GetPosition(wet), 80);
    char expected[64];
    // The final text must match the slider's last position: at position 70, for example, the value
    // is 11744051, which prints as ".7".
    VosFxFormatFix(expected, sizeof expected, VosFxPositionToPercent(position), 3);
    EXPECT_EQ(std::string("1024=50.;0=0.;1=") + expected + ";", opener.lastAll);
    CloseAndPump(d);
}

TEST_F(FxDialogContractTest, OneValueOffIsTheWholeNonDefaultText)
{
    Opener opener;
    FixtureFxDialog* d = OpenFixture(opener, nullptr);
    ASSERT_NE(nullptr, d);
    Move(d->Values().level, 75);
    EXPECT_EQ("1024=75.", opener.lastNonDefault);
    EXPECT_EQ("1024=75.;0=0.;1=1.;", opener.lastAll);
    // Every rebuilt text parses again to the same values.
    Opener again;
    // Reopening from the non-default text is enough to restore the full one, because ids that are
    // absent take their defaults.
    FixtureFxDialog* d2 = OpenFixture(again, opener.lastNonDefault.c_str());
    ASSERT_NE(nullptr, d2);
    EXPECT_EQ(opener.lastAll, d2->GetInitialAllText().GetText());
    // The second dialog lies on top of the first, so it is closed first.
    CloseAndPump(d2);
    CloseAndPump(d);
}

enum class Way
{
    kEscape,
    kCancelSoftKey,
    kCancelButton,
};

// Two values are changed before leaving, so the single change report has to restore both. It comes
// before "cancel", which means an opener that applies each change already holds the opening values
// when it hears of the cancel.
TEST_F(FxDialogContractTest, CancelReportsTheBuildTextsOnceThenCancelsWhicheverWayOut)
{
    for (Way way : {Way::kEscape, Way::kCancelSoftKey, Way::kCancelButton})
    {
        Opener opener;
        FixtureFxDialog* d = OpenFixture(opener, "1=.25;");
        ASSERT_NE(nullptr, d);
        Move(d->Values().level, 10);
        Move(d->Values().wet, 90);
        opener.calls.clear();
        switch (way)
        {
        // Escape goes straight to the dialog, whereas the soft key travels through the host menu
        // and the button through its own press; all three must log the same two calls.
        case Way::kEscape: EXPECT_TRUE(Key(d, KX_KEY_ESCAPE)); break;
        case Way::kCancelSoftKey: Press(KX_KEY_SOFTKEY_CANCEL); break;
        case Way::kCancelButton: d->FindButton("cancelbutton")->Press(); break;
        }
        ASSERT_EQ(2u, opener.calls.size()) << static_cast<int>(way);
        EXPECT_EQ("change:1=.25|1024=50.;0=0.;1=.25;", opener.calls[0]);
        EXPECT_EQ("cancel", opener.calls[1]);
        CloseAndPump(d);
    }
}

// OK sends no change report, since the opener has already received the values as they moved. It
// does not close the dialog either: the button still answers after the soft key, and closing is
// left to the opener.
TEST_F(FxDialogContractTest, OkSoftKeyAndOkButtonOnlyConfirm)
{
    Opener opener;
    FixtureFxDialog* d = OpenFixture(opener, nullptr);
    ASSERT_NE(nullptr, d);
    Press(KX_KEY_SOFTKEY_OK);
    d->FindButton("okbutton")->Press();
    EXPECT_EQ((std::vector<std::string>{"ok", "ok"}), opener.calls);
    CloseAndPump(d);
}

TEST_F(FxDialogContractTest, StackedDialogsHandTheSoftKeysDownAndTheLastClearsThem)
{
    EXPECT_EQ(kNoKeys, host.keys);
    Opener lower, upper;
    FixtureFxDialog* a = OpenFixture(lower, nullptr);
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(kOkCancelKeys, host.keys);
    FixtureFxDialog* b = OpenFixture(upper, nullptr);
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(b, sound.TopDialog());
    // The keys reach the upper one only.
    Press(KX_KEY_SOFTKEY_OK);
    EXPECT_EQ(1u, upper.calls.size());
    EXPECT_TRUE(lower.calls.empty());
    // Both dialogs ask for the same keys, so the recorded bar is wiped by hand. Finding OK and
    // Cancel there afterwards proves that closing the upper dialog made the lower one set them
    // again.
    host.keys = kNoKeys;
    CloseAndPump(b);
    EXPECT_EQ(kOkCancelKeys, host.keys) << "the lower dialog took its keys back";
    EXPECT_EQ(a, sound.TopDialog());
    Press(KX_KEY_SOFTKEY_OK);
    EXPECT_EQ(1u, lower.calls.size());
    // Destroyed while still on the stack: the destructor leaves it.
    a->ReleaseLater();
    juce::Thread::sleep(20);
    // The release is deferred, so the destructor's effect on the stack and the keys can be checked
    // only after the queue has been pumped.
    surface->ProcessEvents();
    EXPECT_EQ(kNoKeys, host.keys);
    EXPECT_EQ(nullptr, sound.TopDialog());
}

TEST_F(FxDialogContractTest, AnOpenRecordIsCopiedNoFurtherThanItsOwnSize)
{
    Opener opener;
    VosFxDialogOpenParams p = opener.Params(root, "1024=60.;");
    const size_t before = Children();
    // Too short for the fixed fields: no dialog.
    p.size = kVosFxDialogOpenParamsMinSize - 1;
    EXPECT_EQ(-999, CreateFxDialogForUnit(FixtureFxDialog::kUnitPath, root, &p));
    EXPECT_EQ(before, Children());
    EXPECT_EQ(nullptr, sound.TopDialog());
    // Only the fixed fields: built, the callbacks stay null and nothing is called.
    p.size = kVosFxDialogOpenParamsMinSize;
    intptr_t r = CreateFxDialogForUnit(FixtureFxDialog::kUnitPath, root, &p);
    ASSERT_FALSE(VosSoundDialogFailed(r));
    auto* d = reinterpret_cast<FixtureFxDialog*>(r);
    EXPECT_STREQ("1024=60.", d->GetInitialNonDefaultText().GetText());
    EXPECT_EQ(nullptr, d->GetOpenParams().onChange);
    Move(d->Values().level, 20);
    Key(d, KX_KEY_ESCAPE);
    EXPECT_TRUE(opener.calls.empty());
    CloseAndPump(d);
    // A record claiming more than it is: only our record's size is read.
    struct Longer
    {
        VosFxDialogOpenParams params;
        char tail[64];
    } longer;
    longer.params = opener.Params(root, nullptr);
    // The size now counts 64 bytes of filler behind the record. Copying by the stated size alone
    // would run past the dialog's own record, so the copy has to stop at the smaller of the two
    // sizes.
    longer.params.size = sizeof longer;
    std::memset(longer.tail, 0x5A, sizeof longer.tail);
    r = CreateFxDialogForUnit(FixtureFxDialog::kUnitPath, root, &longer.params);
    ASSERT_FALSE(VosSoundDialogFailed(r));
    d = reinterpret_cast<FixtureFxDialog*>(r);
    Move(d->Values().level, 20);
    EXPECT_EQ("1024=20.", opener.lastNonDefault);
    CloseAndPump(d);
}

// The launcher is a plain function pointer without user data, so the addresses it receives are
// kept in a global that the test clears first.
std::vector<std::string> g_launched;
void RecordLaunch(KxContext*, const char* address) { g_launched.push_back(address); }

TEST_F(FxDialogContractTest, TheInformationButtonOpensTheKindsGuidePage)
{
    KxGadget_Button::SetUrlLauncher(&RecordLaunch);
    g_launched.clear();
    Opener opener;
    FixtureFxDialog* d = OpenFixture(opener, nullptr);
    ASSERT_NE(nullptr, d);
    KxGadget* info = d->FindButton("infobutton");
    ASSERT_NE(nullptr, info);
    info->Press();
    // The launcher is set through a static call and is not tied to this dialog, so it is taken out
    // again right after the press.
    KxGadget_Button::SetUrlLauncher(nullptr);
    // The address is the common guide prefix followed by the kind's own page name, here "fixture".
    // The press must not show up as a callback to the opener.
    EXPECT_EQ((std::vector<std::string>{std::string(VosFxDialog::kGuideAddress) + "fixture"}), g_launched);
    EXPECT_TRUE(opener.calls.empty());
    CloseAndPump(d);
}
}  // namespace

}  // namespace fx_dialog_contract_test
