// The second unit dialogs on their real layouts: default texts, conversions
// and labels at the positions that matter, and each kind's own behaviour
// (presets, sample-rate scaling, beat sync, sub-panels, the clipboard).
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>

#include "base/KxMemory.h"
#include "platform/KxClipboard.h"
#include "sound_dialogs/base/VosSylbrinGadgets.h"
#include "tests/sound_dialogs/SoundDialogTestSupport.h"
#include "toolkit/gadgets/display/KxGadget_List.h"

namespace unit_dialogs_two_test
{

using namespace sounddialogs;

namespace
{
// Fixture shared by the tests below. A dialog is opened from its path and a text of id=value
// pairs, gadgets are found by name, and the results are read back as label texts, list selections,
// slider positions and the texts the Opener recorded. Apart from Open, which needs the fixture's
// root, the helpers are static and work on the dialog they are given.
class UnitDialogsTwoTest : public SoundDialogTest
{
protected:
    // Opens a dialog for the unit at path and remembers it in the opener. A null text stands for a
    // unit without saved values. The result is null when creation fails, so callers assert on it
    // before using the dialog.
    VosFxDialog* Open(Opener& opener, const char* path, const char* text = nullptr)
    {
        VosFxDialogOpenParams p = opener.Params(root, text);
        const intptr_t r = CreateFxDialogForUnit(path, root, &p);
        // The creator answers with one integer that is either a failure code or the dialog's
        // pointer, so both the failure test and the zero test must come before the cast.
        if (VosSoundDialogFailed(r) || r == 0) return nullptr;
        opener.dialog = reinterpret_cast<VosFxDialog*>(r);
        return opener.dialog;
    }
    // A gadget that is not found yields "(missing)" instead of a null access, so a wrong name
    // shows up in the failure message as an ordinary text mismatch.
    static std::string Label(VosFxDialog* d, const char* name)
    {
        KxGadget* g = d->FindText(name);
        return g ? g->GetText() : "(missing)";
    }
    static KxGadget_List* List(VosFxDialog* d, const char* name) { return VosGadget::AsList(d->FindList(name)); }
    // The display text of the list's selected item.
    static std::string Selected(VosFxDialog* d, const char* name)
    {
        // The index is tested before the text is fetched because a negative index means that
        // nothing is selected. A missing list, no selection and a null text end alike in "(none)".
        KxGadget_List* l = List(d, name);
        const char* t = l && l->GetSelectedIndex() >= 0 ? l->GetDisplayText(l->GetSelectedIndex()) : nullptr;
        return t ? t : "(none)";
    }
    // The user chooses an item (the drop-list's selector hands it back).
    static void Choose(VosFxDialog* d, const char* name, int32_t index)
    {
        // The index is the item's place in the list, not the number written to the text: in the
        // reverb list item 16 is written as 1024=19. ASSERT_NE needs a function returning void and
        // leaves only this helper, so the calling test runs on after a failure here.
        KxGadget_List* l = List(d, name);
        ASSERT_NE(nullptr, l) << name;
        l->OnItemSelected(0, index, l->GetItemText(index));
    }
    static int32_t Position(VosFxDialog* d, const char* name) { return VosGadget::GetPosition(d->FindSlider(name)); }

