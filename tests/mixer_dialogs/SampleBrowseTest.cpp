// The content chooser over a whole mixer (its built-in paks, its grid) on a
// recording host surface: where it opens, walking folders, what it puts
// into the cell, what the mix refuses, how rows show and sort, its reports,
// and a mixer that goes while it is open.
#include "mixer_dialogs/chooser/Brevlin_SampleBrowse.h"

#include "mixer/celldialog/BrevlinGemvaneDialog.h"
#include "mixer_dialogs/BrevlinMixerDialogsSetUp.h"
#include "mixer_dialogs/content/BrevlinContentDialog.h"
#include "toolkit/gadgets/controls/KxGadget_Slider_Base.h"

#include <memory>
#include <string>
#include <vector>

#include "base/KxNda.h"
#include "mixer/grid/mm_cellinfo.h"
#include "mixer/skin/BrevlinSkin.h"
#include "sound/VosToolkitServices.h"
#include "tests/mixer/MixerAppTestSupport.h"
#include "toolkit/KxToolkitSetUp.h"
#include "toolkit/gadgets/display/KxGadget_List.h"
#include "toolkit/media/ListList.h"

namespace sample_browse_test
{
// The folder of a built-in pak that is not the current mix's own; the test of refused content
// depends on that difference.
constexpr const char* kDediz = "quenvar/brevlin/paks/KX_DedizIvori1";
// A content file that lies directly in kDediz, so that folder's listing has an entry with exactly
// this text.
constexpr const char* kBrush = "quenvar/brevlin/paks/KX_DedizIvori1/d_100-Brush beat-s.wav";

// Keeps every report as "id index [text]" in order of arrival. The tests open the chooser with id
// 3, so an ended chooser without a choice reads "3 -1 []".
struct RecordingListener : IDialogItemSelector
{
    void OnItemSelected(int32_t id, int32_t index, const char* text) override
    {
        reports.push_back(std::to_string(id) + " " + std::to_string(index) + " [" + text + "]");
    }
    std::vector<std::string> reports;
};

// The program's toolkit set-up (gadget kinds, dialog stack) on the mixer world.
class SampleBrowseTest : public ScreenMixerTest
{
protected:
    // The toolkit is set up on the mixer world before the base fixture's SetUp runs, and TearDown
    // releases it after the base's TearDown. The services the set-up was given are a member, so
    // they outlast that release.
    void SetUp() override
    {
        m_services = std::make_unique<VosToolkitServices>(world.sound.get());
        m_block = KxToolkitSetUp(world.context.get(), m_services.get());
        ScreenMixerTest::SetUp();
    }
    void TearDown() override
    {
        ScreenMixerTest::TearDown();
        if (m_block)
            m_block->Release();
    }

    // Tests count tracks and cells from 0. X and Y turn those counts into grid positions by adding
    // the place where the skin's first track cell starts.
    int X(int cell) { return app->GetMixerState().skin->GetFirstTrackCellX() + cell; }
    int Y(int track) { return app->GetMixerState().skin->GetFirstTrackCellY() + track; }
    void Select(int track, int cell) { app->SelectCell(X(cell), Y(track)); }
    // Show's result gets an extra reference, so the pointer can still be asked after the chooser
    // has closed. Each successful Open() therefore needs a Done(); null is passed on without a
    // reference.
    Brevlin_SampleBrowse* Open()
    {
        Brevlin_SampleBrowse* chooser = Brevlin_SampleBrowse::Show(app, &listener, 3, app);
        if (chooser)
            chooser->AddRef();  // kept for the checks after it closes
        return chooser;
    }
    // Gives back the reference taken by Open(); the chooser must not be used afterwards.
    void Done(Brevlin_SampleBrowse* chooser) { chooser->Release(); }
    // Reads the model's raw entry, a full path or a bracketed text, and not the shortened text a
    // row may display.
    const char* Selected(Brevlin_SampleBrowse* c) { return c->GetModel()->GetItem(c->GetList()->GetSelectedIndex()); }
    // Searches the raw entries of the folder now listed and gives -1 when the text is absent. An
    // index is valid only until the chooser moves to another folder.
    int32_t IndexOf(Brevlin_SampleBrowse* c, const char* text)
    {
        for (int32_t i = 0; i < c->GetList()->GetCount(); ++i)
            if (std::string(c->GetModel()->GetItem(i)) == text)
                return i;
        return -1;
    }
    std::string CellContent(int track, int cell) { return app->GetCellInfo(X(cell), Y(track))->vars.content.GetText(); }
    // A chooser that has closed has no parent any more. Asking it is possible because Open() holds
    // a reference.
    bool IsOpen(Brevlin_SampleBrowse* c) { return c->GetRealParent() != nullptr; }

