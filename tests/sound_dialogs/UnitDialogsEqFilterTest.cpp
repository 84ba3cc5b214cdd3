// The equaliser and filter dialogs on their real layouts: band centres and
// their texts against the sample rate, presets, the lock, the reset button,
// the filter's sections snap, rate changes and X/Y pad.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "base/KxMemory.h"
#include "sound_dialogs/base/VosSylbrinGadgets.h"
#include "sound_dialogs/fx/kinds/VosFxDialog_Equaliser.h"
#include "sound_dialogs/fx/kinds/VosFxDialog_Filter.h"
#include "tests/sound_dialogs/SoundDialogTestSupport.h"
#include "toolkit/gadgets/controls/KxGadget_Xy.h"
#include "toolkit/gadgets/display/KxGadget_List.h"

namespace unit_dialogs_eq_filter_test
{

using namespace sounddialogs;

namespace
{
// Fixture shared by the equaliser and filter tests. Each test opens a dialog through Open, drives
// its gadgets with Move and Press, and then compares three views of the same state: the texts
// recorded in the Opener, the slider positions and the labels.
class UnitDialogsEqFilterTest : public SoundDialogTest
{
protected:
    // The unit's layout path is built from kind, so "filter" asks for
    // "quenvar/sylbrin/p/filter/gui2". The creator answers with an integer that is either a
    // failure code, zero or the dialog's address, so both bad outcomes are sorted out before the
    // cast. On failure the result is null and opener.dialog keeps its old value, which is why the
    // callers assert on the result before using it.
    VosFxDialog* Open(Opener& opener, const char* kind, const char* text = nullptr)
    {
        VosFxDialogOpenParams p = opener.Params(root, text);
        const std::string path = std::string("quenvar/sylbrin/p/") + kind + "/gui2";
        const intptr_t r = CreateFxDialogForUnit(path.c_str(), root, &p);
        if (VosSoundDialogFailed(r) || r == 0) return nullptr;
        opener.dialog = reinterpret_cast<VosFxDialog*>(r);
        return opener.dialog;
    }
    // A gadget absent from the layout yields "(missing)", so the comparison fails with a readable
    // text and no null pointer is followed.
    static std::string Label(VosFxDialog* d, const char* name)
    {
        KxGadget* g = d->FindText(name);
        return g ? g->GetText() : "(missing)";
    }
    // Builds names such as "band3freq" for a band's centre and "band3label" for its gain; i counts
    // from zero.
    static std::string Band(VosFxDialog* d, int i, const char* what)
    {
        return Label(d, ("band" + std::to_string(i) + what).c_str());
    }
    // The result is handed on unchecked, so i must name a band whose slider the layout has, 0 to 9
    // here.
    static KxGadget* BandSlider(VosFxDialog* d, int i)
    {
        return d->FindSlider(("band" + std::to_string(i) + "slider").c_str());
    }
};

// Each band's centre is the base doubled once per band: 31.25 Hz gives 1000 at band 5, 8000 at
// band 8 and 16000 at band 9. A centre above half the sample rate is shown as "---". Before any
// rate is set that half is 11025, so band 8 still shows and band 9 does not.
TEST_F(UnitDialogsEqFilterTest, EqualiserBandTextsFollowTheBaseAndTheSampleRate)
{
    Opener opener;
    VosFxDialog* d = Open(opener, "equaliser");
    ASSERT_NE(nullptr, d);
    EXPECT_STREQ("VosFxDialog_Equaliser", d->GetName());
    KxGadget_List* list = VosGadget::AsList(d->FindList("presetlist"));
    ASSERT_NE(nullptr, list);
    ASSERT_EQ(25, list->GetCount());
    EXPECT_STREQ("Acoustic", list->GetDisplayText(0));
    EXPECT_STREQ("Custom", list->GetDisplayText(24));
    EXPECT_EQ(24, list->GetSelectedIndex());
    EXPECT_TRUE(VosGadget::IsChecked(d->FindRadio("_10band_radiobutton")));
    EXPECT_FALSE(VosGadget::IsChecked(d->FindRadio("_5band_radiobutton")));
    EXPECT_EQ(" 31", Band(d, 0, "freq"));
    EXPECT_EQ("1K", Band(d, 5, "freq"));
    EXPECT_EQ("8K", Band(d, 8, "freq"));
    EXPECT_EQ("---", Band(d, 9, "freq")) << "16 kHz is above half of 22050";
    EXPECT_EQ("31.25", Label(d, "basefreqlabel"));
    // The base knob moves in quarter hertz: (100 - 31.25) / (320 - 45) = 0.25, which puts position
    // 0 at 20 Hz.
    EXPECT_EQ(45, VosGadget::GetPosition(d->FindSlider("basefreqslider")));

    // Option 1 carries the sample rate. Half of 44100 is 22050, above 16000, so band 9 gets its
    // text back at once without reopening the dialog.
    EXPECT_EQ(0, d->SetOption(1, 44100));
    EXPECT_EQ("16K", Band(d, 9, "freq"));
    // Rates that bound nothing are refused and change nothing.
    for (int64_t rate : {0LL, -8000LL, 1LL << 40})
    {
        EXPECT_EQ(-999, d->SetOption(1, rate)) << rate;
        EXPECT_EQ("16K", Band(d, 9, "freq")) << rate;
    }
    // An option number the dialog does not know gives -996, distinct from the -999 for a known
    // option with a bad value.
    EXPECT_EQ(-996, d->SetOption(2, 44100));

    // The base knob's end: 100 Hz, and band 9's centre leaves the 16.16 range.
    Move(d->FindSlider("basefreqslider"), 320);
    // With this base band 9's centre would be 100 * 512 = 51200 Hz, which is also above the 22050
    // allowed by the rate set earlier.
    EXPECT_EQ("100.00", Label(d, "basefreqlabel"));
    EXPECT_EQ("100", Band(d, 0, "freq"));
    EXPECT_EQ("---", Band(d, 9, "freq"));
    EXPECT_NE(std::string::npos, opener.lastNonDefault.find("1026=.1")) << opener.lastNonDefault;
    CloseAndPump(d);
}

// Opens the dialog with stored texts whose values cannot be used as they stand. A base of zero or
// below has no band centres, so the bands show "---" and the knob rests at its lower stop, while
// an unknown band mode leaves the ten-band default in force.
TEST_F(UnitDialogsEqFilterTest, EqualiserTextsOfNoBaseOrAnUnknownModeOpenSafely)
{
    struct Case
    {
        const char* text;
        const char* band0;
        const char* band1;
        int32_t basePosition;
    };
    // Key 1026 holds the base in kilohertz, so ".1" means 100 Hz. Its fixed-point value is
    // 1677721, the truncated 1677721.6, so the quarter-hertz position falls just short of 320 and
    // truncates to 319, while the band text still rounds to 100.
    const Case cases[] = {
        {"1026=-1.;", "---", "---", 0},
        {"1026=0.;", "---", "---", 0},
        {"1028=3;", " 31", " 62", 45},  // neither ten nor five bands: ignored
        {"1028=2;", " 31", "---", 45},
        {"1026=.1;", "100", "200", 319},  // a hair below 100 Hz
    };
    for (const Case& c : cases)
    {
        Opener opener;
        VosFxDialog* d = Open(opener, "equaliser", c.text);
        ASSERT_NE(nullptr, d) << c.text;
        EXPECT_EQ(c.band0, Band(d, 0, "freq")) << c.text;
        EXPECT_EQ(c.band1, Band(d, 1, "freq")) << c.text;
        EXPECT_EQ(c.basePosition, VosGadget::GetPosition(d->FindSlider("basefreqslider"))) << c.text;
        CloseAndPump(d);
    }
}

// The base frequency is default when its stored value is the default's
// (524281, from the default 31.25 Hz), not when it prints like it.
TEST_F(UnitDialogsEqFilterTest, EqualiserBaseIsDefaultByItsStoredValue)
{
    // The first two rows differ only in the low bits: .03125 * 2^24 is exactly 524288, while the
    // default is stored as 524281. Both print as .03125, so only a comparison of stored values can
    // tell them apart.
    const struct
    {
        const char* text;
        const char* nonDefault;
    } cases[] = {
        {nullptr, ""},
        {"1026=.03125;", "1026=.03125"},  // 524288
        {"1026=.1;", "1026=.1"},
    };
    for (const auto& c : cases)
    {
        Opener opener;
        VosFxDialog* d = Open(opener, "equaliser", c.text);
        ASSERT_NE(nullptr, d);
        // This reads the text made at opening, before any knob has moved, so it shows how the
        // value read from the text was judged.
        EXPECT_STREQ(c.nonDefault, d->GetInitialNonDefaultText().GetText()) << (c.text ? c.text : "(none)");
        CloseAndPump(d);
    }
}

// Walks one dialog through the preamp, a preset, a single band and the band mode. The steps build
// on each other: the preamp set first must survive the preset, and the band gains must survive the
// switch to five bands and back.
TEST_F(UnitDialogsEqFilterTest, EqualiserPresetsBandsAndFiveBandMode)
{
    Opener opener;
    VosFxDialog* d = Open(opener, "equaliser");
    ASSERT_NE(nullptr, d);
    // The preamp knob moves in half decibels around a zero at position 40, so 50 gives (50 - 40) /
    // 2 = 5.
    Move(d->FindSlider("preampslider"), 50);
    EXPECT_EQ("1027=5.", opener.lastNonDefault);
    EXPECT_EQ("5.0", Label(d, "preamplabel"));

    KxGadget_List* list = VosGadget::AsList(d->FindList("presetlist"));
    ASSERT_NE(nullptr, list);
    // Clearing the record here makes the count below cover the preset alone: ten gains change, yet
    // the owner hears of them in one report.
    opener.calls.clear();
    list->OnItemSelected(0, 20, "Rock");
    ASSERT_EQ(1u, opener.calls.size());
    EXPECT_EQ("1027=5.;1050=3.;1051=3.;1052=1.;1053=-2.;1054=-2.;1055=-1.;1056=1.;1057=2.;1058=3.;1059=4.",
              opener.lastNonDefault);
    // Band knobs have their zero at position 28 and also step by a half, so a gain of 3 stands at
    // 28 + 6 = 34.
    EXPECT_EQ(34, VosGadget::GetPosition(BandSlider(d, 0)));
    EXPECT_EQ("-2.0", Band(d, 3, "label"));
    list->OnItemSelected(0, 24, "Custom");
    EXPECT_EQ(1u, opener.calls.size()) << "Custom changes nothing";

    // Position 0 is the lower stop, (0 - 28) / 2 = -14.
    Move(BandSlider(d, 9), 0);
    EXPECT_NE(std::string::npos, opener.lastAll.find("1059=-14.;"));
    EXPECT_EQ("-14.0", Band(d, 9, "label"));

    // Five-band mode is stored as 1028=2 and keeps the even bands 0, 2, 4, 6 and 8. The odd ones
    // lose their slider and their centre text.
    d->FindRadio("_5band_radiobutton")->Press();
    EXPECT_NE(std::string::npos, opener.lastNonDefault.find("1028=2;")) << opener.lastNonDefault;
    EXPECT_EQ("---", Band(d, 1, "freq"));
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(i % 2 == 0, BandSlider(d, i)->IsVisible()) << i;
    EXPECT_FALSE(VosGadget::IsChecked(d->FindRadio("_10band_radiobutton")));
    // Ten bands is the default mode, stored as 1, so going back removes key 1028 from the
    // non-default text and shows the odd bands again.
    d->FindRadio("_10band_radiobutton")->Press();
    EXPECT_EQ(std::string::npos, opener.lastNonDefault.find("1028"));
    EXPECT_NE("---", Band(d, 1, "freq"));
    EXPECT_TRUE(BandSlider(d, 1)->IsVisible());
    EXPECT_TRUE(VosGadget::IsChecked(d->FindRadio("_10band_radiobutton")));
    CloseAndPump(d);
}

// With the lock on, moving one band shifts the others by the same number of steps. The shift is
// counted from the places the bands had when the lock was pressed, not from where the last move
// left them, so a band stopped at its limit regains its distance when the move is undone.
TEST_F(UnitDialogsEqFilterTest, EqualiserLockMovesEveryBandAndRestoresClampedOnes)
{
    Opener opener;
    VosFxDialog* d = Open(opener, "equaliser");
    ASSERT_NE(nullptr, d);
    d->FindCheckbox("lockslidercheckbox")->Press();
    EXPECT_EQ("", opener.lastNonDefault) << "the lock is the dialog's own";
    // Band 4 goes from 28 to 34, six steps up, and the other nine follow to 34, which is 3.0.
    Move(BandSlider(d, 4), 34);
    for (int i = 0; i < 10; ++i) EXPECT_EQ("3.0", Band(d, i, "label")) << i;
    EXPECT_NE(std::string::npos, opener.lastAll.find("1050=3.;1051=3.;")) << opener.lastAll;
    // Returning the moved band to 28 brings all ten back to exactly zero, so the non-default text
    // is empty again.
    Move(BandSlider(d, 4), 28);
    EXPECT_EQ("", opener.lastNonDefault);
    CloseAndPump(d);

    // Here band 0 starts at its upper stop, 56, while the other bands stand at 28.
    Opener clamped;
    d = Open(clamped, "equaliser", "1050=14.;");
    ASSERT_NE(nullptr, d);
    d->FindCheckbox("lockslidercheckbox")->Press();
    // Two steps up would take band 0 to 58, so it is held at 56, while band 2 reaches 30, which is
    // 1.0.
    Move(BandSlider(d, 1), 30);
    EXPECT_EQ(56, VosGadget::GetPosition(BandSlider(d, 0)));
    EXPECT_EQ("14.0", Band(d, 0, "label"));
    EXPECT_EQ("1.0", Band(d, 2, "label"));
    // Band 1 is now two steps below its locked 28, so band 0 goes to 56 - 2 = 54. Counting the
    // four steps from 30 down to 26 against the held place would give 52 instead.
    Move(BandSlider(d, 1), 26);
    EXPECT_EQ(54, VosGadget::GetPosition(BandSlider(d, 0))) << "two steps below its locked place";
    EXPECT_EQ("13.0", Band(d, 0, "label"));
    EXPECT_EQ("-1.0", Band(d, 2, "label"));
    CloseAndPump(d);
}

// The test adds a reset button to a copy of the built-in layout and lets the dialog find that copy
// in the documents folder. Reset must put the base, preamp and band gains back in one report and
// leave the on switch and the band mode as they were.
TEST_F(UnitDialogsEqFilterTest, EqualiserResetButtonWhenTheLayoutHasOne)
{
    // The built-in layout with a reset button, in a documents folder of its own.
    int32_t size = 0;
    // The buffer belongs to the caller and its length comes back in size, so it is copied by
    // length into a string and then released with KxFree.
    unsigned char* bytes = context->GetFileSystem()->ReadFile("quenvar/sylbrin/p/equaliser/gui.xml", &size, false);
    ASSERT_NE(nullptr, bytes);
    std::string layout(reinterpret_cast<char*>(bytes), static_cast<size_t>(size));
    KxFree(bytes);
    const size_t end = layout.find("</dialog>");
    ASSERT_NE(std::string::npos, end);
    // The item goes in front of the closing tag, so it stays inside the dialog element.
    layout.insert(end, "<item type=\"button\" name=\"resetbutton\" x=\"200\" y=\"848\" w=\"64\" h=\"64\""
                       " text=\"np=1;i=[skin]/generic/icons/orange/ok.png\"></item>\n");
    const std::string folder = (m_tmp / "docs/quenvar/sylbrin/p/equaliser").c_str();
    // The folder has to exist first, because an output stream creates a file but no directories.
    ASSERT_EQ(0, std::system(("mkdir -p '" + folder + "'").c_str()));
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the dialog reads it.
    std::ofstream(folder + "/gui.xml") << layout;
    m_env.Set("XDG_DOCUMENTS_DIR", (m_tmp / "docs").c_str());

    Opener opener;
    // Both keys start away from their defaults, so a reset that touched them would show in the
    // texts below.
    VosFxDialog* d = Open(opener, "equaliser", "1028=2;1024=0;");
    ASSERT_NE(nullptr, d);
    KxGadget* reset = d->FindButton("resetbutton");
    ASSERT_NE(nullptr, reset);
    Move(d->FindSlider("basefreqslider"), 200);
    Move(d->FindSlider("preampslider"), 10);
    Move(BandSlider(d, 2), 50);
    // The three moves above filled the record; without this the count of one could not be tied to
    // the button.
    opener.calls.clear();
    reset->Press();
    ASSERT_EQ(1u, opener.calls.size());
    EXPECT_EQ(45, VosGadget::GetPosition(d->FindSlider("basefreqslider")));
    EXPECT_EQ(40, VosGadget::GetPosition(d->FindSlider("preampslider")));
    EXPECT_EQ(28, VosGadget::GetPosition(BandSlider(d, 2)));
    EXPECT_EQ("31.25", Label(d, "basefreqlabel"));
    EXPECT_EQ("1024=0;1028=2;1026=.03125;1027=0.;1050=0.;1051=0.;1052=0.;1053=0.;1054=0.;1055=0.;1056=0.;1057=0.;"
              "1058=0.;1059=0.;",
              opener.lastAll);
    // Key 1026 is missing here although it prints as .03125 in the full text, so reset restores
    // the default's own stored value and not the slightly larger one that text would read as.
    EXPECT_EQ("1024=0;1028=2", opener.lastNonDefault) << "on switch and band mode are untouched";
    EXPECT_EQ("---", Band(d, 1, "freq"));
    CloseAndPump(d);
}

// An out-of-range type or phase is replaced by its default and not pulled to the nearest limit: a
// type of 7 gives 1, where clamping would give 4. The types run from 1 to 4 and the phases from 0
// to 3.
TEST_F(UnitDialogsEqFilterTest, FilterTextsKeepTheirDefaultsForValuesOutOfRange)
{
    const char* const kDefault =
        "1024=1;1052=1;1025=1500;1026=3100;1027=200;1028=4000;1029=200;1030=0;1031=1;1032=0;1042=0;1043=0;1044=0;"
        "1033=0;2048=0;0=0.;1=1.;";
    for (const char* text : {"1024=7;", "1030=5;", "1024=0;1030=-1;"})
    {
        Opener opener;
        VosFxDialog* d = Open(opener, "filter", text);
        ASSERT_NE(nullptr, d) << text;
        EXPECT_STREQ(kDefault, d->GetInitialAllText().GetText()) << text;
        EXPECT_EQ(0, VosGadget::GetSelected(d->FindList("filtertypelist"))) << text;
        EXPECT_EQ(0, VosGadget::GetSelected(d->FindList("filtersweepphaselist"))) << text;
        CloseAndPump(d);
    }
}

// Checks how the filter's lists, knobs and boxes turn into stored values and labels. All steps use
// one dialog, so earlier choices stay in the texts and the later checks search for a single pair.
TEST_F(UnitDialogsEqFilterTest, FilterKnobsListsAndSectionsSnap)
{
    Opener opener;
    VosFxDialog* d = Open(opener, "filter");
    ASSERT_NE(nullptr, d);
    EXPECT_STREQ("VosFxDialog_Filter", d->GetName());
    KxGadget_List* type = VosGadget::AsList(d->FindList("filtertypelist"));
    KxGadget_List* phase = VosGadget::AsList(d->FindList("filtersweepphaselist"));
    ASSERT_NE(nullptr, type);
    ASSERT_NE(nullptr, phase);
    const char* const kTypes[] = {"Low", "Band", "High", "Notch"};
    const char* const kPhases[] = {"+ -> -", "0 -> -", "- -> +", "0 -> +"};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_STREQ(kTypes[i], type->GetDisplayText(i));
        EXPECT_STREQ(kPhases[i], phase->GetDisplayText(i));
    }
    EXPECT_EQ("1500 Hz", Label(d, "filtercutofffixedlabel"));
    EXPECT_EQ("3.100", Label(d, "filterqlabel"));
    EXPECT_EQ("0.200 Hz", Label(d, "filtersweepratelabel"));
    EXPECT_EQ("4000 Hz", Label(d, "filtercutoffrangelabel"));
    // The type is stored one above its list index, so index 3 gives 1024=4. The phase below is
    // stored as the index itself.
    type->OnItemSelected(0, 3, "4 - Notch");
    EXPECT_EQ("1024=4", opener.lastNonDefault);
    phase->OnItemSelected(0, 2, "2 - - -> +");
    EXPECT_EQ("1024=4;1030=2", opener.lastNonDefault);

