// The mix tempo and root dialog on a whole mixer playing nothing (the
// default mix): its lists for tempos inside and outside the listed range
// and for roots in and out of the list, live changes reaching the mix and
// its composer cells, Cancel putting everything back (rules changed in the
// rule editor included), OK keeping, and a quit with the rule editor open.
#include <gtest/gtest.h>

#include <string>

#include "composer/document/Gemvane_File.h"
#include "editor/rules/GemvaneRuleEditorDialog.h"
#include "editor/rules/GemvaneRulePresets.h"
#include "mixer/grid/mm_cellinfo.h"
#include "mixer/skin/BrevlinSkin.h"
#include "mixer_dialogs/mixsettings/BrevlinTempoRootDialog.h"
#include "sound/nodes/FxPGemvane.h"
#include "tests/mixer_dialogs/MixDialogsTestSupport.h"
#include "toolkit/gadgets/controls/KxGadget_Toggle.h"
#include "toolkit/gadgets/display/KxGadget_List.h"

namespace tempo_root_dialog_test
{
using namespace mixdialogs;
using D = BrevlinTempoRootDialog;

// Opens the dialog through the mixer's own command, works its controls as a user would, and reads
// the outcome back from the mix and from a composer cell's document rather than from the dialog
// alone.
class TempoRootDialogTest : public MixDialogsTest
{
protected:
    D* Open()
    {
        // The events are pumped before the dialog is looked up, so callers get it ready to use, or
        // null if none opened, which they assert against.
        app->OpenMixSettings();  // cell (4, 0)'s command
        Pump();
        return D::GetOpen(app);
    }
    static void Choose(KxDialog* d, KxGadget_List* list, const char* text)
    {
        // Setting the index only moves the selection; the notification that follows is what tells
        // the dialog a row was chosen.
        list->SetSelectedIndex(list->FindItem(text, -1, false));
        d->OnListNotify(list, 0, KX_NOTIFY_LIST_CHOSEN);
    }
    // The first composer cell's piece parameter (19 root, 10 tempo), or "".
    std::string ComposerParam(int32_t id)
    {
        const BrevlinMixerState& s = app->GetMixerState();
        // Goes track by track and stops at the first cell that has a composer node. If that cell
        // lacks the piece or the parameter the answer is "", and later cells are not tried.
        for (int32_t t = 0; t < s.trackCount; ++t)
            for (int32_t c = 0; c < s.skin->GetCellsPerTrack(); ++c)
                if (FxPGemvane* node = app->GetTrackCell(t, c)->vars.composer)
                {
                    Gemvane_File_Object* pieces = node->GetDocument()->GetObjectOfType(kZnObjectPiece);
                    Gemvane_File_ObjectInstance* piece = pieces ? pieces->GetInstance(1) : nullptr;
                    Gemvane_File_ParameterInstance* value = piece ? piece->GetParameterInstanceById(id) : nullptr;
                    return value ? value->GetValueText() : "";
                }
        return "";
    }
    // Joins a rule's text and number so that one comparison covers both: the text "1,1,1" with
    // value 1 reads "1,1,1#1".
    std::string MixRule(int32_t kind)
    {
        KxString text;
        int32_t value = 0;
        app->GetMixRule(kind, &text, &value);
        return std::string(text.GetText()) + "#" + std::to_string(value);
    }
};

TEST_F(TempoRootDialogTest, TheListsShowTheMixsTempoAndRoot)
{
    // The list runs from 35 to 249, which is 249 - 35 + 1 = 215 rows. 300 and 34 fall outside and
    // add one row, making 216. A null means that nothing may be selected: "Cb" is not a listed
    // root, and "d" shows that the match is case-sensitive.
    const struct
    {
        int32_t tempo;
        const char* root;
        int32_t tempoRows;
        const char* tempoSelected;
        const char* rootSelected;
    } cases[] = {{120, "D", 215, "120", "D"},  {35, "Bb", 215, "35", "Bb"}, {249, "G#", 215, "249", "G#"},
                 {300, "Cb", 216, nullptr, nullptr}, {34, "d", 216, nullptr, nullptr}};
    for (const auto& c : cases)
    {
        // Set before the dialog opens, since the checks below are on the lists as they first
        // stand.
        app->SetMixTempoAndRoot(c.tempo, c.root);
        D* d = Open();
        ASSERT_NE(nullptr, d) << "layout missing?";
        KxGadget_List* tempos = d->GetTempoList();
        EXPECT_EQ(c.tempoRows, tempos->GetCount()) << c.tempo;
        EXPECT_STREQ("35", tempos->GetItemText(0));
        // A tempo outside the list is appended after "249".
        EXPECT_EQ(c.tempoRows == 215 ? "249" : std::to_string(c.tempo), tempos->GetItemText(tempos->GetCount() - 1));
        // An appended tempo is present as a row but is not selected, so the index stays -1.
        if (c.tempoSelected)
            EXPECT_STREQ(c.tempoSelected, tempos->GetSelectedText());
        else
            EXPECT_EQ(-1, tempos->GetSelectedIndex()) << c.tempo;
        KxGadget_List* roots = d->GetRootList();
        // Fatal on a mismatch, because the loop below indexes both the names and the rows up to
        // this count.
        ASSERT_EQ(D::kRootCount, roots->GetCount());
        for (int32_t i = 0; i < D::kRootCount; ++i) EXPECT_STREQ(D::kRootNames[i], roots->GetItemText(i));
        if (c.rootSelected)
            EXPECT_STREQ(c.rootSelected, roots->GetSelectedText()) << c.root;
        else
            EXPECT_EQ(-1, roots->GetSelectedIndex()) << c.root;
        // Closes this case's dialog, and the pump lets the close finish, so the next Open does not
        // find the old one.
        d->Accept();
        Pump();
    }
}

TEST_F(TempoRootDialogTest, ChoicesReachTheMixAndItsComposerCellsAtOnce)
{
    app->SetMixTempoAndRoot(120, "D");
    // ComposerParam gives "" when there is no composer cell, so this also guards the later checks
    // against having nothing to look at.
    ASSERT_EQ("D", ComposerParam(19)) << "the default mix has a composer cell";
    D* d = Open();
    ASSERT_NE(nullptr, d);
    Choose(d, d->GetRootList(), "Bb");
    EXPECT_STREQ("Bb", app->GetMixRootName());
    EXPECT_EQ("Bb", ComposerParam(19));
    // Tempo and root are set on the mix together, so a change of one has to carry the current
    // value of the other. The check on the root below covers that.
    Choose(d, d->GetTempoList(), "90");
    EXPECT_EQ(90, app->GetMixerState().tempo.GetBpm());
    EXPECT_EQ("90", ComposerParam(10));
    EXPECT_STREQ("Bb", app->GetMixRootName()) << "the tempo keeps the chosen root";
    // The box is compared with the mix instead of a fixed value, as this test does not set the
    // starting state.
    d->GetGlobalBox()->Toggle();
    EXPECT_EQ(d->GetGlobalBox()->IsChecked(), app->GetGlobalHarmony());
    d->GetStrictBox()->Toggle();
    EXPECT_EQ(d->GetStrictBox()->IsChecked(), app->GetStrict());
    // OK keeps them.
    EXPECT_TRUE(Key(d, KX_KEY_SOFTKEY_OK));
    Pump();
    EXPECT_FALSE(Alive(d));
    EXPECT_EQ(90, app->GetMixerState().tempo.GetBpm());
    EXPECT_STREQ("Bb", app->GetMixRootName());
}

TEST_F(TempoRootDialogTest, CancelPutsBackEverySettingTheMixOpenedWith)
{
    // The three ways are Escape, the Cancel soft key and the Cancel button.
    for (int32_t way = 0; way < 3; ++way)
    {
        // Each round sets the full starting state again, with values that differ from every choice
        // made below, so a setting that was not put back would show.
        app->SetMixTempoAndRoot(120, "E");
        app->SetGlobalHarmony(true);
        app->SetStrict(false);
        app->SetMixRule(VosAppBrevlin::kScaleRule, "1,0,1,0,1,1,0,1,0,1,0,1", 1);
        app->SetMixRule(VosAppBrevlin::kHarmonyRule, "", 0);
        // Read back from the mix rather than written out, so the later comparison is with the form
        // in which the mix itself reports a rule.
        const std::string scale = MixRule(VosAppBrevlin::kScaleRule), harmony = MixRule(VosAppBrevlin::kHarmonyRule);
        D* d = Open();
        ASSERT_NE(nullptr, d);
        Choose(d, d->GetRootList(), "Bb");
        Choose(d, d->GetTempoList(), "200");
        d->GetGlobalBox()->Toggle();
        d->GetStrictBox()->Toggle();
        // Calls the dialog's handler for rule changes directly, so no rule editor needs to be
        // open.
        d->OnRuleEditorParameterChanged(VosAppBrevlin::kScaleRule, KxString(GemvaneRulePresetValues(7, 3)), 3);
        d->OnRuleEditorParameterChanged(VosAppBrevlin::kHarmonyRule, KxString("1,1,1"), 1);
        d->OnRuleEditorParameterChanged(6, KxString("9"), 2);  // another kind: ignored
        // Checked after the stray kind 6, so these also show that it overwrote neither rule; taken
        // for the harmony rule it would have read "9#2".
        EXPECT_STREQ(GemvaneRulePresetName(7, 3), d->GetScaleValueText()->GetText());
        EXPECT_EQ("1,1,1#1", MixRule(VosAppBrevlin::kHarmonyRule));
        if (way == 0) EXPECT_TRUE(Key(d, KX_KEY_ESCAPE));
        if (way == 1) EXPECT_TRUE(Key(d, KX_KEY_SOFTKEY_CANCEL));
        if (way == 2) d->OnButton(d->FindButton("cancelbutton"), 0);
        // These checks come before the pump: the settings must be back as soon as the closing call
        // returns, not when the dialog is released.
        EXPECT_EQ(120, app->GetMixerState().tempo.GetBpm()) << way;
        EXPECT_STREQ("E", app->GetMixRootName()) << way;
        EXPECT_EQ("E", ComposerParam(19)) << way;
        EXPECT_TRUE(app->GetGlobalHarmony()) << way;
        EXPECT_FALSE(app->GetStrict()) << way;
        EXPECT_EQ(scale, MixRule(VosAppBrevlin::kScaleRule)) << way;
        EXPECT_EQ(harmony, MixRule(VosAppBrevlin::kHarmonyRule)) << way;
        Pump();
        EXPECT_FALSE(Alive(d)) << way;
    }
}

TEST_F(TempoRootDialogTest, ARuleChangedInTheRuleEditorThenCancelRestoresTheMixRule)
{
    // Starts from an empty rule, so choosing a preset is bound to make a visible difference.
    app->SetMixRule(VosAppBrevlin::kScaleRule, "", 0);
    const std::string before = MixRule(VosAppBrevlin::kScaleRule);
    D* d = Open();
    ASSERT_NE(nullptr, d);
    d->OnButton(d->GetScaleButton(), 0);
    Pump();
    GemvaneRuleEditorDialog* rules = d->GetRuleDialog();
    ASSERT_NE(nullptr, rules);
    EXPECT_EQ("GemvaneRuleEditorDialog", TopName());
    // Row 3 of the editor's list is preset 3, whose name the dialog is expected to show below. As
    // in Choose, the index alone does nothing until the notification is sent.
    rules->GetRulesList()->SetSelectedIndex(3);
    rules->OnListNotify(rules->GetRulesList(), 0, KX_NOTIFY_LIST_CHOSEN);
    EXPECT_NE(before, MixRule(VosAppBrevlin::kScaleRule)) << "the choice applies at once";
    EXPECT_STREQ(GemvaneRulePresetName(7, 3), d->GetScaleValueText()->GetText());
    // Cancel here with the rule editor still open: it closes first, reporting nothing more.
    d->Cancel();
    // Compared before any events are pumped, so the restored rule does not depend on the deferred
    // release.
    EXPECT_EQ(before, MixRule(VosAppBrevlin::kScaleRule));
    // The order matters: IsClosing may be called only on an editor that still exists, and the ||
    // skips it once the editor is gone.
    EXPECT_TRUE(!Alive(rules) || rules->IsClosing());
    Pump();
    EXPECT_FALSE(Alive(rules));
    EXPECT_FALSE(Alive(d));
}

TEST_F(TempoRootDialogTest, AQuitWithTheRuleEditorOpenIsClean)
{
    D* d = Open();
    ASSERT_NE(nullptr, d);
    // A second Show while the dialog is open must hand back the same dialog.
    EXPECT_EQ(d, BrevlinTempoRootDialog::Show(app)) << "one at a time";
    ASSERT_NE(nullptr, d->EditRule(VosAppBrevlin::kHarmonyRule));
    Pump();
    // Ends the mixer with both dialogs still open and starts another. d belongs to the old one and
    // is not touched again; the new app must have no tempo dialog open.
    Restart();
    ASSERT_NE(nullptr, app);
    EXPECT_EQ(nullptr, D::GetOpen(app));
}
}  // namespace tempo_root_dialog_test
