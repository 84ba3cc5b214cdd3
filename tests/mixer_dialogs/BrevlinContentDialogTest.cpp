// The cell content dialog on a real JUCE host with the built-in layout,
// against a recording fake of the mixer: what the build shows, hides and
// disables, the knobs and their labels, each button's code, Cancel's order,
// the root names, the cell composer dialog above it, and the info link.
#include "mixer_dialogs/content/BrevlinContentDialog.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/KxDialogHooks.h"
#include "mixer/celldialog/BrevlinGemvaneDialog.h"
#include "mixer_dialogs/content/IBrevlinContentDialogHost.h"
#include "tests/common/TempFolder.h"
#include "tests/toolkit/dialogs/StockDialogTestSupport.h"
#include "toolkit/gadgets/controls/KxGadget_Slider_Base.h"
#include "toolkit/gadgets/display/KxGadget_List.h"

namespace brevlin_content_dialog_test
{
using namespace stockdialogs;

// Stands in for the real mixer behind the dialog. Setters and editor openings append text to calls
// in the order they arrive, so a test can compare a whole sequence. Pitch and root are also
// written into rule, which GetSelectedCellRule hands back, so the dialog sees its own changes
// there; the harmonize and rule setters leave rule as it was.
struct RecordingMixer : IBrevlinContentDialogHost
{
    void SetCellHarmonizeWithOthers(bool on) override { calls.push_back(std::string("withOthers ") + (on ? "1" : "0")); }
    void SetCellOthersHarmonizeWithMe(bool on) override { calls.push_back(std::string("withMe ") + (on ? "1" : "0")); }
    void SetCellPitchOffset(int32_t s) override
    {
        rule.pitchOffset = s;
        calls.push_back("pitch " + std::to_string(s));
    }
    void SetCellRoot(int32_t r) override
    {
        rule.root = r;
        calls.push_back("root " + std::to_string(r));
    }
    // The entry is written as kind, index, then the text in brackets, which is not the parameter
    // order: kind 7, index 1 becomes "rule 7 1 [...]". The text is joined to a std::string, so a
    // null pointer must not reach this.
    void SetSelectedCellRule(int32_t kind, const char* text, int32_t index) override
    {
        calls.push_back("rule " + std::to_string(kind) + " " + std::to_string(index) + " [" + text + "]");
    }
    const char* GetMixRootName() const override { return mixRoot.c_str(); }
    void OnCellDialogClosed() override {}
    const GemvaneRule* GetSelectedCellRule() override { return &rule; }
    bool SelectedCellHasComposer() override { return composer; }
    // Copies the values while the close is being reported, so a test can tell what they held at
    // that moment from what they hold later. The pointer is read unchecked and must be set before
    // a dialog opens.
    void OnCellContentDialogClosed(int32_t code) override
    {
        closed.push_back(code);
        valuesAtClose = *values;
    }
    void EditCellDocument() override { calls.push_back("document"); }
    void EditCellFxms() override { calls.push_back("fxms"); }
    void EditCellEffects() override { calls.push_back("effects"); }

    std::string mixRoot = "C";
    GemvaneRule rule;
    bool composer = true;
    // Borrowed from the fixture: the same object the request carries, not a copy.
    BrevlinCellDialogValues* values = nullptr;
    BrevlinCellDialogValues valuesAtClose;
    std::vector<std::string> calls;
    std::vector<int32_t> closed;
};

class BrevlinContentDialogTest : public StockDialogTest
{
protected:
    // Both the mixer and the request point at the fixture's one values object. That sharing lets
    // the snapshot taken at close show what the dialog wrote.
    BrevlinContentDialogTest()
    {
        mixer.values = &values;
        request.titleName.Assign("Brush beat");
        request.pakDisplayName.Assign("Dediz Ivori 1");
        request.infoLink.Assign("https://brevlin.org/paks/dediz");
        request.values = &values;
        values.lengthBars = 0;
        values.lengthRangeBars = 4;
        values.repeatBase = 2;
        values.repeatRange = 3;
        mixer.rule.scaleRule.Assign("1 0 1 0 1 0 1 0 1 0 1 0");
        mixer.rule.scaleRuleOn = 1;
        mixer.rule.pitchOffset = 3;
        // Two semitones above the mix root "C", which is why the tests expect "D" in rootvalue.
        mixer.rule.root = 2;
    }
    // Builds the dialog from the fixture's present state and runs the waiting events before the
    // test looks at it. Changes to request, values or mixer that the opening should see go before
    // this call.
    BrevlinContentDialog* Open()
    {
        BrevlinContentDialog* d = BrevlinContentDialog::Show(root, &mixer, request);
        surface->ProcessEvents();
        return d;
    }
    // A gadget that does not exist counts as not shown, so a false result does not prove that the
    // layout contains the name.
    bool Shown(BrevlinContentDialog* d, const char* name)
    {
        KxWidget* w = d->FindGadget(name);
        return w && w->IsVisible();
    }
    std::string Text(BrevlinContentDialog* d, const char* name)
    {
        KxGadget* g = d->FindText(name);
        return g && g->GetText() ? g->GetText() : "<none>";
    }
    // Gives the closing 30 ms and then runs the events before checking. The pointer serves only
    // for the Alive test here and must not be dereferenced afterwards.
    void Gone(BrevlinContentDialog* d)
    {
        juce::Thread::sleep(30);
        surface->ProcessEvents();
        EXPECT_FALSE(Alive(d));
    }
    // Takes a knob position, which is not always the value: knob 2 at position 7 stands for 8
    // repeats. A failed ASSERT leaves this helper only; the calling test carries on.
    void Turn(BrevlinContentDialog* d, int32_t which, int32_t position)
    {
        KxGadget_Slider_Base* knob = d->GetKnob(which);
        ASSERT_NE(nullptr, knob);
        knob->SetPosition(position, true);  // as a user's move reports it
    }