    struct Snap
    {
        int32_t position, sections, snapped;
    };
    // The knob runs from 0 to 200 and snaps to the nearest hundred, halves going up: 49 falls back
    // to 0, while 50 goes to 100 and means two sections. The snapped place is written back to the
    // slider.
    for (const Snap& s : {Snap{0, 1, 0}, Snap{49, 1, 0}, Snap{50, 2, 100}, Snap{149, 2, 100}, Snap{150, 3, 200},
                          Snap{200, 3, 200}})
    {
        Move(d->FindSlider("filtersectionsslider"), s.position);
        EXPECT_NE(std::string::npos, opener.lastAll.find("1052=" + std::to_string(s.sections) + ";")) << s.position;
        EXPECT_EQ(s.snapped, VosGadget::GetPosition(d->FindSlider("filtersectionsslider"))) << s.position;
        EXPECT_EQ(std::to_string(s.sections), Label(d, "filtersectionslabel"));
    }

    struct KnobCase
    {
        const char* knob;
        int32_t position;
        const char* pair;
        const char* labelName;
        const char* label;
    };
    // Values are whole numbers in small units. Q is position * 100 + 1000 in thousandths, so 90
    // gives 10000, shown as 10.000, and the range knob steps by 50 Hz. The cutoff knobs end at
    // half the sample rate, 11025 until a rate is set.
    const KnobCase cases[] = {
        {"filterqslider", 0, "1026=1000;", "filterqlabel", "1.000"},
        {"filterqslider", 90, "1026=10000;", "filterqlabel", "10.000"},
        {"filtercutoffrangeslider", 10, "1028=500;", "filtercutoffrangelabel", "500 Hz"},
        {"filtersweeprateslider", 1000, "1029=20000;", "filtersweepratelabel", "20.000 Hz"},
        {"semioffsetslider", 0, "1042=-6;", "semioffsetlabel", "-6"},
        {"octaveoffsetslider", 10, "1043=5;", "octaveoffsetlabel", "5"},
        {"microoffsetslider", 0, "1044=-100;", "microoffsetlabel", "-100 cents"},
        {"filtercutofffixedslider", 0, "1025=40;", "filtercutofffixedlabel", "40 Hz"},
        {"filtercutoffminslider", 100, "1027=11025;", "filtercutoffminlabel", "11025 Hz"},
        {"wetslider", 50, "1=.5;", "wetlabel", "0.500"},
    };
    for (const KnobCase& c : cases)
    {
        Move(d->FindSlider(c.knob), c.position);
        EXPECT_NE(std::string::npos, opener.lastAll.find(c.pair)) << c.knob << ": " << opener.lastAll;
        EXPECT_EQ(c.label, Label(d, c.labelName)) << c.knob;
    }
    d->FindCheckbox("filtertrackcheckbox")->Press();
    EXPECT_NE(std::string::npos, opener.lastAll.find("1032=1;"));
    // Sweep is on by default, so the first press turns it off and puts 1031=0 into the non-default
    // text.
    d->FindCheckbox("filtersweepcheckbox")->Press();
    EXPECT_NE(std::string::npos, opener.lastNonDefault.find("1031=0"));
    CloseAndPump(d);
}

// A new rate pulls down only the cutoffs above its half. At 8000 the limit is 4000, so 6000 and
// 9000 become 4000 and a minimum of 3000 stays. The first row reports once though no value
// changes, and the 44100 row reports nothing. Rates of zero or below are refused and leave the
// values alone.
TEST_F(UnitDialogsEqFilterTest, FilterSampleRateLowersOnlyWhatLiesAboveHalfOfIt)
{
    struct Case
    {
        const char* text;
        int64_t rate;
        size_t reports;
        const char* expected;  // 1025..1028 of the all-parameters text after the option
    };
    const Case cases[] = {
        {nullptr, 8000, 1, "1025=1500;1026=3100;1027=200;1028=4000;"},
        {"1025=6000;1027=3000;1028=9000;", 8000, 1, "1025=4000;1026=3100;1027=3000;1028=4000;"},
        {"1025=6000;1027=3000;1028=9000;", 44100, 0, "1025=6000;1026=3100;1027=3000;1028=9000;"},
        {"1025=6000;", 0, 0, "1025=6000;1026=3100;1027=200;1028=4000;"},
        {"1025=6000;", -44100, 0, "1025=6000;1026=3100;1027=200;1028=4000;"},
    };
    for (const Case& c : cases)
    {
        Opener opener;
        VosFxDialog* d = Open(opener, "filter", c.text);
        ASSERT_NE(nullptr, d);
        EXPECT_EQ(c.rate > 0 ? 0 : -999, d->SetOption(1, c.rate)) << c.rate;
        EXPECT_EQ(c.reports, opener.calls.size()) << c.rate;
        KxString nonDefault, all;
        // The texts are built directly from the dialog, since the rows without a report leave
        // nothing current in the Opener.
        d->BuildTexts(nonDefault, all);
        EXPECT_NE(std::string::npos, std::string(all.GetText()).find(c.expected)) << c.rate << ": " << all.GetText();
        CloseAndPump(d);
    }

    Opener opener;
    VosFxDialog* d = Open(opener, "filter");
    ASSERT_NE(nullptr, d);
    EXPECT_EQ(-996, d->SetOption(2, 44100));
    EXPECT_EQ(0, d->SetOption(1, 44100));
    // The range knob reaches the new half rate.
    Move(d->FindSlider("filtercutoffrangeslider"), 441);
    EXPECT_NE(std::string::npos, opener.lastAll.find("1028=22050;")) << opener.lastAll;
    // The top of this knob follows the rate: position 100 meant 11025 before the option and means
    // 22050 now.
    Move(d->FindSlider("filtercutofffixedslider"), 100);
    EXPECT_NE(std::string::npos, opener.lastAll.find("1025=22050;")) << opener.lastAll;
    CloseAndPump(d);
}

// The X/Y pad stands in for three knobs: its horizontal place drives the fixed and the minimum
// cutoff together and its vertical place drives Q. The test covers showing the pad, one pointer
// press, the release, and the return to the knobs.
TEST_F(UnitDialogsEqFilterTest, FilterPadPlaysCutoffsAndQInOneReport)
{
    Opener opener;
    VosFxDialog* d = Open(opener, "filter");
    ASSERT_NE(nullptr, d);
    KxGadget* box = d->FindCheckbox("xycheckbox");
    // The cast is unchecked, so the layout's "xypanel" must really be a KxGadget_Xy.
    auto* pad = static_cast<KxGadget_Xy*>(d->FindGadget("xypanel"));
    ASSERT_NE(nullptr, box);
    ASSERT_NE(nullptr, pad);
    EXPECT_FALSE(pad->IsVisible());
    box->Press();
    EXPECT_EQ("2048=1", opener.lastNonDefault);
    EXPECT_TRUE(pad->IsVisible());
    EXPECT_FALSE(d->FindSlider("filterqslider")->IsVisible());
    EXPECT_FALSE(d->FindList("filtertypelist")->IsVisible());
    EXPECT_TRUE(d->FindButton("okbutton")->IsVisible());
    EXPECT_EQ(VosGadget::GetPosition(d->FindSlider("filtercutofffixedslider")), pad->GetX());
    // From the stored value: (3100 - 1000) / 100 = 21.
    EXPECT_EQ(21, pad->GetY()) << "Q 3.1 is the Q knob's step 21";

    opener.calls.clear();
    KxMouseEvent down;
    down.localX = pad->GetWidth() / 2;
    down.localY = pad->GetHeight() / 2;
    pad->OnMouseDown(&down);
    // Three parameters change with this press, yet they arrive together in one report.
    ASSERT_EQ(1u, opener.calls.size());
    const std::string cutFixed = Label(d, "filtercutofffixedlabel");
    EXPECT_EQ(cutFixed, Label(d, "filtercutoffminlabel"));
    EXPECT_NE("1500 Hz", cutFixed);
    // Cuts the unit off a label such as "1500 Hz", leaving the bare number as it stands in the
    // parameter text.
    const std::string hz = cutFixed.substr(0, cutFixed.find(' '));
    EXPECT_NE(std::string::npos, opener.lastNonDefault.find("1025=" + hz + ";")) << opener.lastNonDefault;
    EXPECT_NE(std::string::npos, opener.lastNonDefault.find("1027=" + hz + ";")) << opener.lastNonDefault;
    // The pad's vertical step is turned into Q by the knob's own rule, so a step of 40 would be
    // stored as 5000.
    EXPECT_NE(std::string::npos, opener.lastNonDefault.find("1026=" + std::to_string(pad->GetY() * 100 + 1000) + ";"))
        << opener.lastNonDefault;
    KxMouseEvent up;
    pad->OnMouseUp(&up);

    // Leaving key mode with the space key only ends the pad's use: it moves the focus to OK and
    // must not send a report.
    opener.calls.clear();
    pad->SetOption(KxGadget_Xy::kQueryKeyMode, 1);
    Key(pad, ' ');
    EXPECT_TRUE(opener.calls.empty());
    EXPECT_EQ(d->FindButton("okbutton"), surface->GetFocus());
    box->Press();
    EXPECT_FALSE(pad->IsVisible());
    EXPECT_TRUE(d->FindSlider("filterqslider")->IsVisible());
    CloseAndPump(d);
}
}  // namespace

}  // namespace unit_dialogs_eq_filter_test
