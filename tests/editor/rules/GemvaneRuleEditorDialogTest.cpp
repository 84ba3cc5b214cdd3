// The rule editor dialog on a real JUCE host with the built-in layouts:
// its title and list by rule kind, what each choice, stroke and button
// reports, its soft keys, and how it looks.
#include "editor/rules/GemvaneRuleEditorDialog.h"

#include <string>
#include <vector>

#include "base/KxDialogHooks.h"
#include "editor/gadgets/KxGadget_GemvaneRuleEditor.h"
#include "editor/rules/GemvaneRulePresets.h"
#include "editor/rules/IGemvaneRuleEditorParameterChanged_Observer.h"
#include "tests/toolkit/dialogs/StockDialogTestSupport.h"
#include "toolkit/gadgets/display/KxGadget_List.h"

namespace gemvane_rule_editor_dialog_test
{
using namespace stockdialogs;

namespace
{
// One report as plain values. The equality and the stream operator below let the test macros
// compare whole logs and print the differences.
struct Reported
{
    int32_t kind, index;
    std::string text;
    bool operator==(const Reported& o) const { return kind == o.kind && index == o.index && text == o.text; }
};

std::ostream& operator<<(std::ostream& os, const Reported& r)
{
    return os << "{" << r.kind << ", " << r.index << ", \"" << r.text << "\"}";
}

struct ReportLog : IGemvaneRuleEditorParameterChanged_Observer
{
    void OnRuleEditorParameterChanged(int32_t kind, const KxString& text, int32_t index) override
    {
        // The text is copied into a std::string, so the log does not depend on the caller's
        // KxString after the call.
        reports.push_back({kind, index, text.GetText()});
    }
    std::vector<Reported> reports;
};

class RuleEditorDialogTest : public StockDialogTest
{
protected:
    // Shows the dialog and handles the pending events, so that callers see it in its settled
    // state. The result can be null, which is why the tests assert it before use.
    GemvaneRuleEditorDialog* Open(int32_t kind, int32_t index, const char* text = "")
    {
        RuleEditRequest request;
        request.kind = kind;
        request.index = index;
        request.text.Assign(text);
        request.observer = &log;
        GemvaneRuleEditorDialog* d = GemvaneRuleEditorDialog::Show(root, request);
        surface->ProcessEvents();
        return d;
    }
    // The user choosing a row of the list.
    void Choose(GemvaneRuleEditorDialog* d, int32_t row)
    {
        // The row is selected first, so that the dialog finds the new selection when the
        // notification is delivered by hand.
        d->GetRulesList()->SetSelectedIndex(row);
        d->OnListNotify(d->GetRulesList(), 0, KX_NOTIFY_LIST_CHOSEN);
    }
    std::vector<std::string> Items(GemvaneRuleEditorDialog* d)
    {
        std::vector<std::string> out;
        for (int32_t i = 0; i < d->GetRulesList()->GetCount(); ++i) out.push_back(d->GetRulesList()->GetItemText(i));
        return out;
    }
    // A press in the gadget's column at a fraction of its height.
    void Stroke(GemvaneRuleEditorDialog* d, int32_t column, double fraction)
    {
        // Aims at the middle of the column, so rounding to whole pixels cannot land in a
        // neighbour. The fraction runs from the top: 0.0 sets the full weight 1 and 0.25 sets .75.
        KxGadget_GemvaneRuleEditor* g = d->GetRuleGadget();
        const KxPoint at = g->GetAbsolutePosition();
        const double cw = g->ColumnWidth();
        ClickAt(at.x + static_cast<int>(cw * column + cw / 2), at.y + static_cast<int>(g->GetHeight() * fraction));
    }
    ReportLog log;
};

TEST_F(RuleEditorDialogTest, NextNoteDialogIsTitledByKindAndOffersItsThreeRows)
{
    GemvaneRuleEditorDialog* d = Open(6, 0);
    ASSERT_NE(nullptr, d) << "layout missing?";
    EXPECT_STREQ("Frequency Jump Rules", d->GetTitleText()->GetText());
    EXPECT_EQ((std::vector<std::string>{"Use Cell Rules", "Custom", "Default"}), Items(d));
    EXPECT_EQ(0, d->GetRulesList()->GetSelectedIndex());
    EXPECT_FALSE(d->GetRuleGadget()->IsVisible()) << "index 0 hides the gadget";
    EXPECT_EQ(6, d->GetRuleGadget()->GetRuleKind());
    EXPECT_STREQ("0", d->GetRuleGadget()->GetColumnLabel(0));
    // Two of the four soft keys carry the OK code and the others are blank. The dialog must also
    // be the only entry on the stack, as it takes the keys while open.
    EXPECT_EQ((SoftKeys{"", KX_KEY_SOFTKEY_OK, "", KX_KEY_SOFTKEY_OK}), sound.keys);
    ASSERT_EQ(1u, sound.stack.size());
    EXPECT_EQ(d, sound.stack.back());
    EXPECT_TRUE(log.reports.empty()) << "opening reports nothing";
}

TEST_F(RuleEditorDialogTest, TitlesByKind)
{
    // Kinds 2 and 7 share a title and a row count. Each dialog opens on row 2, a preset, so the
    // gadget has to be visible.
    struct Case
    {
        int32_t kind;
        const char* title;
        size_t rows;
    } cases[] = {{5, "Harmony Rules", 3}, {7, "Scale Rules", 14}, {8, "Rhythm Rules", 11}, {2, "Scale Rules", 14}};
    for (const Case& c : cases)
    {
        GemvaneRuleEditorDialog* d = Open(c.kind, 2);
        ASSERT_NE(nullptr, d);
        EXPECT_STREQ(c.title, d->GetTitleText()->GetText()) << c.kind;
        EXPECT_EQ(c.rows, Items(d).size()) << c.kind;
        EXPECT_TRUE(d->GetRuleGadget()->IsVisible());
        // Closes this dialog and lets the events run before the next kind opens.
        d->Accept();
        surface->ProcessEvents();
    }
}

TEST_F(RuleEditorDialogTest, ChoosingDefaultShowsAndReportsIt)
{
    GemvaneRuleEditorDialog* d = Open(7, 0);
    ASSERT_NE(nullptr, d);
    Choose(d, 2);
    EXPECT_TRUE(d->GetRuleGadget()->IsVisible());
    EXPECT_STREQ(GemvaneRulePresetValues(7, 2), d->GetRuleGadget()->GetText());
    EXPECT_EQ((std::vector<Reported>{{7, 2, GemvaneRulePresetValues(7, 2)}}), log.reports);
    Choose(d, 0);
    EXPECT_FALSE(d->GetRuleGadget()->IsVisible());
    // Row 0 hides the gadget but does not clear its text, so the report carries index 0 together
    // with the values of the row chosen before.
    EXPECT_EQ((Reported{7, 0, GemvaneRulePresetValues(7, 2)}), log.reports.back());
}

TEST_F(RuleEditorDialogTest, CustomAfterMajorWaitsForTheFirstStroke)
{
    GemvaneRuleEditorDialog* d = Open(7, 0);
    ASSERT_NE(nullptr, d);
    Choose(d, 3);
    ASSERT_EQ(1u, log.reports.size());
    EXPECT_EQ((Reported{7, 3, GemvaneRulePresetValues(7, 3)}), log.reports[0]);
    Choose(d, 1);
    EXPECT_EQ(1u, log.reports.size()) << "Custom with a text reports nothing yet";
    // This is the full weight, the one written as "1" at the start of the text below. Choosing
    // Custom leaves the preset's bars as a starting point for editing.
    EXPECT_EQ(0x1000000, d->GetRuleGadget()->GetWeight(0)) << "the Major bars stay";
    Stroke(d, 1, 0.25);
    ASSERT_EQ(2u, log.reports.size());
    // The stroke a quarter of the way down column 1 gives 1 - 0.25 = .75. The other eleven values
    // are still those of the preset, and the index reported is now 1 for Custom.
    EXPECT_EQ((Reported{7, 1, "1 .75 .4961 0 1 .4961 0 1 0 .4961 0 .4961"}), log.reports[1]);
    EXPECT_EQ(1, d->GetRulesList()->GetSelectedIndex());
}

TEST_F(RuleEditorDialogTest, StrokeTurnsAPresetCustom)
{
    GemvaneRuleEditorDialog* d = Open(8, 4);
    ASSERT_NE(nullptr, d);
    // Column 8 is the ninth and last value of this kind. A press at the very top sets it to 1, and
    // the edit moves the selection from preset 4 to Custom.
    Stroke(d, 8, 0.0);
    ASSERT_EQ(1u, log.reports.size());
    EXPECT_EQ((Reported{8, 1, "1 1 1 0 1 0 0 0 1"}), log.reports[0]);
    EXPECT_EQ(1, d->GetCurrentIndex());
}

TEST_F(RuleEditorDialogTest, CustomWithoutTextReportsTheKindsDefault)
{
    GemvaneRuleEditorDialog* d = Open(5, 0);
    ASSERT_NE(nullptr, d);
    Choose(d, 1);
    // With no text to keep, Custom borrows the values of row 2, the Default of this kind, and
    // reports them at once. This differs from Custom after a preset, which stays silent until a
    // stroke.
    EXPECT_EQ((std::vector<Reported>{{5, 1, GemvaneRulePresetValues(5, 2)}}), log.reports);
    EXPECT_TRUE(d->GetRuleGadget()->IsVisible());
    EXPECT_STREQ(GemvaneRulePresetValues(5, 2), d->GetRuleGadget()->GetText());
}

TEST_F(RuleEditorDialogTest, OpenedOnCustomShowsTheRequestText)
{
    GemvaneRuleEditorDialog* d = Open(7, 1, "1 0 1 0 1 0 1 0 1 0 1 0");
    ASSERT_NE(nullptr, d);
    // For Custom the values come from the request's text, as row 1 has no preset of its own to
    // show.
    EXPECT_STREQ("1 0 1 0 1 0 1 0 1 0 1 0", d->GetRuleGadget()->GetText());
    EXPECT_EQ(1, d->GetRulesList()->GetSelectedIndex());
}

TEST_F(RuleEditorDialogTest, CancelReportsTheRequestOnceMoreAndCloses)
{
    GemvaneRuleEditorDialog* d = Open(7, 1, ".5 0 .5 0 .5 0 .5 0 .5 0 .5 0");
    ASSERT_NE(nullptr, d);
    Choose(d, 4);
    Choose(d, 5);
    Stroke(d, 0, 0.5);
    // Two choices and one stroke have each been reported already. The observer has therefore
    // followed the edits live, and cancelling has to send the original rule again to take them
    // back.
    ASSERT_EQ(3u, log.reports.size());
    Click(d->GetCancelButton());
    ASSERT_EQ(4u, log.reports.size());
    EXPECT_EQ((Reported{7, 1, ".5 0 .5 0 .5 0 .5 0 .5 0 .5 0"}), log.reports.back());
    EXPECT_TRUE(sound.stack.empty()) << "off the dialog stack at once";
    // The dialog leaves the stack immediately, but the object itself goes later. The pause and the
    // event run give that deferred removal time to happen.
    juce::Thread::sleep(30);
    surface->ProcessEvents();
    EXPECT_FALSE(Alive(d));
}

TEST_F(RuleEditorDialogTest, EscapeAndSoftKeysKeepTheLastRule)
{
    // All three keys close the dialog the same way, and none of them restores the request as the
    // Cancel button does, not even the cancel soft key.
    for (int32_t key : {KX_KEY_ESCAPE, KX_KEY_SOFTKEY_OK, KX_KEY_SOFTKEY_CANCEL})
    {
        // The log is shared by the three rounds, so it is emptied to make the count of 1 below
        // refer to this round alone.
        log.reports.clear();
        GemvaneRuleEditorDialog* d = Open(7, 0);
        ASSERT_NE(nullptr, d);
        Choose(d, 3);
        // The event is static because the lambda returns its address, and a local one would be
        // gone before OnKey reads it.
        EXPECT_TRUE(d->OnKey([&] {
            static KxKeyEvent e;
            e.code = key;
            return &e;
        }()));
        EXPECT_TRUE(d->IsClosing());
        EXPECT_EQ(1u, log.reports.size()) << std::hex << key << ": closing reports nothing more";
        juce::Thread::sleep(30);
        surface->ProcessEvents();
        EXPECT_FALSE(Alive(d));
    }
}

TEST_F(RuleEditorDialogTest, SnapshotShowsListBarsAndTitle)
{
    GemvaneRuleEditorDialog* d = Open(7, 3);
    ASSERT_NE(nullptr, d);
    // The picture is taken with the dialog opened on preset 3, so the bars checked below come from
    // that preset's values.
    const juce::Image image = Snapshot("rule_editor_dialog.png");
    KxGadget_GemvaneRuleEditor* g = d->GetRuleGadget();
    const KxPoint at = g->GetAbsolutePosition();
    const int cw = static_cast<int>(g->ColumnWidth());
    // Column 0 ("Ove", 100 %) is a bar near its bottom; column 1 (0 %) the background.
    EXPECT_EQ(juce::Colour(0xffacb6b9), image.getPixelAt(at.x + cw / 2, at.y + g->GetHeight() - 4));
    // Sampled 4 pixels above the bottom edge, where a bar of even a small weight would show, so
    // the background colour here means a weight of zero.
    EXPECT_EQ(juce::Colour(0xffeeeeee), image.getPixelAt(at.x + cw + cw / 2 + 6, at.y + g->GetHeight() - 4));
    // The list's rows (black text on white) sit in the purple panel.
    EXPECT_GT(CountNear(image, {16, 139, 296, 480}, juce::Colours::white, 10), 1000);
}
}  // namespace
}  // namespace gemvane_rule_editor_dialog_test
