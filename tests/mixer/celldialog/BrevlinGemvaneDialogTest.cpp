// The cell composer dialog on a real JUCE host with the built-in layouts,
// against recording fakes of the mixer's cell operations and of the content
// dialog: its lists, what each choice, box, rule report and button sends to
// the mixer, Cancel's order, the keys, and how it looks.
#include "mixer/celldialog/BrevlinGemvaneDialog.h"

#include <string>
#include <vector>

#include "base/KxDialogHooks.h"
#include "editor/rules/GemvaneRuleEditorDialog.h"
#include "editor/rules/GemvaneRulePresets.h"
#include "mixer/celldialog/IBrevlinCellComposerHost.h"
#include "tests/toolkit/dialogs/StockDialogTestSupport.h"
#include "toolkit/gadgets/controls/KxGadget_Toggle.h"
#include "toolkit/gadgets/display/KxGadget_List.h"

namespace brevlin_gemvane_dialog_test
{
using namespace stockdialogs;

namespace
{
// Each setter appends one line of text to calls, so a single vector comparison checks the values
// sent, their order and that nothing was sent twice. OnCellDialogClosed is counted apart in
// closed, which keeps it out of those comparisons.
struct RecordingCellHost : IBrevlinCellComposerHost
{
    void SetCellHarmonizeWithOthers(bool on) override { calls.push_back(std::string("withOthers ") + (on ? "1" : "0")); }
    void SetCellOthersHarmonizeWithMe(bool on) override { calls.push_back(std::string("withMe ") + (on ? "1" : "0")); }
    void SetCellPitchOffset(int32_t s) override { calls.push_back("pitch " + std::to_string(s)); }
    void SetCellRoot(int32_t r) override { calls.push_back("root " + std::to_string(r)); }
    // The brackets make an empty rule visible: kind 5, index 0 and no text give "rule 5 0 []". The
    // text is appended to a std::string, so it must not be null.
    void SetSelectedCellRule(int32_t kind, const char* text, int32_t index) override
    {
        calls.push_back("rule " + std::to_string(kind) + " " + std::to_string(index) + " [" + text + "]");
    }
    // The pointer leads into root and stays valid only until root is assigned again, so a test
    // that wants another mix root sets it before Open.
    const char* GetMixRootName() const override { return root.c_str(); }
    void OnCellDialogClosed() override { ++closed; }

    std::string root = "C";
    std::vector<std::string> calls;
    int closed = 0;
};

struct RecordingContentDialog : IBrevlinCellContentDialog
{
    void UpdateCellTitle() override { ++titles; }
    int titles = 0;
};

class BrevlinGemvaneDialogTest : public StockDialogTest
{
protected:
    // The opening values differ from one another where they could be mixed up: the two harmonise
    // flags are opposite, and pitch offset 3 and root 2 are distinct. A dialog that swaps two of
    // them fails the opening and Cancel tests.
    BrevlinGemvaneDialogTest()
    {
        request.contentDialog = &content;
        request.rule.harmonizeWithOthers = false;
        request.rule.othersHarmonizeWithMe = true;
        request.rule.scaleRule.Assign("1 0 1 0 1 0 1 0 1 0 1 0");
        request.rule.scaleRuleOn = 1;
        request.rule.harmonyRule.Assign("");
        request.rule.harmonyRuleOn = 0;
        request.rule.pitchOffset = 3;
        request.rule.root = 2;
    }
    BrevlinGemvaneDialog* Open()
    {
        BrevlinGemvaneDialog* d = BrevlinGemvaneDialog::Show(root, &host, request);
        surface->ProcessEvents();
        return d;
    }
    // Takes a row, not a value. The selection has to be set before the notification is passed on,
    // because the notification itself carries no row. The tests expect exactly one host call per
    // Choose, so setting the index alone must not report anything.
    static void Choose(BrevlinGemvaneDialog* d, KxGadget_List* list, int32_t row)
    {
        list->SetSelectedIndex(row);
        d->OnListNotify(list, 0, KX_NOTIFY_LIST_CHOSEN);
    }
    static std::vector<std::string> Items(KxGadget_List* list)
    {
        std::vector<std::string> out;
        for (int32_t i = 0; i < list->GetCount(); ++i) out.push_back(list->GetItemText(i));
        return out;
    }
    // Closing does not destroy the dialog at once; that is expected to have happened after a short
    // wait and one more round of events. Afterwards d serves only as an address to look up and
    // must not be dereferenced.
    void Gone(BrevlinGemvaneDialog* d)
    {
        juce::Thread::sleep(30);
        surface->ProcessEvents();
        EXPECT_FALSE(Alive(d));
    }