    // A knob moved by the user: its label and a pair of the all-parameters text.
    struct Step
    {
        const char* knob;
        int32_t position;
        const char* label;
        const char* labelText;
        // The pair is searched as a substring of the all-parameters text. Its closing semicolon
        // matters: "1291=1;" does not match inside "1291=10;", while "1291=1" would.
        const char* pair;
    };
    // Performs the moves in order on one dialog, so each step starts from the state the earlier
    // ones left. After a move the label is read from the dialog and the pair from the opener's
    // last report, which checks the display and the reported text separately.
    static void ExpectMoves(VosFxDialog* d, const Opener& opener, std::initializer_list<Step> steps)
    {
        for (const Step& s : steps)
        {
            Move(d->FindSlider(s.knob), s.position);
            EXPECT_EQ(s.labelText, Label(d, s.label)) << s.knob << " " << s.position;
            EXPECT_NE(std::string::npos, opener.lastAll.find(s.pair)) << s.pair << " in " << opener.lastAll;
        }
    }
};

constexpr const char* kEnvelope = "quenvar/sylbrin/p/c/envelope/gui2";

TEST_F(UnitDialogsTwoTest, EnvelopeOpensOnItsDefaultsWithoutTheOptionBoxes)
{
    // The cast gives both elements the type const char*; a bare nullptr beside a string literal
    // would leave the loop's initializer list without a common type.
    for (const char* text : {static_cast<const char*>(nullptr), "1041=5;1043=7;1059=1;"})
    {
        Opener opener;
        VosFxDialog* d = Open(opener, kEnvelope, text);
        ASSERT_NE(nullptr, d);
        EXPECT_STREQ("VosFxDialog_Envelope", d->GetName());
        // The full text closes every pair with a semicolon, the last one too. The non-default text
        // puts semicolons only between pairs, as in "1052=10500;1056=-250". Expected strings must
        // follow the form of the text they are compared with.
        EXPECT_STREQ("1040=0;1042=10;1044=10;1046=50;1048=0;1050=0;1052=400;1054=100;1056=50;1058=0;",
                     d->GetInitialAllText().GetText());
        EXPECT_STREQ("", d->GetInitialNonDefaultText().GetText()) << "odd ids are the unit's inputs";
        struct Shown
        {
            const char* label;
            const char* text;
        };
        for (const Shown& s : {Shown{"delaylabel", "0"}, Shown{"attacklabel", "10"}, Shown{"holdlabel", "10"},
                               Shown{"decaylabel", "50"}, Shown{"postattacklabel", "0"}, Shown{"postholdlabel", "0"},
                               Shown{"releaselabel", "400"}, Shown{"attackpercentlabel", "100 %"},
                               Shown{"sustainpercentlabel", "50 %"}, Shown{"postattackpercentlabel", "0 %"}})
            EXPECT_EQ(s.text, Label(d, s.label)) << s.label;
        for (const char* box : {"advancedcheckbox", "cvtriggercheckbox"})
        {
            KxGadget* g = d->FindCheckbox(box);
            ASSERT_NE(nullptr, g) << box;
            // The boxes exist in the layout but are hidden, so finding them is not enough;
            // visibility is asserted on its own.
            EXPECT_FALSE(g->IsVisible()) << box;
        }
        // Option 1 carries the sample rate. This dialog answers -999 because it does not take one;
        // the reverb answers 0 to a valid rate.
        EXPECT_EQ(-999, d->SetOption(1, 44100));
        CloseAndPump(d);
    }
}

TEST_F(UnitDialogsTwoTest, EnvelopeSlidersAndValuesBeyondThem)
{
    Opener opener;
    // Both values lie outside their sliders' ranges: 10500 is above the top position 10000, and
    // -250 is below the -100 that position 0 stands for. The sliders stop at their ends while
    // labels and texts keep the numbers given.
    VosFxDialog* d = Open(opener, kEnvelope, "1052=10500;1056=-250;");
    ASSERT_NE(nullptr, d);
    KxGadget* release = d->FindSlider("releaseslider");
    KxGadget* sustain = d->FindSlider("sustainpercentslider");
    EXPECT_EQ(10000, VosGadget::GetPosition(release));
    EXPECT_EQ("10500", Label(d, "releaselabel")) << "the label keeps the full value";
    EXPECT_EQ(0, VosGadget::GetPosition(sustain));
    EXPECT_STREQ("1052=10500;1056=-250", d->GetInitialNonDefaultText().GetText());
    // The slider already stands at 10000, so it is moved away and back. The move then writes the
    // position's own value, and 10500 becomes 10000 in the text.
    Move(release, 9999);
    Move(release, 10000);
    EXPECT_EQ("1052=10000;1056=-250", opener.lastNonDefault);
    // The same detour for the lower end: position 0 is left and taken again, which replaces -250
    // by -100.
    Move(sustain, 1);
    Move(sustain, 0);
    EXPECT_EQ("1052=10000;1056=-100", opener.lastNonDefault);
    EXPECT_EQ("-100 %", Label(d, "sustainpercentlabel"));
    Move(d->FindSlider("attackslider"), 0);
    // The attack was moved last but comes first: pairs follow the fixed order of the full text,
    // not the order of the changes.
    EXPECT_EQ("1042=0;1052=10000;1056=-100", opener.lastNonDefault);
    // The percent knob is offset by 100, so position 200 gives 200 - 100 = 100 %, which is also
    // the value it opened with.
    Move(d->FindSlider("attackpercentslider"), 200);
    EXPECT_NE(std::string::npos, opener.lastAll.find("1054=100;"));
    EXPECT_EQ("100 %", Label(d, "attackpercentlabel"));
    CloseAndPump(d);
}
constexpr const char* kReverb = "quenvar/sylbrin/p/reverb/gui2";

// Id 1024 holds the reverb type. A preset type writes just the type and ids 0 and 1; type 32,
// "User defined", writes the individual values as well. The test opens both forms, then checks the
// labels and positions of the default preset.
TEST_F(UnitDialogsTwoTest, ReverbOpensOnPresetsOrUserValues)
{
    struct Case
    {
        const char* text;
        const char* item;
        const char* time;
        const char* combs;
        const char* all;
    };
    // With preset 3 the given 1027=2.5 is ignored and the preset's 1.80 sec shows. With type 32
    // the given values count and those left out become zero. Type 6 opens as user defined too: it
    // is written back as 32, and its missing 1027 gives 0.00 sec.
    const Case cases[] = {
        {nullptr, "Small Room", "1.10 sec", "6", "1024=0;0=0.;1=1.;"},
        {"1024=3;1027=2.5", "Medium Hall", "1.80 sec", "6", "1024=3;0=0.;1=1.;"},
        {"1024=32;1027=2.5;1033=4", "User defined", "2.50 sec", "4",
         "1024=32;0=0.;1=1.;1027=2.5;1028=0.;1029=0.;1033=4;1034=0;1031=0;1032=0;1030=0;"},
        {"1024=6;1033=3", "User defined", "0.00 sec", "3",
         "1024=32;0=0.;1=1.;1027=0.;1028=0.;1029=0.;1033=3;1034=0;1031=0;1032=0;1030=0;"},
    };
    for (const Case& c : cases)
    {
        Opener opener;
        VosFxDialog* d = Open(opener, kReverb, c.text);
        ASSERT_NE(nullptr, d);
        EXPECT_STREQ("VosFxDialog_Reverb", d->GetName());
        EXPECT_EQ(c.item, Selected(d, "reverbtypelist")) << (c.text ? c.text : "no text");
        EXPECT_EQ(c.time, Label(d, "reverbtimelabel"));
        EXPECT_EQ(c.combs, Label(d, "comblabel"));
        EXPECT_STREQ(c.all, d->GetInitialAllText().GetText());
        CloseAndPump(d);
    }
    Opener opener;
    VosFxDialog* d = Open(opener, kReverb);
    ASSERT_NE(nullptr, d);
    EXPECT_STREQ("", d->GetInitialNonDefaultText().GetText());
    EXPECT_EQ(30, List(d, "reverbtypelist")->GetCount());
    for (const char* l : {"dampinglabel", "lpcutofflabel"}) EXPECT_NE("(missing)", Label(d, l));
    EXPECT_EQ("0.17", Label(d, "dampinglabel"));
    EXPECT_EQ("0.73", Label(d, "lpcutofflabel"));
    EXPECT_EQ("0.000 sec", Label(d, "predelaylabel"));
    EXPECT_EQ("2", Label(d, "allpasslabel"));
    // The time knob's two tested points fit (position + 1) * 0.05: position 21 gives 22 * 0.05 =
    // 1.10 sec, and position 200, checked in the next test, gives 201 * 0.05 = 10.05 sec.
    EXPECT_EQ(21, Position(d, "reverbtimeslider"));
    CloseAndPump(d);
}

TEST_F(UnitDialogsTwoTest, ReverbControlsSwitchBetweenPresetAndUserDefined)
{
    Opener opener;
    VosFxDialog* d = Open(opener, kReverb);
    ASSERT_NE(nullptr, d);
    // Wet alone keeps the preset.
    Move(d->FindSlider("wetslider"), 50);
    // Fractions are written without a leading zero and keep their point when whole: one half is
    // ".5", one is "1." and zero is "0.". The comparisons are on exact strings, so this form has
    // to be kept.
    EXPECT_EQ("1024=0;0=0.;1=.5;", opener.lastAll);
    EXPECT_EQ("Small Room", Selected(d, "reverbtypelist"));
    // A reverb control: user defined, with the preset's values in the texts.
    Move(d->FindSlider("combslider"), 3);
    // Position 3 stands for 4 combs, since the knob counts from one. The other values are taken
    // over from the preset that was active, so 1027=1.1 and 1028=.17 match the labels Small Room
    // showed at opening.
    EXPECT_EQ("User defined", Selected(d, "reverbtypelist"));
    EXPECT_EQ("1024=32;0=0.;1=.5;1027=1.1;1028=.17;1029=1.;1033=4;1034=2;1031=12247367;1032=0;1030=0;", opener.lastAll);
    // The pairs missing here, 0=0., 1032=0 and 1030=0, equal their defaults. The values taken from
    // the preset are listed because they are compared with the text defaults, not with the preset.
    EXPECT_EQ("1024=32;1=.5;1027=1.1;1028=.17;1029=1.;1033=4;1034=2;1031=12247367", opener.lastNonDefault);
    // A damping position reopens where it was.
    Move(d->FindSlider("dampingslider"), 50);
    EXPECT_EQ("0.50", Label(d, "dampinglabel"));
    {
        Opener again;
        VosFxDialog* d2 = Open(again, kReverb, opener.lastAll.c_str());
        ASSERT_NE(nullptr, d2);
        EXPECT_EQ(50, Position(d2, "dampingslider"));
        EXPECT_EQ(21, Position(d2, "reverbtimeslider"));
        CloseAndPump(d2);
    }
    // "User defined" chosen alone reports nothing; a preset drops the values.
    const size_t calls = opener.calls.size();
    // Item 29 is the last of the 30 and is written as type 32. The number of calls is taken
    // beforehand, because comparing the last texts alone could not tell a repeated report from
    // none.
    Choose(d, "reverbtypelist", 29);
    EXPECT_EQ(calls, opener.calls.size());
    Choose(d, "reverbtypelist", 16);
    EXPECT_EQ("Hangar", Selected(d, "reverbtypelist"));
    // The preset removes the user values from the text but leaves the wet setting alone, so 1=.5
    // from the first move is still there.
    EXPECT_EQ("1024=19;0=0.;1=.5;", opener.lastAll);
    EXPECT_EQ(200, Position(d, "reverbtimeslider"));
    EXPECT_EQ("10.05 sec", Label(d, "reverbtimelabel"));
    EXPECT_EQ("6", Label(d, "comblabel"));
    CloseAndPump(d);
}

TEST_F(UnitDialogsTwoTest, ReverbSampleRateScalesAPresetsCutoffs)
{
    Opener opener;
    VosFxDialog* d = Open(opener, kReverb);
    ASSERT_NE(nullptr, d);
    struct Case
    {
        int64_t rate;
        int32_t answer;
        const char* lowPass;
        // Counts up over the whole table: the three accepted rates report once each, and the two
        // refused ones leave the count at 3.
        size_t reports;  // reports so far
    };
    // A preset's cutoff is scaled by 44100 / rate and held at 1.0. For Small Room, 22050 gives
    // 0.73 * 2 = 1.46, held at 1.00; 88200 gives 0.365, shown as 0.36; 44100 gives back 0.73. Zero
    // and negative rates are refused and leave the label as it was.
    const Case cases[] = {
        {22050, 0, "1.00", 1}, {88200, 0, "0.36", 2}, {44100, 0, "0.73", 3},
        {0, -999, "0.73", 3},  {-44100, -999, "0.73", 3},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.answer, d->SetOption(1, c.rate)) << c.rate;
        EXPECT_EQ(c.lowPass, Label(d, "lpcutofflabel")) << c.rate;
        EXPECT_EQ(c.reports, opener.calls.size()) << c.rate;
    }
    // An unknown option number gets -996, which differs from the -999 given for a bad value of a
    // known option.
    EXPECT_EQ(-996, d->SetOption(2, 44100));
    // User defined: the rate is only stored.
    Move(d->FindSlider("lpcutoffslider"), 40);
    // Moving the cutoff knob has made the reverb user defined. From here a new rate must neither
    // change the chosen 0.40 nor report anything, but it has to be remembered for the next preset.
    const size_t calls = opener.calls.size();
    EXPECT_EQ(0, d->SetOption(1, 22050));
    EXPECT_EQ(calls, opener.calls.size());
    EXPECT_EQ("0.40", Label(d, "lpcutofflabel"));
    // Back on a preset at 22050 the preset's cutoff doubles, up to 1.0.
    Choose(d, "reverbtypelist", 24);  // type 27, Quarry: 0.59
    // The rate stored while user defined now takes effect: 0.59 * 2 = 1.18, held at 1.00.
    EXPECT_EQ("1.00", Label(d, "lpcutofflabel"));
    Choose(d, "reverbtypelist", 21);  // type 24, Forest: 0.14
    // This preset stays under the limit, so the plain doubling can be seen: 0.14 * 2 = 0.28.
    EXPECT_EQ("0.28", Label(d, "lpcutofflabel"));
    CloseAndPump(d);
}

constexpr const char* kDelay = "quenvar/sylbrin/p/delay/gui2";

TEST_F(UnitDialogsTwoTest, DelayDefaultsAndBeatSyncCodes)
{
    struct Case
    {
        const char* text;
        const char* item;
        const char* nonDefault;
    };
    // Id 1046 holds the beat sync code, and the list finds its item by code. Code 16 matches no
    // item: the list falls back to "Default", yet the text still carries 16, so opening a unit
    // does not alter its setting.
    const Case cases[] = {
        {nullptr, "Default", ""},
        {"1046=3;", "BPM x 4", "1046=3"},
        {"1046=16;", "Default", "1046=16"},  // no item carries 16: kept as it came
        {"1046=22;1027=10066329;", "BPM x 32", "1046=22"},  // prints like the default ".6"
    };
    for (const Case& c : cases)
    {
        Opener opener;
        VosFxDialog* d = Open(opener, kDelay, c.text);
        ASSERT_NE(nullptr, d);
        EXPECT_EQ(c.item, Selected(d, "freqlist")) << (c.text ? c.text : "no text");
        EXPECT_STREQ(c.nonDefault, d->GetInitialNonDefaultText().GetText());
        CloseAndPump(d);
    }
    Opener opener;
    VosFxDialog* d = Open(opener, kDelay);
    ASSERT_NE(nullptr, d);
    // Unlike the reverb, the delay lists its parameters in full at any time, with the sync code
    // first and ids 0 and 1 last.
    EXPECT_STREQ("1046=0;1024=4;1025=9;1026=1.;1027=.6;1028=.25;1029=.5;0=0.;1=1.;", d->GetInitialAllText().GetText());
    struct Shown
    {
        const char* label;
        const char* text;
    };
    for (const Shown& s : {Shown{"numberoftapslabel", "4"}, Shown{"delaytimemultiplierlabel", "9"},
                           Shown{"delaytimefinelabel", "1.000"}, Shown{"decaylabel", "0.600"},
                           Shown{"pingpongfrequencylabel", "0.250"}, Shown{"pingpongphaselabel", "0.500"},
                           Shown{"wetlabel", "1.000"}, Shown{"drylabel", "0.000"}})
        EXPECT_EQ(s.text, Label(d, s.label)) << s.label;
    EXPECT_EQ(22, List(d, "freqlist")->GetCount());
    // Position 92 is the nearest the decay knob comes to .6 from below. While it is untouched the
    // label and text keep 0.600; the next test shows the value changing once the knob is used.
    EXPECT_EQ(92, Position(d, "decayslider"));
    EXPECT_EQ(300, Position(d, "numberoftapsslider"));
    EXPECT_EQ(800, Position(d, "delaytimemultiplierslider"));
    EXPECT_EQ(-999, d->SetOption(1, 44100));
    CloseAndPump(d);
}

TEST_F(UnitDialogsTwoTest, DelayKnobsAndTheSyncList)
{
    Opener opener;
    VosFxDialog* d = Open(opener, kDelay);
    ASSERT_NE(nullptr, d);
    // List position and code differ here: item 3 is "BPM / 2" and is written as code 4, whereas
    // code 3 belongs to "BPM x 4".
    Choose(d, "freqlist", 3);
    EXPECT_EQ("BPM / 2", Selected(d, "freqlist"));
    EXPECT_EQ("1046=4", opener.lastNonDefault);
    // A multiplier move ends the sync.
    Move(d->FindSlider("delaytimemultiplierslider"), 450);
    EXPECT_EQ("Default", Selected(d, "freqlist"));
    // Ending the sync sets 1046 back to its default 0, so it leaves the non-default text and only
    // the multiplier remains. Position 450 gives 450 / 100 + 1 = 5, cut to a whole number.
    EXPECT_EQ("1025=5", opener.lastNonDefault);
    EXPECT_EQ("5", Label(d, "delaytimemultiplierlabel"));
    // The decay's default position gives 0.598: non-default once touched.
    Move(d->FindSlider("decayslider"), 91);
    Move(d->FindSlider("decayslider"), 92);
    EXPECT_EQ("1025=5;1027=.598", opener.lastNonDefault);
    EXPECT_EQ("0.598", Label(d, "decaylabel"));
    KxGadget* taps = d->FindSlider("numberoftapsslider");
    struct Tap
    {
        int32_t position;
        const char* label;
    };
    // The number of taps is position / 100 + 1 with the fraction cut. The table tests both sides
    // of the steps: 99 still gives 1 and 100 gives 2; 299 still gives 3 and 300 gives 4.
    for (const Tap& t : {Tap{0, "1"}, Tap{99, "1"}, Tap{100, "2"}, Tap{199, "2"}, Tap{299, "3"}, Tap{300, "4"}})
    {
        Move(taps, t.position);
        EXPECT_EQ(t.label, Label(d, "numberoftapslabel")) << t.position;
    }
    Move(d->FindSlider("pingpongfrequencyslider"), 1);
    EXPECT_NE(std::string::npos, opener.lastAll.find("1028=.005;")) << opener.lastAll;
    // Positions written reopen where their values truncate to (0.005 and
    // 1.33 fall a hair short), and the values are written back unchanged.
    Move(d->FindSlider("delaytimefineslider"), 33);
    Opener again;
    VosFxDialog* d2 = Open(again, kDelay, opener.lastAll.c_str());
    ASSERT_NE(nullptr, d2);
    // These two knobs come back at the same position, unlike the two that follow, which reopen one
    // lower.
    for (const char* knob : {"decayslider", "numberoftapsslider"}) EXPECT_EQ(Position(d, knob), Position(d2, knob)) << knob;
    EXPECT_EQ(0, Position(d2, "pingpongfrequencyslider"));
    EXPECT_EQ(32, Position(d2, "delaytimefineslider"));
    // The opening text is built from the values that were read, not from the slider positions.
    // Otherwise the knobs that reopen one lower would make the values creep down each time a unit
    // is opened and saved.
    EXPECT_EQ(opener.lastAll, d2->GetInitialAllText().GetText());
    CloseAndPump(d2);
    CloseAndPump(d);
}

constexpr const char* kOsc = "quenvar/sylbrin/p/tg/osc/gui2";
constexpr const char* kLfo = "quenvar/sylbrin/p/c/lfo/gui2";
// The same string a stand-alone envelope opens with. The oscillator's full text must end in
// exactly this, since it carries the envelope's parameters after its own.
constexpr const char* kEnvelopeDefaults = "1040=0;1042=10;1044=10;1046=50;1048=0;1050=0;1052=400;1054=100;1056=50;1058=0;";

// Runs the same checks on both kinds, as they must agree on the frequency scale and on the minimum
// knob. For every frequency position tested, the dialog is opened again from the reported text to
// show that position and value convert both ways.
TEST_F(UnitDialogsTwoTest, OscillatorAndLfoShareTheFrequencyScaleAndLimits)
{
    for (const char* kind : {kOsc, kLfo})
    {
        Opener opener;
        VosFxDialog* d = Open(opener, kind);
        ASSERT_NE(nullptr, d) << kind;
        EXPECT_STREQ("", d->GetInitialNonDefaultText().GetText()) << kind;
        EXPECT_EQ(1870, Position(d, "frequencyslider"));
        EXPECT_EQ("400.000 Hz", Label(d, "frequencylabel"));
        EXPECT_EQ("Sine", Selected(d, "lfotypelist"));
        EXPECT_EQ("50.0 %", Label(d, "updownratiolabel"));
        EXPECT_EQ(-999, d->SetOption(1, 44100));
        KxGadget* frequency = d->FindSlider("frequencyslider");
        // This local type hides the fixture's Step inside the loop; these steps need just a
        // position and the expected pair.
        struct Step
        {
            int32_t position;
            const char* pair;
        };
        // Id 1028 counts thousandths of a hertz, and the scale grows coarser upwards. From
        // position 1000 a step adds 20, from 1450 it adds 250, from 1810 it adds 5000 and from
        // 1990 it adds 25000. So 1449 gives 1000 + 449 * 20 = 9980, 1809 gives 10000 + 359 * 250 =
        // 99750, and the opening position 1870 gives 100000 + 60 * 5000 = 400000. The positions
        // chosen lie at or beside the ends of these sections.
        for (const Step& s : {Step{2150, "1028=5000000"}, Step{0, "1028=0"}, Step{1000, "1028=1000"},
                              Step{1001, "1028=1020"}, Step{1449, "1028=9980"}, Step{1450, "1028=10000"},
                              Step{1809, "1028=99750"}, Step{1991, "1028=1025000"}})
        {
            Move(frequency, s.position);
            // The pairs have no closing semicolon because the non-default text may end with them.
            // The reopened position below then tells values with the same beginning apart, such as
            // 1000 at position 1000 and 10000 at position 1450.
            EXPECT_NE(std::string::npos, opener.lastNonDefault.find(s.pair)) << kind << " " << opener.lastNonDefault;
            // The written frequency reopens at its position.
            Opener again;
            VosFxDialog* d2 = Open(again, kind, opener.lastAll.c_str());
            ASSERT_NE(nullptr, d2);
            EXPECT_EQ(s.position, Position(d2, "frequencyslider")) << s.pair;
            CloseAndPump(d2);
        }
        KxGadget* minimum = d->FindSlider("minslider");
        struct Limit
        {
            int32_t position;
            const char* label;
        };
        // The limit is position / 50 - 1, so 1 gives -0.98 and 50 gives 0. The knob opens at -1,
        // which is position 0, so that position is tested last, after the knob has been elsewhere.
        for (const Limit& l : {Limit{100, "1.000"}, Limit{50, "0.000"}, Limit{1, "-0.980"}, Limit{0, "-1.000"}})
        {
            Move(minimum, l.position);
            EXPECT_EQ(l.label, Label(d, "minlabel")) << l.position;
        }
        // The loop ended on position 0, so the knob goes back to 1, whose -0.98 is a value that
        // could slip by one position when read again.
        Move(minimum, 1);
        Opener again;
        VosFxDialog* d2 = Open(again, kind, opener.lastAll.c_str());
        ASSERT_NE(nullptr, d2);
        EXPECT_EQ(1, Position(d2, "minslider")) << "a limit reopens where it was";
        CloseAndPump(d2);
        CloseAndPump(d);
    }
}

TEST_F(UnitDialogsTwoTest, OscillatorTextsAndNoiseWithoutEnvelope)
{
    Opener opener;
    VosFxDialog* d = Open(opener, kOsc);
    ASSERT_NE(nullptr, d);
    const std::string all = d->GetInitialAllText().GetText();
    // A find result of 0 means that the text begins with these pairs. The next check uses the same
    // idea for the end: the envelope's pairs must start exactly their own length before the end of
    // the text.
    EXPECT_EQ(0u, all.find("1280=0;1030=1;1031=1;1297=0;1026=0;")) << all;
    EXPECT_EQ(all.size() - std::strlen(kEnvelopeDefaults), all.find(kEnvelopeDefaults)) << all;
    EXPECT_EQ("1280=0;1030=1;1031=1;1297=0;1026=0;1033=0;1034=0;1035=0;1028=400000;1281=1.;1282=0.;1283=50.;1284=50.;"
              "1285=50.;1288=-1.;1289=1.;" + std::string(kEnvelopeDefaults),
              all);
    for (const char* box : {"usemidipitchcheckbox", "usemidinotecheckbox"})
        EXPECT_TRUE(VosGadget::IsChecked(d->FindCheckbox(box))) << box;
    KxGadget* button = d->FindButton("envelopebutton");
    ASSERT_NE(nullptr, button);
    EXPECT_TRUE(button->IsVisible());
    // Item 6 is the noise wave, for which the envelope button is hidden. Any change to the wave
    // list has to update the button in both directions, which the choice of item 3 below confirms.
    Choose(d, "lfotypelist", 6);
    EXPECT_EQ("Random Noise", Selected(d, "lfotypelist"));
    EXPECT_FALSE(button->IsVisible());
    EXPECT_EQ("1280=6", opener.lastNonDefault);
    Choose(d, "lfotypelist", 3);
    EXPECT_TRUE(button->IsVisible());
    // The three knobs use different offsets: octave position 0 gives 0 - 5 = -5, micro position
    // 200 gives 200 - 100 = 100 cents, and portamento position 30 is the value itself.
    Move(d->FindSlider("octaveoffsetslider"), 0);
    Move(d->FindSlider("microoffsetslider"), 200);
    Move(d->FindSlider("portamentoslider"), 30);
    EXPECT_EQ("1280=3;1026=30;1034=-5;1035=100", opener.lastNonDefault);
    EXPECT_EQ("100 cents", Label(d, "microoffsetlabel"));
    EXPECT_EQ("30", Label(d, "portamentolabel"));
    CloseAndPump(d);

    Opener noise;
    // The button must be hidden right at opening too, not just after a choice in the list. The
    // envelope value 1042=200 stays in the text although the panel cannot be opened from here.
    d = Open(noise, kOsc, "1280=6;1042=200");
    ASSERT_NE(nullptr, d);
    EXPECT_FALSE(d->FindButton("envelopebutton")->IsVisible());
    EXPECT_STREQ("1280=6;1042=200", d->GetInitialNonDefaultText().GetText());
    CloseAndPump(d);
}

// Follows the envelope panel through its whole life: opening, reporting through the oscillator,
// cancel, a double press, OK, and closing the oscillator while a panel is open. The panel is a
// child dialog of the oscillator, and its removal is delayed, so the test sleeps and pumps events
// before it looks for the result.
TEST_F(UnitDialogsTwoTest, OscillatorEnvelopePanel)
{
    Opener opener;
    VosFxDialog* d = Open(opener, kOsc);
    ASSERT_NE(nullptr, d);
    // Taken while the oscillator is already open, so the final check expects one child less than
    // this.
    const size_t before = Children();
    KxGadget* button = d->FindButton("envelopebutton");
    ASSERT_NE(nullptr, button);
    button->Press();
    surface->ProcessEvents();
    VosFxDialog* panel = nullptr;
    // The panel sits among the oscillator's ordinary gadgets. IsDialog has to be asked before the
    // cast, because the other children are not dialogs.
    for (KxWidget* w : d->GetChildren())
        if (w->IsDialog()) panel = static_cast<VosFxDialog*>(w);
    ASSERT_NE(nullptr, panel);
    EXPECT_STREQ("VosFxDialog_Envelope", panel->GetName());
    EXPECT_EQ(panel, sound.TopDialog()) << "the panel owns the soft keys";
    // An attack move reaches the oscillator's opener at once.
    Move(panel->FindSlider("attackslider"), 200);
    EXPECT_EQ("1042=200", opener.lastNonDefault);
    // Cancel restores the attack, then the panel goes about 50 ms later.
    Key(panel, KX_KEY_ESCAPE);
    // The empty text shows that the cancel has been reported already: the attack is back at 10
    // while the panel itself still exists.
    EXPECT_EQ("", opener.lastNonDefault);
    EXPECT_EQ(panel, sound.TopDialog()) << "still there before the message";
    // Waits in steps of 10 ms, for 200 ms at most, and stops as soon as the oscillator is on top
    // again. That allows for a slow timer without making the usual run long.
    for (int i = 0; i < 20 && sound.TopDialog() != d; ++i)
    {
        juce::Thread::sleep(10);
        surface->ProcessEvents();
    }
    // One more short wait and pump, so that what is still pending is delivered before the children
    // are counted.
    juce::Thread::sleep(20);
    surface->ProcessEvents();
    EXPECT_EQ(d, sound.TopDialog());
    int32_t panels = 0;
    for (KxWidget* w : d->GetChildren()) panels += w->IsDialog() ? 1 : 0;
    EXPECT_EQ(0, panels);
    // Two presses leave one panel; OK keeps the values.
    button->Press();
    // The second press comes before any events are processed, so it meets the panel work of the
    // first press still unfinished. Even so, exactly one panel may be left.
    button->Press();
    juce::Thread::sleep(30);
    surface->ProcessEvents();
    panels = 0;
    for (KxWidget* w : d->GetChildren())
        if (w->IsDialog())
        {
            ++panels;
            panel = static_cast<VosFxDialog*>(w);
        }
    EXPECT_EQ(1, panels);
    EXPECT_EQ(panel, sound.TopDialog());
    Move(panel->FindSlider("sustainpercentslider"), 0);
    EXPECT_EQ("1056=-100", opener.lastNonDefault);
    // OK must leave the text as the last move made it, in contrast to the cancel above, which took
    // the change back.
    Key(panel, KX_KEY_SOFTKEY_OK);
    EXPECT_EQ("1056=-100", opener.lastNonDefault);
    // Closing the oscillator with its panel open takes both away.
    button->Press();
    surface->ProcessEvents();
    // The panel has just been opened and is not closed first. The oscillator has to take it along,
    // leaving neither a child under the root nor a dialog on top.
    CloseAndPump(d);
    juce::Thread::sleep(30);
    surface->ProcessEvents();
    EXPECT_EQ(before - 1, Children());
    EXPECT_EQ(nullptr, sound.TopDialog());
}

// The note checkbox, the sync list and the wave list depend on each other: choosing a sync hides
// and clears the checkbox, and the random wave hides and resets the sync. The test goes through
// these rules by user choices and then again from opening texts.
TEST_F(UnitDialogsTwoTest, LfoBeatSyncAndRandomWave)
{
    Opener opener;
    VosFxDialog* d = Open(opener, kLfo);
    ASSERT_NE(nullptr, d);
    EXPECT_STREQ("1280=0;1031=0;1028=400000;1281=1.;1282=0.;1283=50.;1284=50.;1285=50.;1288=-1.;1289=1.;1346=0;1347=0;",
                 d->GetInitialAllText().GetText());
    KxGadget* note = d->FindCheckbox("usemidinotecheckbox");
    KxGadget* sync = d->FindList("freqlist");
    ASSERT_NE(nullptr, note);
    ASSERT_NE(nullptr, sync);
    EXPECT_FALSE(VosGadget::IsChecked(note));
    EXPECT_EQ("Default", Selected(d, "freqlist"));
    EXPECT_STREQ("Random", List(d, "lfotypelist")->GetDisplayText(6));
    note->Press();
    EXPECT_EQ("1031=1", opener.lastNonDefault);
    // A sync choice clears the checkbox as well as hiding it, so 1031=1 disappears from the text
    // and only 1346=2 is left.
    Choose(d, "freqlist", 2);
    EXPECT_EQ("BPM x 2", Selected(d, "freqlist"));
    EXPECT_FALSE(note->IsVisible());
    EXPECT_FALSE(VosGadget::IsChecked(note));
    EXPECT_EQ("1346=2", opener.lastNonDefault);
    Choose(d, "freqlist", 0);
    EXPECT_TRUE(note->IsVisible());
    // A sync is set again first, so that the random wave has something to reset; from "Default"
    // the check would prove nothing.
    Choose(d, "freqlist", 3);
    Choose(d, "lfotypelist", 6);
    EXPECT_FALSE(sync->IsVisible());
    EXPECT_EQ("Default", Selected(d, "freqlist"));
    EXPECT_EQ("1280=6", opener.lastNonDefault) << "no 1346 with the random wave";
    Choose(d, "lfotypelist", 1);
    EXPECT_TRUE(sync->IsVisible());
    CloseAndPump(d);

    // Opened on the random wave the sync list shows; a sync choice makes it a square.
    Opener random;
    d = Open(random, kLfo, "1280=6");
    ASSERT_NE(nullptr, d);
    sync = d->FindList("freqlist");
    EXPECT_TRUE(sync->IsVisible());
    Choose(d, "freqlist", 2);
    // Item 4 is the square wave, so the text gets 1280=4 along with the sync. The list that was
    // just used is hidden by this change and returns when a wave is next chosen.
    EXPECT_EQ("Square", Selected(d, "lfotypelist"));
    EXPECT_FALSE(sync->IsVisible());
    EXPECT_EQ("1280=4;1346=2", random.lastNonDefault);
    Choose(d, "lfotypelist", 4);
    EXPECT_TRUE(sync->IsVisible());
    CloseAndPump(d);

    Opener synced;
    // The sync code also rules at opening: the checkbox is hidden although the text sets 1031=1.
    d = Open(synced, kLfo, "1346=5;1031=1");
    ASSERT_NE(nullptr, d);
    EXPECT_EQ("BPM / 4", Selected(d, "freqlist"));
    EXPECT_FALSE(d->FindCheckbox("usemidinotecheckbox")->IsVisible());
    CloseAndPump(d);
}

constexpr const char* kDsynth = "quenvar/sylbrin/p/tg/dsynth/gui2";

TEST_F(UnitDialogsTwoTest, DrumSynthOpensOffItsTextDefaults)
{
    Opener opener;
    VosFxDialog* d = Open(opener, kDsynth);
    ASSERT_NE(nullptr, d);
    EXPECT_STREQ("VosFxDialog_Dsynth", d->GetName());
    // With no text given, three values already differ from the text defaults, so a new drum synth
    // has a non-default text before anything is touched.
    EXPECT_STREQ("1282=.002;1291=1.;1299=.75", d->GetInitialNonDefaultText().GetText());
    EXPECT_EQ("Band pass", Selected(d, "ftypelist"));
    EXPECT_TRUE(VosGadget::IsChecked(d->FindCheckbox("fusenotescheckbox")));
    EXPECT_FALSE(VosGadget::IsChecked(d->FindCheckbox("faddclickcheckbox")));
    struct Shown
    {
        const char* knob;
        int32_t position;
        const char* label;
        const char* text;
    };
    // The tested points fix the scales: Q is (position + 2) / 1000, so 298 gives 0.300; the first
    // oscillator is 30 + position / 10, so 1700 gives 200.0; the second is 1 + position / 10, so
    // 10 gives 2.0. The value 0.2 opens at 1199, one below the 1200 its scale would give.
    for (const Shown& s : {Shown{"fqslider", 298, "fqlabel", "0.300"}, Shown{"o1freqslider", 1700, "o1freqlabel", "200.0"},
                           Shown{"o2freqslider", 10, "o2freqlabel", "2.0"}, Shown{"fattackslider", 1, "fattacklabel", "1"},
                           Shown{"ffreqslider", 5990, "ffreqlabel", "6000"}, Shown{"o2emodslider", 1199, "o2emodlabel", "0.200"},
                           Shown{"semioffsetslider", 6, "semioffsetlabel", "0"}})
    {
        EXPECT_EQ(s.position, Position(d, s.knob)) << s.knob;
        EXPECT_EQ(s.text, Label(d, s.label)) << s.label;
    }
    // The Q knob goes to 0 first and then back to 298, its opening position. That leaves 1287 at
    // .3 for the check after the moves. The first oscillator's frequency is written in
    // thousandths, so the label 900.0 goes with 1296=900000.
    ExpectMoves(d, opener, {Step{"fqslider", 0, "fqlabel", "0.002", "1287=.002;"},
                            Step{"fqslider", 298, "fqlabel", "0.300", "1287=.3;"},
                            Step{"o1freqslider", 0, "o1freqlabel", "30.0", "1296=30000;"},
                            Step{"o1freqslider", 8700, "o1freqlabel", "900.0", "1296=900000;"},
                            Step{"o2freqslider", 0, "o2freqlabel", "1.0", "1304=1.;"},
                            Step{"o2freqslider", 30, "o2freqlabel", "4.0", "1304=4.;"},
                            Step{"o1emodslider", 0, "o1emodlabel", "-1.000", "1295=-1.;"},
                            Step{"microoffsetslider", 0, "microoffsetlabel", "-100 cents", "1345=-100;"}});
    EXPECT_EQ(std::string::npos, opener.lastNonDefault.find("1287=")) << "Q back at 0.3 is default";
    EXPECT_EQ(-999, d->SetOption(1, 44100));
    CloseAndPump(d);

    Opener five;
    // No item carries filter type 5, so the list shows its first item, "Low pass", while the text
    // keeps 5. A real choice then replaces the number.
    d = Open(five, kDsynth, "1289=5");
    ASSERT_NE(nullptr, d);
    EXPECT_EQ("Low pass", Selected(d, "ftypelist"));
    EXPECT_NE(std::string::npos, std::string(d->GetInitialAllText().GetText()).find("1289=5;"));
    Choose(d, "ftypelist", 1);
    EXPECT_NE(std::string::npos, five.lastAll.find("1289=1;"));
    CloseAndPump(d);
}

// The values that open off their text defaults, set back to those defaults,
// reopen from the saved non-default text as they were left.
TEST_F(UnitDialogsTwoTest, DrumSynthReopensFromItsNonDefaultTextAsItWasLeft)
{
    Opener first;
    VosFxDialog* d = Open(first, kDsynth);
    ASSERT_NE(nullptr, d);
    Move(d->FindSlider("fattackslider"), 0);
    Move(d->FindSlider("o1alevelslider"), 750);
    Move(d->FindSlider("o2alevelslider"), 1000);
    // The texts are copied before the dialog is closed, because the second dialog is opened from
    // them and compared with them.
    const std::string saved = first.lastNonDefault;
    const std::string all = first.lastAll;
    CloseAndPump(d);
    // 1282 has to be written although the attack was moved away from its opening value. A dialog
    // opened without any text starts this value at .002, so the saved text must state it for the
    // knob to reopen at 0.
    EXPECT_NE(std::string::npos, saved.find("1282=")) << saved;

    Opener second;
    d = Open(second, kDsynth, saved.c_str());
    ASSERT_NE(nullptr, d);
    EXPECT_EQ(all, d->GetInitialAllText().GetText());
    EXPECT_EQ(saved, d->GetInitialNonDefaultText().GetText());
    // The first element spells out the pair type, and the braces after it are converted to that
    // type.
    for (const auto& [knob, position] : {std::pair<const char*, int32_t>{"fattackslider", 0}, {"o1alevelslider", 750},
                                         {"o2alevelslider", 1000}})
        EXPECT_EQ(position, Position(d, knob)) << knob;
    CloseAndPump(d);
}

TEST_F(UnitDialogsTwoTest, DrumSynthExportsAndImportsThroughTheClipboard)
{
    Opener first;
    VosFxDialog* d = Open(first, kDsynth);
    ASSERT_NE(nullptr, d);
    Move(d->FindSlider("femodslider"), 1123);
    EXPECT_EQ("0.123", Label(d, "femodlabel"));
    Move(d->FindSlider("o2freqslider"), 25);
    // Clearing the recorded calls makes a report caused by the export visible. The last texts are
    // held separately, and the clipboard is compared with them below.
    first.calls.clear();
    d->FindButton("exportbutton")->Press();
    surface->ProcessEvents();
    EXPECT_TRUE(first.calls.empty()) << "an export reports nothing";
    ASSERT_NE(nullptr, sound.TopDialog());
    EXPECT_STREQ("KxDialog_Alert", static_cast<KxDialog*>(sound.TopDialog())->GetName());
    int32_t size = 0;
    // The returned text belongs to the caller, so it is copied into a string and then released
    // with KxFree.
    char* exported = KxGetClipboardText(&size);
    ASSERT_NE(nullptr, exported);
    const std::string clip(exported);
    KxFree(exported);
    EXPECT_EQ(first.lastAll, clip);
    // The text holds fewer digits than the label: position 1123 shows 0.123 but is written as .12.
    // This is why the importing dialog shows 0.120.
    EXPECT_NE(std::string::npos, clip.find("1285=.12;"));
    Key(sound.TopDialog(), KX_KEY_ESCAPE);
    surface->ProcessEvents();
    EXPECT_EQ(d, sound.TopDialog());

    // A second dialog imports the values to the texts' places.
    Opener second;
    VosFxDialog* d2 = Open(second, kDsynth);
    ASSERT_NE(nullptr, d2);
    d2->FindButton("importbutton")->Press();
    surface->ProcessEvents();
    // After an import the full text is reported in both places, so the second comparison is with
    // the whole clipboard text and not with a shortened one.
    EXPECT_EQ(clip, second.lastAll);
    EXPECT_EQ(clip, second.lastNonDefault);
    EXPECT_EQ("0.120", Label(d2, "femodlabel"));
    EXPECT_EQ("3.5", Label(d2, "o2freqlabel"));
    EXPECT_EQ(25, Position(d2, "o2freqslider"));

    // Foreign ids, quotes and markup stay out of what is reported.
    ASSERT_EQ(0, KxSetClipboardText("1289=0;9999=5;\"<x>=1;1286=800;1280=1"));
    // The clipboard now holds known ids out of order, an unknown id and a malformed pair. Known
    // values are taken over, and the report is built afresh in the dialog's own order, starting
    // with 1280 although that pair came last.
    d2->FindButton("importbutton")->Press();
    surface->ProcessEvents();
    EXPECT_EQ(second.lastAll, second.lastNonDefault);
    EXPECT_EQ(std::string::npos, second.lastAll.find("9999"));
    EXPECT_EQ(std::string::npos, second.lastAll.find_first_of("\"<>"));
    // Ids the clipboard did not name still appear, such as 1281=.5 and 1287=.3, so the report is
    // complete even after a partial import.
    EXPECT_EQ(0u, second.lastAll.find("1280=1;1281=.5;")) << second.lastAll;
    EXPECT_NE(std::string::npos, second.lastAll.find("1286=800;1287=.3;1288=.05;1289=0;"));
    EXPECT_EQ("Low pass", Selected(d2, "ftypelist"));
    EXPECT_EQ("800", Label(d2, "ffreqlabel"));
    EXPECT_TRUE(VosGadget::IsChecked(d2->FindCheckbox("faddclickcheckbox")));
    CloseAndPump(d2);
    CloseAndPump(d);
}

constexpr const char* kWavetable = "quenvar/sylbrin/p/tg/wavetable/gui";
constexpr const char* kParticle = "quenvar/sylbrin/p/tg/particle/gui2";

// Id 1340 selects the default sound; bank 1341 and patch 1342 override it. The test checks how the
// lists and the checkbox drive each other, what cancel reports, and how values without a list item
// or beyond a knob's end are shown.
TEST_F(UnitDialogsTwoTest, WavetableDefaultOrOverrideBankAndPatch)
{
    Opener opener;
    VosFxDialog* d = Open(opener, kWavetable);
    ASSERT_NE(nullptr, d);
    EXPECT_STREQ("VosFxDialog_Tg", d->GetName());
    EXPECT_STREQ("1340=1;1341=0;1342=0;1033=0;1034=0;1035=0;", d->GetInitialAllText().GetText());
    EXPECT_STREQ("", d->GetInitialNonDefaultText().GetText());
    EXPECT_TRUE(VosGadget::IsChecked(d->FindCheckbox("usedefaultcheckbox")));
    EXPECT_EQ("0", Selected(d, "overridebanklist"));
    EXPECT_EQ("000-Acoustic Grand Piano", Selected(d, "overridepatchlist"));
    EXPECT_STREQ("127-Gunshot", List(d, "overridepatchlist")->GetItemText(127));
    EXPECT_EQ(128, List(d, "overridebanklist")->GetCount());
    // The three offset knobs have their zero in the middle: octave is position - 5, semitone
    // position - 6 and micro position - 100.
    EXPECT_EQ(5, Position(d, "octaveoffsetslider"));
    EXPECT_EQ(6, Position(d, "semioffsetslider"));
    EXPECT_EQ(100, Position(d, "microoffsetslider"));
    EXPECT_EQ("0", Label(d, "octaveoffsetlabel"));
    EXPECT_EQ("0 cents", Label(d, "microoffsetlabel"));
    EXPECT_EQ(0, d->SetOption(1, 44100)) << "the sample rate is no parameter of its own";
    // Choosing a bank clears the default checkbox by itself, so one user action changes both 1340
    // and 1341.
    Choose(d, "overridebanklist", 8);
    EXPECT_EQ("1340=0;1341=8", opener.lastNonDefault);
    EXPECT_FALSE(VosGadget::IsChecked(d->FindCheckbox("usedefaultcheckbox")));
    Choose(d, "overridepatchlist", 12);
    EXPECT_EQ("1340=0;1341=8;1342=12", opener.lastNonDefault);
    // Setting the default again returns 1340 to 1 and takes it out of the text. Bank and patch
    // remain, so the override is not lost.
    d->FindCheckbox("usedefaultcheckbox")->Press();
    EXPECT_EQ("1341=8;1342=12", opener.lastNonDefault);
    Move(d->FindSlider("octaveoffsetslider"), 0);
    EXPECT_EQ("1341=8;1342=12;1034=-5", opener.lastNonDefault);
    Move(d->FindSlider("microoffsetslider"), 200);
    EXPECT_EQ("100 cents", Label(d, "microoffsetlabel"));
    EXPECT_NE(std::string::npos, opener.lastNonDefault.find("1035=100"));
    // Cancel reports the opening texts once more.
    opener.calls.clear();
    d->FindButton("cancelbutton")->Press();
    surface->ProcessEvents();
    ASSERT_EQ(2u, opener.calls.size());
    // A recorded change has the non-default text before the bar and the full text after it.
    // Nothing before the bar means that everything is back at its default.
    EXPECT_EQ("change:|1340=1;1341=0;1342=0;1033=0;1034=0;1035=0;", opener.calls[0]);
    EXPECT_EQ("cancel", opener.calls[1]);
    CloseAndPump(d);

    // The value 2 leaves the box unchecked just as 0 does, so a value other than zero is not
    // enough to check it.
    for (const char* text : {"1340=2", "1340=0;1341=200;1342=7;1034=9"})
    {
        Opener other;
        d = Open(other, kWavetable, text);
        ASSERT_NE(nullptr, d);
        EXPECT_FALSE(VosGadget::IsChecked(d->FindCheckbox("usedefaultcheckbox"))) << text;
        CloseAndPump(d);
    }
    Opener beyond;
    d = Open(beyond, kWavetable, "1340=0;1341=200;1342=7;1034=9");
    ASSERT_NE(nullptr, d);
    EXPECT_EQ("0", Selected(d, "overridebanklist")) << "no item 200: the first";
    EXPECT_EQ("007-Clavinet", Selected(d, "overridepatchlist"));
    // Octave 9 would need position 9 + 5 = 14, but the knob ends at 10. The label and the text
    // keep 9.
    EXPECT_EQ(10, Position(d, "octaveoffsetslider"));
    EXPECT_EQ("9", Label(d, "octaveoffsetlabel"));
    EXPECT_STREQ("1340=0;1341=200;1342=7;1034=9", d->GetInitialNonDefaultText().GetText());
    CloseAndPump(d);
}

TEST_F(UnitDialogsTwoTest, ParticleKnobsAndLabels)
{
    Opener opener;
    VosFxDialog* d = Open(opener, kParticle);
    ASSERT_NE(nullptr, d);
    EXPECT_STREQ("VosFxDialog_Particle", d->GetName());
    EXPECT_STREQ("", d->GetInitialNonDefaultText().GetText());
    // The pairs are not sorted by id: 1291 and 1292 come before 1288. The expected string fixes
    // this order.
    EXPECT_STREQ("1280=400;1281=.5;1282=0.;1283=1.;1284=.05;1285=.05;1286=.2;1287=0.;1291=10;1292=1;1288=0;1289=0;"
                 "1290=0.;",
                 d->GetInitialAllText().GetText());
    struct Shown
    {
        const char* label;
        const char* text;
    };
    for (const Shown& s : {Shown{"frequencylabel", "400 Hz"}, Shown{"harmonicslabel", "0.500"},
                           Shown{"frequencyvelocitylabel", "0.000"}, Shown{"amplitudelabel", "1000 ms"},
                           Shown{"attacklabel", "499 ms"}, Shown{"sustainlabel", "499 ms"}, Shown{"decaylabel", "1999 ms"},
                           Shown{"pauselabel", "0 ms"}, Shown{"numelementslabel", "10"}, Shown{"octaveoffsetlabel", "0"},
                           Shown{"semioffsetlabel", "0"}, Shown{"microoffsetlabel", "0.000"}})
        EXPECT_EQ(s.text, Label(d, s.label)) << s.label;
    EXPECT_TRUE(VosGadget::IsChecked(d->FindCheckbox("usenotescheckbox")));
    // The default .05 opens at 499 and .2 at 1999, one below the 500 and 2000 their scales give,
    // because the conversion to a position cuts the fraction.
    EXPECT_EQ(499, Position(d, "attackslider"));
    EXPECT_EQ(1999, Position(d, "decayslider"));
    EXPECT_EQ(-999, d->SetOption(1, 44100));
    // Attack at 500 stores the default again: out of the non-default text.
    Move(d->FindSlider("attackslider"), 500);
    // The label is worked out from the stored value and not from the knob, so it still says 499 ms
    // with the knob at 500.
    EXPECT_EQ("499 ms", Label(d, "attacklabel"));
    EXPECT_EQ("", opener.lastNonDefault);
    // The scales are position + 1 for the elements, position / 1000 - 1 for velocity and micro
    // offset, and position - 5 for the octave. For example, 1500 / 1000 - 1 = 0.500 and 2000 /
    // 1000 - 1 = 1.000.
    ExpectMoves(d, opener, {Step{"numelementsslider", 0, "numelementslabel", "1", "1291=1;"},
                            Step{"numelementsslider", 19, "numelementslabel", "20", "1291=20;"},
                            Step{"frequencyvelocityslider", 0, "frequencyvelocitylabel", "-1.000", "1282=-1.;"},
                            Step{"frequencyvelocityslider", 1500, "frequencyvelocitylabel", "0.500", "1282=.5;"},
                            Step{"amplitudeslider", 500, "amplitudelabel", "500 ms", "1283=.5;"},
                            Step{"octaveoffsetslider", 0, "octaveoffsetlabel", "-5", "1288=-5;"},
                            Step{"microoffsetslider", 2000, "microoffsetlabel", "1.000", "1290=1.;"}});
    // The box starts checked, with 1292=1 as the default, so one press makes it non-default.
    d->FindCheckbox("usenotescheckbox")->Press();
    EXPECT_NE(std::string::npos, opener.lastNonDefault.find("1292=0")) << opener.lastNonDefault;
    // The semicolon before the id keeps ids that end in 0, such as 1290=, from matching.
    EXPECT_EQ(std::string::npos, opener.lastAll.find(";0=")) << "no dry or wet";
    CloseAndPump(d);
}

}  // namespace

}  // namespace unit_dialogs_two_test