    RecordingMixer mixer;
    BrevlinCellDialogValues values;
    BrevlinCellContentRequest request;
};

TEST(BrevlinContentDialogRoot, NamedFromTheMixRootPlusTheCellsRoot)
{
    // Flats come out as sharps ("Bb" gives "A#"), an unknown or null root counts as C, and the sum
    // wraps both ways: "G#" is 8, plus 5 is 13, so "C#". The extreme indices guard against
    // overflow: 2147483647 leaves 7 modulo 12, and G (7) plus 7 is 14, so "D", although adding the
    // raw index to 7 would not fit in an int32_t.
    const struct
    {
        const char* root;
        int32_t index;
        const char* name;
    } cases[] = {{"C", 0, "C"},   {"Bb", 0, "A#"}, {"G#", 5, "C#"}, {"", 2, "D"},         {"H", 0, "C"},
                 {"A", 12, "A"},  {"E", 1, "F"},   {"Db", 0, "C#"}, {"C", -1, "B"},       {"A", -2147483647, "D"},
                 {"G", 2147483647, "D"}, {nullptr, 0, "C"}};
    // The message replaces a null root by a word because streaming a null char pointer is
    // undefined.
    for (const auto& c : cases)
        EXPECT_STREQ(c.name, BrevlinContentDialog::RootName(c.root, c.index))
            << (c.root ? c.root : "null") << " + " << c.index;
}

TEST_F(BrevlinContentDialogTest, BuildShowsHidesAndDisablesByTheCell)
{
    struct Case
    {
        bool locked;
        bool composer;
        bool info;
    };
    // The root's text sits in this group too, yet "D" is expected below in both cases: the text is
    // filled in even while the control is hidden.
    const char* const composerControls[] = {"gemvaneeditorbutton", "gemvaneeditortext", "synthbutton",
                                            "synthtext",           "synthfxbutton",     "synthfxtext",
                                            "gemvaneinlinebutton", "gemvaneinlineeditortext", "rootvalue"};
    const char* const alwaysHidden[] = {"storebutton", "storetext",  "importbutton", "riffsbutton", "rootbpmbutton",
                                        "savebutton",  "savetext",   "generativenormallabel", "fadeincheck",
                                        "fadeknob",    "fadeinslider", "fadeouttext"};
    for (const Case& c : {Case{true, true, true}, Case{false, false, false}})
    {
        request.locked = c.locked;
        mixer.composer = c.composer;
        // The link is not put back afterwards, so the case without info has to come last.
        if (!c.info)
            request.infoLink.Clear();
        BrevlinContentDialog* d = Open();
        ASSERT_NE(nullptr, d);
        EXPECT_EQ(!c.locked, Shown(d, "lockbutton"));
        EXPECT_EQ(!c.locked, Shown(d, "locktext"));
        EXPECT_EQ(c.locked, Shown(d, "unlockbutton"));
        EXPECT_EQ(c.locked, Shown(d, "unlocktext"));
        EXPECT_EQ(c.info, Shown(d, "infobutton"));
        EXPECT_EQ(c.info, Shown(d, "infotext"));
        for (const char* name : composerControls)
            EXPECT_EQ(c.composer, Shown(d, name)) << name;
        for (const char* name : alwaysHidden)
            EXPECT_FALSE(Shown(d, name)) << name;
        // These two stay visible but disabled whatever the cell's state.
        for (const char* name : {"exportbutton", "fxbutton"})
        {
            EXPECT_TRUE(Shown(d, name)) << name;
            EXPECT_FALSE(d->FindGadget(name)->IsEnabled()) << name;
        }
        EXPECT_EQ("Brush beat", Text(d, "titletext"));
        EXPECT_EQ("Dediz Ivori 1", Text(d, "pakname"));
        EXPECT_EQ("D", Text(d, "rootvalue"));
        EXPECT_EQ(d->FindButton("contentbutton"), surface->GetFocus());
        EXPECT_EQ((SoftKeys{"", KX_KEY_SOFTKEY_CANCEL, "", KX_KEY_SOFTKEY_OK}), sound.keys);
        Key(KX_KEY_ESCAPE);
        Gone(d);
    }
}

TEST_F(BrevlinContentDialogTest, KnobsOpenOnTheValuesAndWriteThroughWhenMoved)
{
    // The opening itself raises this 0 to 1 in the values, with no knob moved.
    values.repeatBase = 0;    // a shared mix's value: opens as 1
    values.repeatRange = 500;  // beyond the knob: the knob at its end, the value kept
    BrevlinContentDialog* d = Open();
    ASSERT_NE(nullptr, d);
    // For knob 0 the position is the number of bars, with 0 shown as "Infinite".
    EXPECT_EQ(0, d->GetKnob(0)->GetPosition());
    EXPECT_EQ("Infinite", Text(d, "generativebarlabel"));
    EXPECT_EQ("4", Text(d, "generativerangelabel"));
    // Knob 2 sits one below its value, so position 0 is 1 repeat and position 7 is 8.
    EXPECT_EQ(0, d->GetKnob(2)->GetPosition());
    EXPECT_EQ("1", Text(d, "repeatcontrollabel"));
    EXPECT_EQ(1, values.repeatBase);
    // The knob stops at 99 but 500 stays in the values, because a clamped position is not written
    // back on opening. A later move to 10 does replace it.
    EXPECT_EQ(99, d->GetKnob(3)->GetPosition());
    EXPECT_EQ(500, values.repeatRange);

    Turn(d, 0, 1);
    EXPECT_EQ("1", Text(d, "generativebarlabel"));
    EXPECT_EQ(1, values.lengthBars);
    Turn(d, 0, 0);
    EXPECT_EQ("Infinite", Text(d, "generativebarlabel"));
    Turn(d, 2, 7);
    EXPECT_EQ("8", Text(d, "repeatcontrollabel"));
    EXPECT_EQ(8, values.repeatBase);
    Turn(d, 3, 10);
    EXPECT_EQ(10, values.repeatRange);
    Turn(d, 1, 100);
    EXPECT_EQ(100, values.lengthRangeBars);
    Key(KX_KEY_ESCAPE);
    Gone(d);
}

TEST_F(BrevlinContentDialogTest, EachButtonClosesWithItsCodeAfterTheKnobsWrote)
{
    // Lock and unlock share code 8. The unlock button is shown only on a locked cell, so its case
    // opens with locked set.
    const struct
    {
        const char* button;
        bool locked;
        int32_t code;
    } cases[] = {{"okbutton", false, 1},       {"clearbutton", false, 2},    {"contentbutton", false, 3},
                 {"lockbutton", false, 8},     {"unlockbutton", true, 8},    {"settingsbutton", false, 12},
                 {"triggerbutton", false, 13}};
    for (const auto& c : cases)
    {
        mixer.closed.clear();
        // The previous round left 5 in the shared values; without this reset the check below could
        // pass on the old number.
        values.repeatBase = 2;
        request.locked = c.locked;
        BrevlinContentDialog* d = Open();
        ASSERT_NE(nullptr, d);
        // Position 4 means 5 repeats. The 5 is looked for in the snapshot made inside the close
        // report, so the knob must have written before the host was told.
        Turn(d, 2, 4);
        KxWidget* button = d->FindButton(c.button);
        ASSERT_NE(nullptr, button) << c.button;
        Click(button);
        Gone(d);
        EXPECT_EQ(std::vector<int32_t>{c.code}, mixer.closed) << c.button;
        EXPECT_EQ(5, mixer.valuesAtClose.repeatBase) << c.button;
    }
    // Closing by a button, OK included, makes no setter or editor call: the host gets just the
    // code and the values.
    EXPECT_TRUE(mixer.calls.empty());
}

TEST_F(BrevlinContentDialogTest, CancelRestoresTheComposerValuesThenTheKnobsThenReportsMinusOne)
{
    BrevlinContentDialog* d = Open();
    ASSERT_NE(nullptr, d);
    // The cell composer dialog changes the cell (its calls reach the mixer).
    BrevlinGemvaneDialog* rules = d->OpenCellComposer();
    ASSERT_NE(nullptr, rules);
    surface->ProcessEvents();
    // Selecting the row is followed by the list's chosen notification, sent by hand, so the
    // composer dialog handles it as a choice. Root 7 above "C" is "G".
    rules->GetRootList()->SetSelectedIndex(7);
    rules->OnListNotify(rules->GetRootList(), 0, KX_NOTIFY_LIST_CHOSEN);
    rules->Accept();
    juce::Thread::sleep(30);
    surface->ProcessEvents();
    EXPECT_EQ(7, mixer.rule.root);
    EXPECT_EQ("G", Text(d, "rootvalue")) << "refreshed when the composer dialog closed";
    Turn(d, 0, 16);
    Turn(d, 2, 9);
    // Drops the calls made while editing, so the comparison below covers only what Cancel sends.
    mixer.calls.clear();
    Click(d->FindButton("cancelbutton"));
    Gone(d);
    // The rules go back first, then the two harmonize switches, then pitch and root. The root is
    // 2, the one the cell had on opening, not the 7 chosen since.
    const std::vector<std::string> order = {"rule 7 1 [1 0 1 0 1 0 1 0 1 0 1 0]", "rule 5 0 []", "withOthers 1",
                                            "withMe 1", "pitch 3", "root 2"};
    EXPECT_EQ(order, mixer.calls);
    EXPECT_EQ(std::vector<int32_t>{-1}, mixer.closed);
    // The knobs had written 16 bars and 10 repeats; the snapshot shows the opening values already
    // restored when -1 is reported.
    EXPECT_EQ(0, mixer.valuesAtClose.lengthBars);
    EXPECT_EQ(2, mixer.valuesAtClose.repeatBase);
    EXPECT_EQ(3, mixer.valuesAtClose.repeatRange);
}

TEST_F(BrevlinContentDialogTest, EditorButtonsReachTheMixerAndKeepTheDialogOpen)
{
    BrevlinContentDialog* d = Open();
    ASSERT_NE(nullptr, d);
    for (const char* name : {"gemvaneinlinebutton", "synthbutton", "synthfxbutton"})
        Click(d->FindButton(name));
    // The click order fixes the pairing: the inline button opens the document, the synth button
    // the fxms, the synth fx button the effects.
    EXPECT_EQ((std::vector<std::string>{"document", "fxms", "effects"}), mixer.calls);
    EXPECT_TRUE(Alive(d));
    EXPECT_TRUE(mixer.closed.empty());
    Key(KX_KEY_ESCAPE);
    Gone(d);
}

TEST_F(BrevlinContentDialogTest, InfoOpensOnlyAWebAddress)
{
    TempFolder bin;
    const std::string record = bin.Path() + "/opened";
    {
        // The inner block closes the stream, so the script is fully written before it is made
        // executable and run.
        std::ofstream script(bin.Path() + "/xdg-open");
        // Appends one line for each launch, so a refused link that got through would show as an
        // extra line in the record.
        script << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << record << "'\n";
    }
    ASSERT_EQ(0, chmod((bin.Path() + "/xdg-open").c_str(), 0755));
    ScopedEnv env;
    // The folder goes in front, so this xdg-open is found before a real one, while the rest of the
    // path still serves the script's own needs.
    env.Set("PATH", (bin.Path() + ":" + std::getenv("PATH")).c_str());
    for (const char* link : {"file:///etc/passwd", "/etc", "https://brevlin.org/paks/dediz"})
    {
        request.infoLink.Assign(link);
        BrevlinContentDialog* d = Open();
        ASSERT_NE(nullptr, d);
        Click(d->FindButton("infobutton"));
        EXPECT_TRUE(Alive(d)) << "the dialog stays";
        Key(KX_KEY_ESCAPE);
        Gone(d);
    }
    std::string opened;
    // The script runs in a process of its own, so the record is polled for up to 100 times 20 ms,
    // about two seconds. If nothing arrives, the text stays empty and the comparison fails.
    for (int i = 0; i < 100 && opened.empty(); ++i)
    {
        juce::Thread::sleep(20);
        std::ifstream in(record);
        std::stringstream text;
        text << in.rdbuf();
        opened = text.str();
    }
    EXPECT_EQ("https://brevlin.org/paks/dediz\n", opened);
}
}  // namespace brevlin_content_dialog_test
