// The first unit dialogs on their real layouts: default texts, conversions
// and labels at the positions that matter, and each kind's own behaviour.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "sound_dialogs/base/VosSylbrinGadgets.h"
#include "sound_dialogs/fx/VosFxTextWriter.h"
#include "sound_dialogs/fx/kinds/VosFxDialog_Amplifier.h"
#include "tests/sound_dialogs/SoundDialogTestSupport.h"
#include "toolkit/gadgets/controls/KxGadget_Xy.h"
#include "toolkit/gadgets/display/KxGadget_List.h"

namespace unit_dialogs_one_test
{

using namespace sounddialogs;

namespace
{
// Fixture for the simpler unit dialogs. Open creates one from its unit name and an optional
// parameter text, and the tests then compare the recorded texts with the labels and knob
// positions.
class UnitDialogsOneTest : public SoundDialogTest
{
protected:
    // The creator returns a failure code, zero or the dialog's address in one integer, so the
    // failures are filtered out before the cast. opener.dialog is set on success only, and callers
    // must check for null first.
    VosFxDialog* Open(Opener& opener, const char* kind, const char* text = nullptr)
    {
        VosFxDialogOpenParams p = opener.Params(root, text);
        const std::string path = std::string("quenvar/sylbrin/p/") + kind + "/gui2";
        const intptr_t r = CreateFxDialogForUnit(path.c_str(), root, &p);
        if (VosSoundDialogFailed(r) || r == 0) return nullptr;
        opener.dialog = reinterpret_cast<VosFxDialog*>(r);
        return opener.dialog;
    }
    // Returns a plain character pointer, so tests must compare it with the STREQ macros; EXPECT_EQ
    // would compare addresses.
    static const char* Label(VosFxDialog* d, const char* name)
    {
        KxGadget* g = d->FindText(name);
        return g ? g->GetText() : "(missing)";
    }
    static KxGadget* Knob(VosFxDialog* d, const char* name) { return d->FindSlider(name); }
};

// One unit with the full text it must produce when opened without values. Rows that leave out the
// last field expect option 1 to be refused with -999; the equaliser and the filter give 0 because
// they use the sample rate.
struct DefaultCase
{
    const char* kind;
    const char* all;
    int32_t rateOption = -999;  // the answer to option 1 with 44100
};

// A null text and an empty one must both open a dialog at its defaults, with nothing listed as
// non-default. Feeding the full text back must reproduce it exactly, so writing and reading agree
// for each unit.
TEST_F(UnitDialogsOneTest, DefaultTexts)
{
    const DefaultCase cases[] = {
        {"overdrive", "1024=50.;0=0.;1=1.;"},
        {"distortion", "1024=.2;1025=.8;1026=.75;0=0.;1=1.;"},
        {"amplifier", "1024=1.;1027=0.;1026=0;1029=0;2048=0;"},
        {"compressor", "1024=0;1025=.001;1026=.1;1027=2.;1028=-10.;1029=-3.;1030=0.;1031=0.;"},
        {"fastreverb", "1026=200;1027=.6;0=0.;1=1.;"},
        {"chorus", "1024=0;0=0;1=16777216;"},
        {"equaliser",
         "1024=1;1028=1;1026=.03125;1027=0.;1050=0.;1051=0.;1052=0.;1053=0.;1054=0.;1055=0.;1056=0.;1057=0.;1058=0.;"
         "1059=0.;",
         0},
        {"filter",
         "1024=1;1052=1;1025=1500;1026=3100;1027=200;1028=4000;1029=200;1030=0;1031=1;1032=0;1042=0;1043=0;1044=0;"
         "1033=0;2048=0;0=0.;1=1.;",
         0},
    };
    for (const DefaultCase& c : cases)
    {
        for (const char* text : {static_cast<const char*>(nullptr), ""})
        {
            Opener opener;
            VosFxDialog* d = Open(opener, c.kind, text);
            ASSERT_NE(nullptr, d) << c.kind;
            EXPECT_STREQ(c.all, d->GetInitialAllText().GetText()) << c.kind;
            EXPECT_STREQ("", d->GetInitialNonDefaultText().GetText()) << c.kind;
            EXPECT_EQ(c.rateOption, d->SetOption(1, 44100)) << c.kind;
            // Its own all-parameters text opens it with the same values.
            Opener again;
            // The second dialog is opened while the first is still up, and closed before it, so
            // each needs an Opener of its own.
            VosFxDialog* d2 = Open(again, c.kind, c.all);
            ASSERT_NE(nullptr, d2);
            EXPECT_STREQ(c.all, d2->GetInitialAllText().GetText()) << c.kind;
            CloseAndPump(d2);
            CloseAndPump(d);
        }
    }
}

// The two halves use different scales. Overdrive's gain is stored as the number on the knob, so
// 150 is held to 100. Distortion's knobs store hundredths of 2^24 in steps of 167772, the
// truncated hundredth, which explains values that print like a default without being equal to it.
TEST_F(UnitDialogsOneTest, OverdriveClampsItsGainAndDistortionCutsStepByHundredths)
{
    Opener opener;
    VosFxDialog* d = Open(opener, "overdrive", "1024=150.;");
    ASSERT_NE(nullptr, d);
    EXPECT_STREQ("100", Label(d, "gainlabel"));
    EXPECT_EQ(100, VosGadget::GetPosition(Knob(d, "gainslider")));
    EXPECT_STREQ("1024=100.;0=0.;1=1.;", d->GetInitialAllText().GetText());
    Move(Knob(d, "gainslider"), 75);
    EXPECT_EQ("1024=75.", opener.lastNonDefault);
    EXPECT_STREQ("75", Label(d, "gainlabel"));
    CloseAndPump(d);

    Opener dist;
    d = Open(dist, "distortion");
    ASSERT_NE(nullptr, d);
    EXPECT_STREQ("0.200", Label(d, "cutoffxlabel"));
    EXPECT_STREQ("0.750", Label(d, "cutoffmaxlabel"));
    Move(Knob(d, "cutoffxslider"), 100);
    EXPECT_EQ("1024=1.;1025=.8;1026=.75;0=0.;1=1.;", dist.lastAll);
    // Position 100 stores 100 * 167772 = 16777200, 16 short of 2^24, but the printed text rounds
    // it to a plain 1.
    EXPECT_EQ("1024=1.", dist.lastNonDefault) << "16777200 is not 1.0";
    Move(Knob(d, "cutoffxslider"), 50);
    EXPECT_EQ("1024=.5", dist.lastNonDefault);
    Move(Knob(d, "cutoffxslider"), 20);
    // Here 20 * 167772 = 3355440. The text looks like the default's, but the pair is still listed
    // because the stored numbers differ.
    EXPECT_EQ("1024=.2", dist.lastNonDefault) << "the knob's 0.2 is 3355440, not the default 3355443";
    Move(Knob(d, "wetslider"), 50);
    EXPECT_EQ("1024=.2;1=.5", dist.lastNonDefault);
    // What the knob wrote reopens a position lower (3355440 truncates to 19)
    // and its value is written back unchanged.
    Opener again;
    VosFxDialog* d2 = Open(again, "distortion", dist.lastAll.c_str());
    ASSERT_NE(nullptr, d2);
    EXPECT_EQ(19, VosGadget::GetPosition(Knob(d2, "cutoffxslider")));
    EXPECT_STREQ(dist.lastAll.c_str(), d2->GetInitialAllText().GetText());
    CloseAndPump(d2);
    CloseAndPump(d);
}

// Gain is set on a decibel scale and pan on 128 steps. The gain knob has uneven ends: 0 is silence
// and not merely a low level, position 100 is 0 dB, and 200 and 201 both give +20 dB.
TEST_F(UnitDialogsOneTest, AmplifierGainAndPanKnobs)
{
    Opener opener;
    VosFxDialog* d = Open(opener, "amplifier");
    ASSERT_NE(nullptr, d);
    EXPECT_STREQ("VosFxDialog_Amplifier", d->GetName());
    KxGadget* gain = Knob(d, "scaleslider");
    KxGadget* pan = Knob(d, "panslider");
    EXPECT_EQ(101, VosGadget::GetPosition(gain)) << "unity sits one step above 0 dB's position";
    EXPECT_STREQ("1.00 (0 dB)", Label(d, "scalelabel"));
    EXPECT_STREQ("64 *", Label(d, "panlabel"));
    Move(gain, 0);
    EXPECT_EQ("1024=0.", opener.lastNonDefault);
    EXPECT_STREQ("0.00", Label(d, "scalelabel"));
    // The dialog opened at 101, but 100 also writes exactly 1.0, so the non-default text is empty.
    Move(gain, 100);
    EXPECT_EQ("", opener.lastNonDefault);
    EXPECT_EQ("1024=1.;1027=0.;1026=0;1029=0;2048=0;", opener.lastAll);
    EXPECT_STREQ("1.00 (0 dB)", Label(d, "scalelabel"));
    Move(gain, 200);
    const std::string at200 = opener.lastAll;
    EXPECT_NE(std::string::npos, std::string(Label(d, "scalelabel")).find(" (+")) << Label(d, "scalelabel");
    Move(gain, 201);
    EXPECT_EQ(at200, opener.lastAll) << "201 gives the same +20 dB";
    // With 0 dB at 100 and +20 dB at 200, a step is 0.2 dB; position 50 is then -10 dB, a factor
    // of about 0.316, which fits the expected "0.3".
    Move(gain, 50);
    EXPECT_EQ(0u, std::string(Label(d, "scalelabel")).find("0.3")) << Label(d, "scalelabel");
    EXPECT_NE(std::string::npos, std::string(Label(d, "scalelabel")).find("(-")) << Label(d, "scalelabel");

    // The pan range is split unevenly: 64 steps lie left of the centre and 63 right of it, yet
    // both ends must reach exactly -1 and 1. The asterisk in the label marks the centre.
    Move(pan, 0);
    EXPECT_NE(std::string::npos, opener.lastAll.find("1027=-1.;"));
    EXPECT_STREQ("0", Label(d, "panlabel"));
    Move(pan, 127);
    EXPECT_NE(std::string::npos, opener.lastAll.find("1027=1.;"));
    EXPECT_STREQ("127", Label(d, "panlabel"));
    Move(pan, 64);
    EXPECT_NE(std::string::npos, opener.lastAll.find("1027=0.;"));
    EXPECT_STREQ("64 *", Label(d, "panlabel"));

    d->FindCheckbox("invertphasecheckbox")->Press();
    EXPECT_NE(std::string::npos, opener.lastNonDefault.find("1026=1"));
    CloseAndPump(d);
}

// A gain of zero or below has no decibel value, so no logarithm can place the knob. Such texts
// open at position 0 with the label for silence.
TEST_F(UnitDialogsOneTest, AmplifierGainFromTextsOfNoLevelShowsSilence)
{
    for (const char* text : {"1024=0.;", "1024=-2.;", "1024=-0.5;"})
    {
        Opener opener;
        VosFxDialog* d = Open(opener, "amplifier", text);
        ASSERT_NE(nullptr, d);
        EXPECT_EQ(0, VosGadget::GetPosition(Knob(d, "scaleslider"))) << text;
        EXPECT_STREQ("0.00", Label(d, "scalelabel")) << text;
        CloseAndPump(d);
    }
}

// Switching the pad on hides the other controls, and the pad then drives pan and gain together. A
// move sends one report, while a release or the end of key mode sends none and only passes the
// focus on.
TEST_F(UnitDialogsOneTest, AmplifierPadReplacesTheControlsAndReportsOncePerMove)
{
    Opener opener;
    VosFxDialog* d = Open(opener, "amplifier");
    ASSERT_NE(nullptr, d);
    KxGadget* box = d->FindCheckbox("xycheckbox");
    auto* pad = static_cast<KxGadget_Xy*>(d->FindGadget("xypanel"));
    ASSERT_NE(nullptr, box);
    ASSERT_NE(nullptr, pad);
    EXPECT_FALSE(pad->IsVisible());
    box->Press();
    EXPECT_EQ("2048=1", opener.lastNonDefault);
    EXPECT_NE(std::string::npos, opener.lastAll.find("2048=1;"));
    // Goes through every gadget of the dialog, so a control added to the layout must either be
    // hidden with the pad or be added to this list of kept names.
    for (KxGadget* g : d->GetGadgets())
    {
        const std::string name = g->GetNameText().GetText();
        const bool kept = name == "background" || name == "okbutton" || name == "cancelbutton" || name == "xycheckbox"
                          || name == "xypanel";
        EXPECT_EQ(kept, g->IsVisible()) << name;
    }
    // The horizontal place is the pan position itself, so centre pan is 64. The vertical one is
    // 100 minus the gain position.
    EXPECT_EQ(64, pad->GetX());
    EXPECT_EQ(-1, pad->GetY()) << "unity gain puts the marker at 100 - 101";

    // A pointer move: pan and gain together, one report.
    opener.calls.clear();
    KxMouseEvent down;
    down.localX = pad->GetWidth() / 4;
    down.localY = pad->GetHeight() / 4;
    pad->OnMouseDown(&down);
    ASSERT_EQ(1u, opener.calls.size());
    EXPECT_EQ(pad->GetX(), VosGadget::GetPosition(Knob(d, "panslider")));
    // Turns the vertical place back into a gain position. Below the hundredth step the difference
    // would be negative, so it is held at 0, which is silence.
    EXPECT_EQ(100 - pad->GetY() < 0 ? 0 : 100 - pad->GetY(), VosGadget::GetPosition(Knob(d, "scaleslider")));
    KxMouseEvent up;
    opener.calls.clear();
    pad->OnMouseUp(&up);
    EXPECT_TRUE(opener.calls.empty()) << "the release reports nothing";
    EXPECT_EQ(d->FindButton("okbutton"), surface->GetFocus()) << "the release hands the focus to OK";
    // The focus went to OK with the release, so the pad takes it back here; otherwise the focus
    // check after the key press would pass without the key doing anything.
    pad->GrabFocus();

    // Key mode off reports the release: the focus goes to OK, nothing is reported.
    opener.calls.clear();
    pad->SetOption(KxGadget_Xy::kQueryKeyMode, 1);
    Key(pad, ' ');
    EXPECT_TRUE(opener.calls.empty());
    EXPECT_EQ(d->FindButton("okbutton"), surface->GetFocus());

    box->Press();
    EXPECT_FALSE(pad->IsVisible());
    EXPECT_TRUE(Knob(d, "scaleslider")->IsVisible());
    // Off is the default, so key 2048 leaves the non-default text but stays in the full one as 0.
    EXPECT_EQ(std::string::npos, opener.lastNonDefault.find("2048"));
    EXPECT_NE(std::string::npos, opener.lastAll.find("2048=0;"));
    CloseAndPump(d);
}

// Covers the detector's radio pair, then the knob scales, then a threshold read from text. Peak is
// the default and is stored as 0, so choosing it again empties the non-default text.
TEST_F(UnitDialogsOneTest, CompressorKnobsAndDetector)
{
    Opener opener;
    VosFxDialog* d = Open(opener, "compressor");
    ASSERT_NE(nullptr, d);
    KxGadget* rms = d->FindRadio("rms_radiobutton");
    KxGadget* peak = d->FindRadio("peak_radiobutton");
    ASSERT_NE(nullptr, rms);
    EXPECT_TRUE(VosGadget::IsChecked(peak));
    rms->Press();
    EXPECT_EQ("1024=1", opener.lastNonDefault);
    EXPECT_FALSE(VosGadget::IsChecked(peak));
    peak->Press();
    EXPECT_EQ("", opener.lastNonDefault);
    EXPECT_EQ(0u, opener.lastAll.find("1024=0;"));
    EXPECT_FALSE(VosGadget::IsChecked(rms));

    struct KnobCase
    {
        const char* knob;
        int32_t position;
        const char* pair;
        bool nonDefault;
        const char* label;
        const char* labelName;
    };
    // Each knob has its own offset and step. Ratio is (position + 2) / 10, so 18 gives 2.0, and
    // input gain is (position - 400) / 10 decibels. Times are (position + 1) / 1000 seconds, so no
    // time can be zero. The ratio's 2.0 is expected to count as non-default although it prints
    // like the default.
    const KnobCase cases[] = {
        {"compratioslider", 0, "1027=.2;", true, "0.2", "compratiolabel"},
        {"compratioslider", 18, "1027=2.;", true, "2.0", "compratiolabel"},
        {"compratioslider", 98, "1027=10.;", true, "10.0", "compratiolabel"},
        {"inputgainslider", 400, "1030=0.;", false, "0.0 dB", "inputgainlabel"},
        {"inputgainslider", 0, "1030=-40.;", true, "-40.0 dB", "inputgainlabel"},
        {"inputgainslider", 800, "1030=40.;", true, "40.0 dB", "inputgainlabel"},
        {"releasetimeslider", 999, "1026=1.;", true, "1.000 sec", "releasetimelabel"},
        {"attacktimeslider", 0, "1025=.001;", false, "0.001 sec", "attacktimelabel"},
    };
    for (const KnobCase& c : cases)
    {
        Move(Knob(d, c.knob), c.position);
        EXPECT_NE(std::string::npos, opener.lastAll.find(c.pair)) << c.knob << " " << c.position << ": " << opener.lastAll;
        // The pair's semicolon stops "1027=2." from matching a longer number in the full text. The
        // non-default text has none after its last pair, so it is cut off for that search.
        const std::string pair(c.pair, std::strlen(c.pair) - 1);
        EXPECT_EQ(c.nonDefault, opener.lastNonDefault.find(pair) != std::string::npos) << c.knob << " " << c.position;
        EXPECT_STREQ(c.label, Label(d, c.labelName)) << c.knob << " " << c.position;
    }
    CloseAndPump(d);

    Opener threshold;
    d = Open(threshold, "compressor", "1028=-20.;");
    ASSERT_NE(nullptr, d);
    // Threshold steps are tenths of a decibel up from -60: (-20 + 60) * 10 = 400.
    EXPECT_EQ(400, VosGadget::GetPosition(Knob(d, "compthresholdslider")));
    EXPECT_STREQ("-20.0 dB", Label(d, "compthresholdlabel"));
    CloseAndPump(d);
}

// Positions truncate: a value a hair below a step shows on the step below,
// and the stored value is written back as it was read.
TEST_F(UnitDialogsOneTest, KnobPositionsTruncateAndKeepTheStoredValue)
{
    struct PositionCase
    {
        const char* kind;
        const char* text;
        const char* knob;
        int32_t position;
    };
    // Worked for ".59": it is stored as 9898557, and 9898557 * 100 / 2^24 is 58.99999, so the knob
    // shows 58. The compressor's release works in thousandths less one: 1677721 * 1000 / 2^24
    // truncates to 99, and the position is 98.
    const PositionCase cases[] = {
        {"fastreverb", nullptr, "reverbdepthslider", 60},       // the dialog's own 0.6 is 10066330
        {"fastreverb", "1027=.6;", "reverbdepthslider", 59},   // ".6" reads as 10066329
        {"fastreverb", nullptr, "wetslider", 100},
        {"fastreverb", nullptr, "reverbtimeslider", 100},  // 200 ms, at the end stop
        {"compressor", nullptr, "releasetimeslider", 98},  // 0.1 is 1677721
        {"compressor", nullptr, "attacktimeslider", 0},    // 0.001 truncates to -1, clamped
        {"compressor", nullptr, "compratioslider", 18},
        {"compressor", nullptr, "compthresholdslider", 500},
        {"compressor", "1026=.099;", "releasetimeslider", 97},  // what position 98 writes
        {"chorus", "1=8388608;", "wetslider", 50},
        {"overdrive", "1=.59;", "wetslider", 58},
        {"distortion", "1026=.7;", "cutoffmaxslider", 69},
    };
    for (const PositionCase& c : cases)
    {
        Opener opener;
        VosFxDialog* d = Open(opener, c.kind, c.text);
        ASSERT_NE(nullptr, d) << c.kind;
        EXPECT_EQ(c.position, VosGadget::GetPosition(Knob(d, c.knob))) << c.kind << " " << c.knob;
        // Copied into a string of its own because the dialog is closed before the text is used to
        // open the second one.
        const std::string all = d->GetInitialAllText().GetText();
        CloseAndPump(d);
        Opener again;
        VosFxDialog* d2 = Open(again, c.kind, all.c_str());
        ASSERT_NE(nullptr, d2);
        // If the truncated position were written back in place of the stored value, the text would
        // drift down a step with each opening; equal texts rule that out.
        EXPECT_STREQ(all.c_str(), d2->GetInitialAllText().GetText()) << c.kind << " " << c.knob;
        CloseAndPump(d2);
    }
}

// Unlike the equaliser's base, the depth is compared as it prints, so .6004 counts as the default
// .6.
TEST_F(UnitDialogsOneTest, FastReverbLabelsAndPrintedDefaults)
{
    Opener opener;
    VosFxDialog* d = Open(opener, "fastreverb", "1027=.6004;");
    ASSERT_NE(nullptr, d);
    EXPECT_STREQ("", d->GetInitialNonDefaultText().GetText()) << ".6004 prints as .6";
    EXPECT_STREQ("200", Label(d, "reverbtimelabel"));
    EXPECT_STREQ("0.600", Label(d, "reverbdepthlabel"));
    EXPECT_STREQ("1.000", Label(d, "wetlabel"));
    EXPECT_STREQ("0.000", Label(d, "drylabel"));
    // The time scale is not linear: position 100 is 200 ms, while the middle gives only 42. The
    // depth of .6004 must still be left out of the text.
    Move(Knob(d, "reverbtimeslider"), 50);
    EXPECT_EQ("1026=42", opener.lastNonDefault);
    EXPECT_STREQ("42", Label(d, "reverbtimelabel"));
    CloseAndPump(d);
}
// The list holds six presets and "User defined". A preset is stored as its index alone, while user
// values are stored as 1024=32 followed by rate, depth and feedback. Wet and dry are raw
// fixed-point numbers here, with 16777216 for full level.
TEST_F(UnitDialogsOneTest, ChorusPresetsAndUserValues)
{
    Opener opener;
    VosFxDialog* d = Open(opener, "chorus");
    ASSERT_NE(nullptr, d);
    KxGadget_List* list = VosGadget::AsList(d->FindList("chorustypelist"));
    ASSERT_NE(nullptr, list);
    ASSERT_EQ(7, list->GetCount());
    EXPECT_STREQ("Chorus 1", list->GetDisplayText(0));
    EXPECT_STREQ("User defined", list->GetDisplayText(6));
    EXPECT_EQ(0, list->GetSelectedIndex());
    EXPECT_STREQ("0.400 Hz", Label(d, "chorusmodratelabel"));
    EXPECT_STREQ("1.9 ms", Label(d, "chorusmoddepthlabel"));
    EXPECT_STREQ("0.0 %", Label(d, "chorusmodfeedbacklabel"));

    // A rate move on a preset: user mode, with the preset's depth and feedback.
    Move(Knob(d, "chorusmodrateslider"), 10);
    // Chorus 1 brings depth 5 and feedback 0, so the sound carries on from the preset with only
    // the rate changed. The list must move to its last entry to show it.
    EXPECT_EQ(0u, opener.lastAll.find("1024=32;1025=10;1026=5;1027=0;0=0;1=16777216;")) << opener.lastAll;
    EXPECT_EQ(6, list->GetSelectedIndex());
    Move(Knob(d, "chorusmoddepthslider"), 0);
    EXPECT_NE(std::string::npos, opener.lastAll.find("1026=0;"));
    // Depth is (value + 1) * 0.3125 ms: 0 gives 0.3, the preset's 5 gives 1.9 and 127 gives 40.0.
    EXPECT_STREQ("0.3 ms", Label(d, "chorusmoddepthlabel"));
    Move(Knob(d, "wetslider"), 50);
    EXPECT_NE(std::string::npos, opener.lastAll.find("1=8388608;"));
    EXPECT_STREQ("0.500", Label(d, "wetlabel"));

    // Choosing a preset reports; choosing "User defined" reports nothing.
    opener.calls.clear();
    // The list is a drop-list: the item selector hands the choice back.
    list->OnItemSelected(0, 5, "5 - Flange");
    // The report drops the three user keys, since the preset defines them, and keeps the wet level
    // set just before.
    ASSERT_EQ(1u, opener.calls.size());
    EXPECT_EQ(0u, opener.lastAll.find("1024=5;0=0;1=8388608;")) << opener.lastAll;
    EXPECT_STREQ("0.100 Hz", Label(d, "chorusmodratelabel"));
    list->OnItemSelected(0, 6, "User defined");
    EXPECT_EQ(1u, opener.calls.size());
    CloseAndPump(d);

    // A text may name a preset and still carry a rate. The extra rate is ignored, so the label
    // shows the preset's 0.200 Hz and not the one for 100.
    Opener fb;
    d = Open(fb, "chorus", "1024=4;1025=100;");
    ASSERT_NE(nullptr, d);
    list = VosGadget::AsList(d->FindList("chorustypelist"));
    EXPECT_EQ(4, list->GetSelectedIndex());
    EXPECT_STREQ("0.200 Hz", Label(d, "chorusmodratelabel")) << "the preset's rate wins";
    CloseAndPump(d);

    // A type of 9 names no preset, so it opens as user defined and is written back as 32. The rate
    // label fits 0.122 Hz per step: 127 * 0.122 = 15.494.
    Opener user;
    d = Open(user, "chorus", "1024=9;1025=127;1026=127;1027=0;");
    ASSERT_NE(nullptr, d);
    list = VosGadget::AsList(d->FindList("chorustypelist"));
    EXPECT_EQ(6, list->GetSelectedIndex());
    EXPECT_STREQ("15.494 Hz", Label(d, "chorusmodratelabel"));
    EXPECT_STREQ("40.0 ms", Label(d, "chorusmoddepthlabel"));
    EXPECT_STREQ("0.0 %", Label(d, "chorusmodfeedbacklabel"));
    EXPECT_STREQ("1024=32;1025=127;1026=127;1027=0;0=0;1=16777216;", d->GetInitialAllText().GetText());
    CloseAndPump(d);

    // Values beyond the knobs are held to them, so a reopening gives the same text.
    for (const char* text : {"1024=33;1025=-7;1026=-40;1027=25165826;", "1024=9;1025=900;1026=1000000;1027=-3;"})
    {
        Opener first, again;
        d = Open(first, "chorus", text);
        ASSERT_NE(nullptr, d);
        // The first text already holds the limited values. If any of them were limited only on the
        // screen, the second opening would give a different text.
        const std::string all = d->GetInitialAllText().GetText();
        CloseAndPump(d);
        d = Open(again, "chorus", all.c_str());
        ASSERT_NE(nullptr, d);
        EXPECT_EQ(all, d->GetInitialAllText().GetText()) << text;
        CloseAndPump(d);
    }
}
}  // namespace

}  // namespace unit_dialogs_one_test