    RecordingListener listener;
    std::unique_ptr<VosToolkitServices> m_services;
    KxNda* m_block = nullptr;
};

TEST(SampleBrowseEntries, KindsByTheirFirstCharacter)
{
    using B = Brevlin_SampleBrowse;
    // Leading blanks are skipped before the kind is decided. A "+" or "-" alone decides nothing,
    // the bracket behind it does: "+<OPTIONS>" is inline and "-[SKIP]" a label, while "+x.wav" is
    // content. Without the sign, "[NONE]" is a special entry.
    const struct
    {
        const char* text;
        B::EntryKind kind;
    } cases[] = {{"(..)", B::kFolderEntry},  {" \t(Drums)", B::kFolderEntry},   {"[NONE]", B::kSpecialEntry},
                 {"<fxm>", B::kInlineEntry}, {"+<OPTIONS>", B::kInlineEntry},   {"-<OPTIONS>", B::kInlineEntry},
                 {"-[SKIP]", B::kLabelEntry}, {"  -[DELETE]", B::kLabelEntry},  {" \r\n", B::kBlankEntry},
                 {"", B::kBlankEntry},       {"quenvar/x/l_a.wav", B::kContentEntry}, {"+x.wav", B::kContentEntry}};
    for (const auto& c : cases)
        EXPECT_EQ(c.kind, B::KindOf(c.text)) << "[" << c.text << "]";
}

TEST(SampleBrowseEntries, SortByNameWithoutKindPrefixFoldersWhole)
{
    // Files compare by name alone: folder path, case and a prefix such as "b_" do not count. So
    // the list runs alpha, beta, Zed, zz although the paths alternate between a and z, and the
    // bracketed folders come before the files.
    const std::vector<std::string> sorted = {"(Drums)", "(loops)", "quenvar/a/b_alpha.wav", "quenvar/z/B_beta.ogg",
                                             "quenvar/a/c_Zed.gemvane", "quenvar/a/zz.mid"};
    for (size_t i = 0; i + 1 < sorted.size(); ++i)
    {
        // Each neighbouring pair is compared both ways round, so an order that answers "less" in
        // both directions fails.
        EXPECT_LT(Brevlin_SampleBrowse::CompareTexts(sorted[i].c_str(), sorted[i + 1].c_str()), 0)
            << sorted[i] << " before " << sorted[i + 1];
        EXPECT_GT(Brevlin_SampleBrowse::CompareTexts(sorted[i + 1].c_str(), sorted[i].c_str()), 0);
    }
    // Different folders, a prefix on one side and different case still compare as equal.
    EXPECT_EQ(0, Brevlin_SampleBrowse::CompareTexts("quenvar/a/l_Same.wav", "quenvar/b/SAME.wav"));
}

TEST_F(SampleBrowseTest, OpensOnTheCellsOwnFolderAndEntry)
{
    Select(0, 1);
    // The cell's content decides both things checked below: its folder becomes the listed one, and
    // its own entry is the selected row.
    app->SetCellContentByName(X(1), Y(0), kBrush);
    Brevlin_SampleBrowse* c = Open();
    ASSERT_NE(nullptr, c);
    EXPECT_EQ(kDediz, c->GetFolder());
    EXPECT_STREQ(kBrush, Selected(c));
    EXPECT_STREQ("Select Content", c->GetTitle());
    Done(c);
}

TEST_F(SampleBrowseTest, AnEmptyCellTakesTheRowsRememberedEntryWhenTheListIsLonger)
{
    Select(2, 3);
    app->SetBrowseFolder(app->GetCurrentPak().folderPath.GetText());
    struct Case
    {
        int32_t remembered;
        bool taken;
    };
    // 5 lies inside the list, 4000 beyond its end and -1 before its start. The last two must fall
    // back to a content entry instead of selecting a row that does not exist.
    for (const Case& k : {Case{5, true}, Case{4000, false}, Case{-1, false}})
    {
        // The entry is remembered per grid row, not per cell, so it serves any empty cell of track
        // 2.
        app->SetRowListEntry(Y(2), k.remembered);
        Brevlin_SampleBrowse* c = Open();
        ASSERT_NE(nullptr, c);
        // Makes sure that 5 really is a valid row, on which the first case depends.
        ASSERT_GT(c->GetList()->GetCount(), 6);
        if (k.taken)
            EXPECT_EQ(k.remembered, c->GetList()->GetSelectedIndex());
        else
            EXPECT_EQ(Brevlin_SampleBrowse::kContentEntry, Brevlin_SampleBrowse::KindOf(Selected(c)))
                << "the first content entry";
        c->Cancel();
        Done(c);
    }
}

TEST_F(SampleBrowseTest, HostileCellPathsListTheCurrentFolder)
{
    Select(1, 1);
    app->SetBrowseFolder(kDediz);
    // A path climbing out with "..", an absolute path and one with backslashes: none of them may
    // decide the folder, and the chooser lists the browse folder set above instead.
    for (const char* path : {"quenvar/brevlin/paks/../../../etc/passwd", "/etc/passwd", "..\\..\\x.wav"})
    {
        // Written straight into the cell's record, without going through SetCellContentByName, so
        // the chooser has to cope with the text itself.
        app->GetCellInfo(X(1), Y(1))->vars.content.Assign(path);
        Brevlin_SampleBrowse* c = Open();
        ASSERT_NE(nullptr, c) << path;
        EXPECT_EQ(kDediz, c->GetFolder()) << path;
        c->Cancel();
        Done(c);
    }
}

TEST_F(SampleBrowseTest, FoldersWalkInsideTheContentTreeAndKeepTheChooserOpen)
{
    Select(0, 2);
    app->SetBrowseFolder(kDediz);
    Brevlin_SampleBrowse* c = Open();
    ASSERT_NE(nullptr, c);
    c->GetList()->SetSelectedIndex(IndexOf(c, "(..)"));
    // Choosing a folder entry gives 0 and relists; the mixer's browse folder moves along with the
    // chooser's own.
    EXPECT_EQ(0, c->Choose());
    EXPECT_EQ(Brevlin_SampleBrowse::kContentRoot, c->GetFolder());
    EXPECT_STREQ(Brevlin_SampleBrowse::kContentRoot, app->GetBrowseFolder().GetText());
    EXPECT_TRUE(IsOpen(c));
    // "(..)" at the root stays there.
    c->GetList()->SetSelectedIndex(IndexOf(c, "(..)"));
    EXPECT_EQ(0, c->Choose());
    EXPECT_EQ(Brevlin_SampleBrowse::kContentRoot, c->GetFolder());
    // Into a pak's folder.
    const int32_t dediz = IndexOf(c, "(KX_DedizIvori1)");
    // IndexOf gives -1 for a missing entry, so this stops the test before an invalid row is
    // selected.
    ASSERT_GE(dediz, 0);
    c->GetList()->SetSelectedIndex(dediz);
    EXPECT_EQ(0, c->Choose());
    EXPECT_EQ(kDediz, c->GetFolder());
    // A special entry goes back to the root.
    c->GetList()->SetSelectedIndex(0);
    // Confirms that row 0 of this pak's folder is a special entry before it is chosen.
    ASSERT_EQ(Brevlin_SampleBrowse::kSpecialEntry, Brevlin_SampleBrowse::KindOf(Selected(c)));
    EXPECT_EQ(0, c->Choose());
    EXPECT_EQ(Brevlin_SampleBrowse::kContentRoot, c->GetFolder());
    // Walking through folders is no selection, so the listener must have heard nothing up to here.
    EXPECT_TRUE(listener.reports.empty());
    c->Cancel();
    Done(c);
}

TEST_F(SampleBrowseTest, ContentTheMixRefusesKeepsTheChooserOpenAfterTheMessage)
{
    Select(0, 2);
    const std::string own = app->GetCurrentPak().folderPath.GetText();
    // The refusal depends on the content coming from another pak than the mix's own, so the test
    // first makes sure that the two folders differ.
    ASSERT_NE(kDediz, own);
    app->SetBrowseFolder(kDediz);
    Brevlin_SampleBrowse* c = Open();
    ASSERT_NE(nullptr, c);
    c->GetList()->SetSelectedIndex(IndexOf(c, kBrush));
    EXPECT_EQ(0, c->Choose());
    EXPECT_STREQ("Content not allowed", app->GetLastAlertHeading().GetText());
    EXPECT_TRUE(IsOpen(c));
    // A refused choice leaves the cell empty and sends no report, so the user can pick something
    // else in the same chooser.
    EXPECT_EQ("", CellContent(0, 2));
    EXPECT_TRUE(listener.reports.empty());
    c->Cancel();
    Done(c);
}

TEST_F(SampleBrowseTest, ChosenContentGoesIntoTheCellAndIsReportedAfterTheClose)
{
    Select(3, 2);
    // Content from the current pak's own folder is accepted, in contrast to the test above.
    const std::string own = app->GetCurrentPak().folderPath.GetText();
    app->SetBrowseFolder(own.c_str());
    Brevlin_SampleBrowse* c = Open();
    ASSERT_NE(nullptr, c);
    int32_t index = -1;
    // Looks for the first content entry, since folder and special entries may come before it; the
    // second condition ends the loop once one is found.
    for (int32_t i = 0; i < c->GetList()->GetCount() && index < 0; ++i)
        if (Brevlin_SampleBrowse::KindOf(c->GetModel()->GetItem(i)) == Brevlin_SampleBrowse::kContentEntry)
            index = i;
    ASSERT_GE(index, 0);
    const std::string entry = c->GetModel()->GetItem(index);
    c->ChooseIndex(index);
    EXPECT_FALSE(IsOpen(c));
    EXPECT_EQ(entry, CellContent(3, 2));
    // The chosen index is also remembered for the grid row, which is what an empty cell of that
    // row opens on next time.
    EXPECT_EQ(index, app->GetRowListEntry(Y(3)));
    ASSERT_EQ(1u, listener.reports.size());
    EXPECT_EQ("3 " + std::to_string(index) + " [" + entry + "]", listener.reports[0]);
    Done(c);
}

TEST_F(SampleBrowseTest, EscapeReportsMinusOneAndNothingElse)
{
    Select(0, 1);
    app->SetCellContentByName(X(1), Y(0), kBrush);
    Brevlin_SampleBrowse* c = Open();
    ASSERT_NE(nullptr, c);
    KxKeyEvent escape;
    escape.code = KX_KEY_ESCAPE;
    EXPECT_TRUE(c->OnKey(&escape));
    EXPECT_FALSE(IsOpen(c));
    ASSERT_EQ(1u, listener.reports.size());
    // Index -1 with an empty text is the report for an end without a choice; the id is still the
    // one given at opening.
    EXPECT_EQ("3 -1 []", listener.reports[0]);
    EXPECT_EQ(kBrush, CellContent(0, 1));
    c->Cancel();  // a second end reports nothing
    EXPECT_EQ(1u, listener.reports.size());
    Done(c);
}

TEST_F(SampleBrowseTest, RowsShowDisplayNamesUnlessFullNamesAreOn)
{
    Select(0, 1);
    Brevlin_SampleBrowse* c = Open();
    ASSERT_NE(nullptr, c);
    // The folder, the leading "d_100-" and the trailing "-s.wav" are dropped for display.
    // Bracketed entries are shown as they are.
    EXPECT_EQ("Brush beat", c->DisplayText(kBrush));
    EXPECT_EQ("(..)", c->DisplayText("(..)"));
    EXPECT_EQ("[Pak HOME]", c->DisplayText("[Pak HOME]"));
    // Changed while the chooser is open: the option is read for each text, so the very next call
    // gives the full path.
    app->GetOptions().fullName = 1;
    EXPECT_EQ(kBrush, c->DisplayText(kBrush));
    uint32_t fore = 0, back = 0, frame = 0;
    // Starts at -1 so that the 0 expected below proves the call wrote it.
    int32_t flags = -1;
    const int32_t index = IndexOf(c, "(..)");
    ASSERT_GE(index, 0);
    EXPECT_STREQ("(..)", c->GetItemStyle(index, &fore, &back, &frame, &flags));
    EXPECT_EQ(0, flags);
    c->Cancel();
    Done(c);
}

TEST_F(SampleBrowseTest, PreviewPlaysTheSelectedContentUntilTheNextRequestOrTheEnd)
{
    Select(0, 1);
    app->SetBrowseFolder(kDediz);
    Brevlin_SampleBrowse* c = Open();
    ASSERT_NE(nullptr, c);
    const int32_t brush = IndexOf(c, kBrush);
    ASSERT_GE(brush, 0);
    // StepInto selects the row as well as starting the preview.
    c->StepInto(brush, 1);
    EXPECT_STREQ(kBrush, app->GetPreviewPath().GetText());
    EXPECT_EQ(brush, c->GetSelectedIndex());
    c->StepInto(brush, 1);
    EXPECT_TRUE(app->GetPreviewPath().IsEmpty()) << "a second request stops it";
    // Nothing was playing at this point, so this shows that a folder entry does not start a
    // preview.
    c->StepInto(IndexOf(c, "(..)"), 1);
    EXPECT_TRUE(app->GetPreviewPath().IsEmpty()) << "a folder plays nothing";
    EXPECT_TRUE(IsOpen(c));
    // Starts the preview again so that Cancel has something to stop.
    c->StepInto(brush, 1);
    c->Cancel();
    EXPECT_TRUE(app->GetPreviewPath().IsEmpty()) << "the end stops it";
    Done(c);
}

// The program's set-up: a cell's dialog, its knobs and buttons, the chooser
// it opens, all through the mixer's hooks.
class MixerHooksTest : public SampleBrowseTest
{
protected:
    void SetUp() override
    {
        SampleBrowseTest::SetUp();
        // Installs the program's dialog openers, through which the mixer opens the dialogs in
        // these tests, once the base fixture is set up.
        BrevlinMixerDialogsSetUp();
    }
    void TearDown() override
    {
        // The openers belong to the class and not to one mixer, so they would stay in place for
        // later tests; an empty set takes them out again.
        VosAppBrevlin::SetDialogOpeners(BrevlinDialogOpeners());
        SampleBrowseTest::TearDown();
    }
    // The last dialog opened on the mixer.
    KxWidget* Top()
    {
        // Later dialogs stand further back among the children, so the search runs from the end and
        // takes the first dialog it meets.
        const std::vector<KxWidget*>& children = app->GetChildren();
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            if ((*it)->IsDialog())
                return *it;
        return nullptr;
    }
    // Selects the cell first, because the mixer opens the dialog for the selected cell. Gives null
    // when the topmost dialog is not a content dialog.
    BrevlinContentDialog* OpenDialog(int track, int cell)
    {
        Select(track, cell);
        app->OpenCellContentDialog();
        return dynamic_cast<BrevlinContentDialog*>(Top());
    }
};

TEST_F(MixerHooksTest, TheCellTakesTheKnobsOnOkAndKeepsItsValuesOnCancel)
{
    app->SetCellContentByName(X(1), Y(0), kBrush);
    // A reference into the cell's own record, so each check below sees what the cell holds at that
    // moment.
    CellVariableData& v = app->GetCellInfo(X(1), Y(0))->vars;
    v.repeatBase = 2;
    for (const bool ok : {false, true})
    {
        BrevlinContentDialog* d = OpenDialog(0, 1);
        ASSERT_NE(nullptr, d);
        // The knob stands one below the value: a repeat base of 2 is position 1, and position 6
        // below means 7.
        EXPECT_EQ(1, d->GetKnob(2)->GetPosition());
        d->GetKnob(2)->SetPosition(6, true);
        // The move reaches the mixer's dialog values at once, while the cell itself gets the 7
        // only on OK.
        EXPECT_EQ(7, app->GetCellDialogValues().repeatBase);
        if (ok)
            d->Close(BrevlinContentDialog::kOk);
        else
            d->Cancel();
        EXPECT_EQ(ok ? 7 : 2, v.repeatBase) << (ok ? "OK" : "Cancel");
        // Puts the starting value back, so that a further pass would again open with the knob at
        // position 1.
        v.repeatBase = 2;
    }
}

TEST_F(MixerHooksTest, ContentOpensTheChooserOnTheCell)
{
    app->SetCellContentByName(X(1), Y(0), kBrush);
    BrevlinContentDialog* d = OpenDialog(0, 1);
    ASSERT_NE(nullptr, d);
    // Closing with this result is what makes the mixer open the chooser, which then is the topmost
    // dialog.
    d->Close(BrevlinContentDialog::kChooseContent);
    auto* chooser = dynamic_cast<Brevlin_SampleBrowse*>(Top());
    ASSERT_NE(nullptr, chooser);
    EXPECT_STREQ(kBrush, Selected(chooser));
    // This chooser came from the mixer and not from Open(), so the test holds no reference to it
    // and must not touch it after Cancel.
    chooser->Cancel();
    EXPECT_EQ(kBrush, CellContent(0, 1));
}

TEST_F(MixerHooksTest, AMixerThatGoesWithTheContentAndComposerDialogsOpenTakesThemAlong)
{
    BrevlinContentDialog* d = OpenDialog(0, 1);
    ASSERT_NE(nullptr, d);
    ASSERT_NE(nullptr, d->OpenCellComposer());
    // The composer stands open over the content dialog here, so deleting the mixer has to end
    // both; d is dead afterwards.
    delete app;
    // Cleared so that nothing later reaches the deleted mixer through the fixture.
    app = nullptr;
}

TEST_F(SampleBrowseTest, AMixerThatGoesWithTheChooserOpenTakesItAlong)
{
    Select(0, 1);
    // Calls Show directly instead of Open(), because the extra reference would keep the chooser
    // alive beyond its mixer.
    ASSERT_NE(nullptr, Brevlin_SampleBrowse::Show(app, &listener, 3, app));
    delete app;
    app = nullptr;
    // Unlike Escape or Cancel, which report -1, an end caused by the mixer going away reports
    // nothing.
    EXPECT_TRUE(listener.reports.empty());
}
}  // namespace sample_browse_test