    RecordingCellHost host;
    RecordingContentDialog content;
    BrevlinGemvaneDialogRequest request;
};

// Item 0 repeats the mix root as it is spelled, the other items come from the sharp note names and
// wrap after B. With "Bb", item 1 is "B", item 2 is "C", and item 12 is the same note again but
// spelled "A#". Lower case is recognised, as "g#" shows. An unknown root such as "H" keeps its
// name in item 0 and counts on from C, so item 1 is "C#".
TEST(BrevlinGemvaneRootItems, NamedFromTheSharpTableAboveTheMixRoot)
{
    struct Case
    {
        const char* root;
        const char* items[13];
    } cases[] = {
        {"D",
         {"D (no offset)", "D# (+1 semitones)", "E (+2 semitones)", "F (+3 semitones)", "F# (+4 semitones)",
          "G (+5 semitones)", "G# (+6 semitones)", "A (+7 semitones)", "A# (+8 semitones)", "B (+9 semitones)",
          "C (+10 semitones)", "C# (+11 semitones)", "D (+12 semitones)"}},
        {"Bb",
         {"Bb (no offset)", "B (+1 semitones)", "C (+2 semitones)", "C# (+3 semitones)", "D (+4 semitones)",
          "D# (+5 semitones)", "E (+6 semitones)", "F (+7 semitones)", "F# (+8 semitones)", "G (+9 semitones)",
          "G# (+10 semitones)", "A (+11 semitones)", "A# (+12 semitones)"}},
        {"g#",
         {"g# (no offset)", "A (+1 semitones)", "A# (+2 semitones)", "B (+3 semitones)", "C (+4 semitones)",
          "C# (+5 semitones)", "D (+6 semitones)", "D# (+7 semitones)", "E (+8 semitones)", "F (+9 semitones)",
          "F# (+10 semitones)", "G (+11 semitones)", "G# (+12 semitones)"}},
        {"H",
         {"H (no offset)", "C# (+1 semitones)", "D (+2 semitones)", "D# (+3 semitones)", "E (+4 semitones)",
          "F (+5 semitones)", "F# (+6 semitones)", "G (+7 semitones)", "G# (+8 semitones)", "A (+9 semitones)",
          "A# (+10 semitones)", "B (+11 semitones)", "C (+12 semitones)"}},
    };
    for (const Case& c : cases)
    {
        KxString items[13];
        BrevlinGemvaneDialog::RootItems(c.root, items);
        for (int i = 0; i < 13; ++i) EXPECT_STREQ(c.items[i], items[i].GetText()) << c.root << " item " << i;
    }
}

TEST_F(BrevlinGemvaneDialogTest, OpensOnTheCellsValues)
{
    BrevlinGemvaneDialog* d = Open();
    ASSERT_NE(nullptr, d) << "layout missing?";
    // The list holds 48 offsets, so the row is the offset plus 24: the opening offset 3 is row 27.
    // The range is not symmetric, as 24 itself is missing.
    std::vector<std::string> offsets;
    for (int i = -24; i <= 23; ++i) offsets.push_back(std::to_string(i));
    EXPECT_EQ(offsets, Items(d->GetPitchOffsetList()));
    EXPECT_STREQ("3", d->GetPitchOffsetList()->GetSelectedText());
    EXPECT_EQ(13, d->GetRootList()->GetCount());
    EXPECT_STREQ("C (no offset)", d->GetRootList()->GetItemText(0));
    // The root is stored as semitones above the mix root, which is also its row: 2 above "C" is
    // "D".
    EXPECT_STREQ("D (+2 semitones)", d->GetRootList()->GetSelectedText());
    EXPECT_FALSE(d->GetHarmonizeWithOthersBox()->IsChecked());
    EXPECT_TRUE(d->GetOthersHarmonizeWithMeBox()->IsChecked());
    // The rule names are looked up by kind, 7 for scale and 5 for harmony, and by the values 1 and
    // 0 that the fixture puts in scaleRuleOn and harmonyRuleOn.
    EXPECT_STREQ(GemvaneRulePresetName(7, 1), d->GetScaleValueText()->GetText());
    EXPECT_STREQ(GemvaneRulePresetName(5, 0), d->GetHarmonyValueText()->GetText());
    EXPECT_FALSE(d->FindButton("patternbutton")->IsVisible());
    EXPECT_FALSE(d->FindText("patterntext")->IsVisible());
    EXPECT_EQ((SoftKeys{"", KX_KEY_SOFTKEY_OK, "", KX_KEY_SOFTKEY_OK}), sound.keys);
    ASSERT_EQ(1u, sound.stack.size());
    EXPECT_TRUE(host.calls.empty()) << "opening changes nothing";
}

// -25 and 24 lie directly beyond the two ends of the list. Such a cell shows no selected row, and
// accepting the dialog sends nothing, so the mixer is not handed some listed offset in place of
// the cell's own.
TEST_F(BrevlinGemvaneDialogTest, AnOffsetOutsideTheListSelectsNothing)
{
    for (int32_t offset : {-25, 24, 100})
    {
        request.rule.pitchOffset = offset;
        BrevlinGemvaneDialog* d = Open();
        ASSERT_NE(nullptr, d);
        EXPECT_EQ(-1, d->GetPitchOffsetList()->GetSelectedIndex()) << offset;
        d->Accept();
        surface->ProcessEvents();
    }
    EXPECT_TRUE(host.calls.empty());
}

// Nothing waits for OK: the calls are compared while the dialog is still open. The second
// comparison includes the first call, so it would also catch a choice being sent again by a later
// one.
TEST_F(BrevlinGemvaneDialogTest, EveryChoiceGoesToTheMixerAtOnce)
{
    BrevlinGemvaneDialog* d = Open();
    ASSERT_NE(nullptr, d);
    Choose(d, d->GetPitchOffsetList(), 12);  // "-12"
    EXPECT_EQ((std::vector<std::string>{"pitch -12"}), host.calls);
    Choose(d, d->GetRootList(), 7);
    // A click flips the box, so the opening false arrives as 1 and, for the other box, the opening
    // true arrives as 0.
    Click(d->GetHarmonizeWithOthersBox());
    Click(d->GetOthersHarmonizeWithMeBox());
    EXPECT_EQ((std::vector<std::string>{"pitch -12", "root 7", "withOthers 1", "withMe 0"}), host.calls);
}

TEST_F(BrevlinGemvaneDialogTest, RuleReportsApplyKindsSevenAndFiveOnly)
{
    BrevlinGemvaneDialog* d = Open();
    ASSERT_NE(nullptr, d);
    const std::string major = GemvaneRulePresetValues(7, 3);
    d->OnRuleEditorParameterChanged(7, KxString(major.c_str()), 3);
    EXPECT_STREQ("Major", d->GetScaleValueText()->GetText());
    // Kind 6 belongs to neither value text, so this report must be dropped: it is absent from the
    // calls compared at the end.
    d->OnRuleEditorParameterChanged(6, KxString("1 1"), 2);
    d->OnRuleEditorParameterChanged(5, KxString(GemvaneRulePresetValues(5, 2)), 2);
    EXPECT_STREQ(GemvaneRulePresetName(5, 2), d->GetHarmonyValueText()->GetText());
    EXPECT_EQ((std::vector<std::string>{"rule 7 3 [" + major + "]",
                                        std::string("rule 5 2 [") + GemvaneRulePresetValues(5, 2) + "]"}),
              host.calls);
}

TEST_F(BrevlinGemvaneDialogTest, ScaleButtonOpensTheRuleEditorWhoseChoicesArriveHere)
{
    BrevlinGemvaneDialog* d = Open();
    ASSERT_NE(nullptr, d);
    Click(d->GetScaleButton());
    ASSERT_EQ(2u, sound.stack.size()) << "the rule editor lies above";
    // The cast is unchecked and relies on the editor being the topmost dialog, which is why the
    // stack size is asserted first.
    auto* editor = static_cast<GemvaneRuleEditorDialog*>(sound.stack.back());
    EXPECT_EQ(1, editor->GetCurrentIndex());
    EXPECT_STREQ("1 0 1 0 1 0 1 0 1 0 1 0", editor->GetCurrentText());
    // Row 3 is preset 3, "Major". The editor's notification travels from the editor to this dialog
    // and on to the host, so both the value text and the recorded call prove the connection.
    editor->GetRulesList()->SetSelectedIndex(3);
    editor->OnListNotify(editor->GetRulesList(), 0, KX_NOTIFY_LIST_CHOSEN);
    EXPECT_STREQ("Major", d->GetScaleValueText()->GetText());
    ASSERT_EQ(1u, host.calls.size());
    EXPECT_EQ(std::string("rule 7 3 [") + GemvaneRulePresetValues(7, 3) + "]", host.calls[0]);
    editor->Accept();
    surface->ProcessEvents();
    // Cancel here then restores the cell's opening values.
    d->Cancel();
    // Entry 0 is the editor's choice. Cancel then adds six calls in its fixed order, entries 1 to
    // 6, and the scale rule is the fifth of them.
    EXPECT_EQ("rule 7 1 [1 0 1 0 1 0 1 0 1 0 1 0]", host.calls[5]);
}

// All six opening values are sent again, including the scale rule and the "withMe" flag, which
// this test leaves alone. Cancel therefore does not depend on tracking what was changed.
TEST_F(BrevlinGemvaneDialogTest, CancelReappliesTheOpeningValuesInOrder)
{
    BrevlinGemvaneDialog* d = Open();
    ASSERT_NE(nullptr, d);
    Choose(d, d->GetPitchOffsetList(), 0);
    Choose(d, d->GetRootList(), 9);
    Click(d->GetHarmonizeWithOthersBox());
    d->OnRuleEditorParameterChanged(5, KxString("1 1 1"), 1);
    // Dropping the calls made by the choices leaves only what Cancel sends.
    host.calls.clear();
    Click(d->GetCancel());
    EXPECT_EQ((std::vector<std::string>{"withOthers 0", "withMe 1", "pitch 3", "root 2",
                                        "rule 7 1 [1 0 1 0 1 0 1 0 1 0 1 0]", "rule 5 0 []"}),
              host.calls);
    EXPECT_EQ(1, content.titles);
    EXPECT_TRUE(sound.stack.empty());
    Gone(d);
    EXPECT_EQ(1, host.closed);
}

// Only the Cancel button restores the opening values. Escape and even the Cancel soft key close
// like OK and keep the changes; key 0 stands for clicking the OK button. The explicit int32_t
// gives the list's elements one type, which the loop needs to deduce it.
TEST_F(BrevlinGemvaneDialogTest, EscapeOkAndSoftKeysKeepEveryChange)
{
    for (int32_t key : {int32_t{KX_KEY_ESCAPE}, int32_t{KX_KEY_SOFTKEY_OK}, int32_t{KX_KEY_SOFTKEY_CANCEL}, 0})
    {
        // The fakes outlive each dialog, so the log and the title count are reset per round. The
        // closed count is left running and reaches 4 after the loop.
        host.calls.clear();
        content.titles = 0;
        BrevlinGemvaneDialog* d = Open();
        ASSERT_NE(nullptr, d);
        // Row 30 is offset 30 - 24 = 6.
        Choose(d, d->GetPitchOffsetList(), 30);
        if (key)
        {
            KxKeyEvent e;
            e.code = key;
            EXPECT_TRUE(d->OnKey(&e));
        }
        else
        {
            Click(d->GetOk());
        }
        EXPECT_TRUE(d->IsClosing());
        EXPECT_EQ((std::vector<std::string>{"pitch 6"}), host.calls) << std::hex << key;
        EXPECT_EQ(1, content.titles);
        Gone(d);
    }
    EXPECT_EQ(4, host.closed);
}

// The rule editor reports to the dialog that opened it. Once that dialog is destroyed, a choice in
// a remaining editor must reach neither it nor the host.
TEST_F(BrevlinGemvaneDialogTest, ClosingUnderAnOpenRuleEditorStopsItsReports)
{
    BrevlinGemvaneDialog* d = Open();
    ASSERT_NE(nullptr, d);
    GemvaneRuleEditorDialog* editor = d->EditRule(5);
    ASSERT_NE(nullptr, editor);
    d->Accept();
    Gone(d);
    // Both outcomes are accepted: the editor may have gone with its dialog, or still be there but
    // cut off from it.
    if (Alive(editor))
    {
        editor->GetRulesList()->SetSelectedIndex(2);
        editor->OnListNotify(editor->GetRulesList(), 0, KX_NOTIFY_LIST_CHOSEN);
    }
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(BrevlinGemvaneDialogTest, SnapshotShowsListsBoxesAndRuleNames)
{
    // Set before Open, since the root items are named from the mix root as the dialog opens. Root
    // 2 above "Bb" is then the "C (+2 semitones)" row.
    host.root = "Bb";
    BrevlinGemvaneDialog* d = Open();
    ASSERT_NE(nullptr, d);
    const juce::Image image = Snapshot("brevlin_gemvane_dialog.png");
    // The selected rows ("C (+2 semitones)", "3") are black, the others white.
    EXPECT_EQ(juce::Colours::black, image.getPixelAt(250, 238));
    EXPECT_EQ(juce::Colours::black, image.getPixelAt(600, 598));
    // A point 40 pixels below the selected root row, where the row must be unselected.
    EXPECT_EQ(juce::Colours::white, image.getPixelAt(250, 278));
    EXPECT_GT(CountNear(image, {16, 139, 296, 480}, juce::Colours::white, 10), 5000);
    EXPECT_GT(CountNear(image, {328, 139, 296, 480}, juce::Colours::white, 10), 5000);
    // The checked box (other cells harmonise with me) shows the orange tick, the other none.
    EXPECT_GT(CountNear(image, {44, 670, 44, 44}, juce::Colour(0xffe07020), 40), 30);
    EXPECT_EQ(0, CountNear(image, {330, 670, 44, 44}, juce::Colour(0xffe07020), 40));
    // The white ruler icons of the two rule buttons.
    EXPECT_GT(CountNear(image, {56, 726, 153, 116}, juce::Colours::white, 8), 200);
    EXPECT_GT(CountNear(image, {432, 726, 153, 116}, juce::Colours::white, 8), 200);
}
}  // namespace
}  // namespace brevlin_gemvane_dialog_test
