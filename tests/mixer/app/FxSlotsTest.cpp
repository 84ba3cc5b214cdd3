// The FX slots from the mixer's side: which cells have a dialog, the cell FX
// dialog's actions, the preset chooser's option entries, choosing, renaming
// and deleting presets, and the slot editor's opening through its maker.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "mixer/skin/BrevlinSkin.h"
#include "tests/mixer/MixerAppTestSupport.h"
#include "tests/mixer/mix/MixFormsSupport.h"
#include "toolkit/media/ListList.h"

namespace
{
// Runs the effect slots of an engine-only mixer with a counting dialog, a fake slot editor and a
// list whose view is a fake. A selected effect cell leads EditCellFx either to the dialog or, when
// the cell is empty, to the preset chooser, which is grid mode 2. Choices reach the app directly
// through OnFxPresetChosen or by way of the list's selection and SelectInList. Slot 0 is the main
// effect and a track's slot is its index plus 1. The fakes report through globals, so tests set or
// reset these before relying on them.
int g_fxSlotsDialogs = 0;
bool g_fxSlotsEnabled = false;
bool FxSlotsFakeDialog(VosAppBrevlin*, const char*, bool enabled)
{
    ++g_fxSlotsDialogs;
    g_fxSlotsEnabled = enabled;
    return true;
}

// Editors constructed and not yet destroyed. It shows a leaked editor as a count too high and a
// double delete as one too low.
int g_fxSlotsEditorsAlive = 0;
// Taken by the next editor when it is constructed, so it must be set before the action that opens
// one.
int32_t g_fxSlotsNextResult = 0;
int32_t g_fxSlotsLastColumn = -1;
class FxSlotsFakeEditor : public IBrevlinFxSlotEditor
{
public:
    FxSlotsFakeEditor() { ++g_fxSlotsEditorsAlive; }
    ~FxSlotsFakeEditor() override { --g_fxSlotsEditorsAlive; }
    int32_t GetResult() const override { return m_result; }
    int32_t m_result = g_fxSlotsNextResult;
};
// The new editor belongs to the app, which deletes it on failure, replacement or closing. Only
// ReleaseFxSlotEditor hands that duty to the caller.
IBrevlinFxSlotEditor* FxSlotsFakeMaker(IBrevlinFxSlotHost*, KxWidget*, int32_t column, int32_t, KxBase**, KxString*)
{
    g_fxSlotsLastColumn = column;
    return new FxSlotsFakeEditor();
}

class FxSlotsTest : public MixFormsTest
{
public:
    void SetUp() override
    {
        MixFormsTest::SetUp();
        BrevlinDialogOpeners openers;
        openers.cellFx = &FxSlotsFakeDialog;
        openers.fxSlotEditor = &FxSlotsFakeMaker;
        VosAppBrevlin::SetDialogOpeners(openers);
        g_fxSlotsDialogs = 0;
        // SetGridLists passes the list to the app, which deletes it when TearDown sets the lists
        // to null.
        list = new ListList(0, nullptr, app, "", "", "");
        list->SetListView(&view);
        app->SetGridLists(list, nullptr, nullptr);
        // Only the row is kept from this call. The column is then read as the effect column, which
        // the main and the track effect cells share.
        S().skin->GetSpecialPosition(kCellGlobalFx, &mainColumn, &mainRow);
        mainColumn = S().skin->GetFxColumn();
    }
    void TearDown() override
    {
        // Done while the app and the view still exist, because the list refers to both.
        app->SetGridLists(nullptr, nullptr, nullptr);  // deletes the list
        VosAppBrevlin::SetDialogOpeners(BrevlinDialogOpeners());
        MixFormsTest::TearDown();
    }
    std::vector<std::string> Pinned() const
    {
        std::vector<std::string> items;
        // Pinned entries come first in the list, so their indices run from 0 to the pinned count.
        for (int32_t i = 0; i < list->GetPinnedCount(); ++i)
            items.push_back(list->GetItem(i));
        return items;
    }
    void WriteDoc(const std::string& rel, const std::string& text)
    {
        std::filesystem::create_directories(std::filesystem::path(world.Doc(rel)).parent_path());
        std::ofstream(world.Doc(rel)) << text;
    }
    bool DocExists(const std::string& rel) const { return std::ifstream(world.Doc(rel)).good(); }

    // Lives in the fixture and not in the list, so tests can move its selection and read what the
    // list did to it.
    FakeListView view;
    ListList* list = nullptr;
    int32_t mainColumn = 0, mainRow = 0;
};
}  // namespace

TEST_F(FxSlotsTest, OnlyFxCellsOpenTheDialogAndTheBypassTogglesBack)
{
    // A content cell (kind 15) changes nothing.
    app->SelectCell(S().skin->GetFirstTrackCellX(), S().skin->GetFirstTrackCellY());
    S().gridMode = 0;
    app->EditCellFx();
    EXPECT_EQ(0, g_fxSlotsDialogs);
    EXPECT_EQ(0, S().gridMode);
    EXPECT_EQ(0, list->GetPinnedCount());

    // The third track's FX cell with an effect: its slot, the dialog.
    app->GetTrackFxCell(2)->vars.content.Assign("<fxm><unit t=\"c/Delay\"/></fxm>");
    app->SelectCell(mainColumn, S().skin->GetFirstTrackCellY() + 2);
    app->EditCellFx();
    EXPECT_EQ(1, g_fxSlotsDialogs);
    EXPECT_TRUE(g_fxSlotsEnabled);
    // Track index 2 gives slot 3.
    EXPECT_EQ(3, app->GetFxDialogSlot());
    // Action 4 flips the bypass: on at the first pass, off at the second.
    for (int32_t expected : {1, 0})
    {
        app->RunFxSlotAction(4);
        EXPECT_EQ(expected, S().fxBypass[3]);
    }
    // With the bypass on, the dialog still opens but is told that the effect is not enabled.
    S().fxBypass[3] = 1;
    app->EditCellFx();
    EXPECT_FALSE(g_fxSlotsEnabled);

    // An empty FX cell goes to the preset chooser.
    app->SelectCell(mainColumn, mainRow);
    app->EditCellFx();
    // Still 2, from the two openings above: the empty cell opened no dialog.
    EXPECT_EQ(2, g_fxSlotsDialogs);
    EXPECT_EQ(2, S().gridMode);
    EXPECT_EQ(std::vector<std::string>{"+<OPTIONS>"}, Pinned());
    EXPECT_GT(list->GetMainCount(), 0) << "the built-in presets";
    // Unknown actions do nothing.
    app->RunFxSlotAction(-1);
    app->RunFxSlotAction(9);
    EXPECT_EQ(0, S().fxBypass[0]);
}

TEST_F(FxSlotsTest, ChooserOptionsRenameCancelAndAChosenPreset)
{
    // The entries are compared with the app's own message texts, because choosing goes by the
    // entry's text.
    const std::string rename = app->GetMessageText(507), remove = app->GetMessageText(508);
    app->SelectCell(mainColumn, mainRow);
    app->ShowFxPresetList(nullptr);
    // The answers differ by what was chosen: 1 for an empty name, 0 for an option entry, 2 for a
    // preset that was loaded.
    EXPECT_EQ(1, app->OnFxPresetChosen(0, ""));
    EXPECT_EQ(0, app->OnFxPresetChosen(0, "+<OPTIONS>"));
    EXPECT_TRUE(app->IsFxOptionsExpanded());
    EXPECT_EQ((std::vector<std::string>{"-<OPTIONS>", rename, remove}), Pinned());
    EXPECT_NE(std::string::npos, rename.find("-[RENAME]"));
    EXPECT_EQ(0, app->OnFxPresetChosen(1, rename.c_str()));
    EXPECT_EQ(1, app->GetFxPendingAction());
    // While an action waits for its preset, the cancel entry takes the place of all the option
    // entries.
    EXPECT_EQ(std::vector<std::string>{"-[RENAME FX (cancel)]"}, Pinned());
    EXPECT_EQ(0, app->OnFxPresetChosen(0, "-[RENAME FX (cancel)]"));
    EXPECT_EQ(0, app->GetFxPendingAction());
    // Cancelling goes back to the expanded options, not to the collapsed entry.
    EXPECT_EQ(3, list->GetPinnedCount());
    EXPECT_EQ(0, app->OnFxPresetChosen(2, remove.c_str()));
    EXPECT_EQ(std::vector<std::string>{"-[DELETE FX (cancel)]"}, Pinned());
    EXPECT_EQ(0, app->OnFxPresetChosen(0, "-[DELETE FX (cancel)]"));
    EXPECT_EQ(0, app->OnFxPresetChosen(0, "-<OPTIONS>"));
    EXPECT_FALSE(app->IsFxOptionsExpanded());

    // A preset: the cell loads it, bypass cleared.
    S().fxBypass[0] = 1;
    EXPECT_EQ(2, app->OnFxPresetChosen(4, "Reverb-Light ambience.fxm"));
    // Searching backwards from position 0 can match only at the start, so this checks what the
    // text begins with.
    EXPECT_EQ(0u, std::string(app->GetMainFxCell()->vars.content.GetText()).rfind("<fxm><unit t=\"reverb\"", 0));
    EXPECT_NE(nullptr, S().fx[0]);
    EXPECT_EQ(0, S().fxBypass[0]);
}

TEST_F(FxSlotsTest, RenameTakesOnlyAPlainNewNameAndDeleteOnlyEffectFolderPresets)
{
    WriteDoc("quenvar/brevlin/fx/Mine.fxm", "<fxm/>");
    WriteDoc("quenvar/brevlin/fx/Taken.fxm", "<fxm/>");
    app->SelectCell(mainColumn, mainRow);
    app->ShowFxPresetList(nullptr);
    // Renaming takes these three choices in this order: expand the options, arm the rename, then
    // pick the preset.
    app->OnFxPresetChosen(0, "+<OPTIONS>");
    app->OnFxPresetChosen(1, "-[RENAME]");
    app->OnFxPresetChosen(2, "Mine.fxm");  // remembered; the name is asked for
    // An empty name, a step out of the folder, a subfolder, the parent folder itself and a control
    // character. Each must leave the preset where it was.
    for (const char* hostile : {"", "../Escaped", "sub/name", "..", "bad\x01name"})
    {
        app->RenameFxPreset(hostile);
        EXPECT_STREQ("You cannot use that name!", app->GetLastListAlert().GetText()) << hostile;
        EXPECT_TRUE(DocExists("quenvar/brevlin/fx/Mine.fxm")) << hostile;
        // The choices are made again so that the next name also meets a rename armed for Mine.fxm.
        app->OnFxPresetChosen(0, "+<OPTIONS>");
        app->OnFxPresetChosen(0, "+<OPTIONS>");
        app->OnFxPresetChosen(1, "-[RENAME]");
        app->OnFxPresetChosen(2, "Mine.fxm");
    }
    // This is where "../Escaped" would have landed, one level above the effect folder.
    EXPECT_FALSE(DocExists("quenvar/brevlin/Escaped.fxm"));
    app->RenameFxPreset("Taken");  // never over an existing file
    EXPECT_TRUE(DocExists("quenvar/brevlin/fx/Mine.fxm"));
    app->OnFxPresetChosen(0, "+<OPTIONS>");
    app->OnFxPresetChosen(0, "+<OPTIONS>");
    app->OnFxPresetChosen(1, "-[RENAME]");
    app->OnFxPresetChosen(2, "Mine.fxm");
    app->RenameFxPreset("Yours");
    EXPECT_FALSE(DocExists("quenvar/brevlin/fx/Mine.fxm"));
    EXPECT_TRUE(DocExists("quenvar/brevlin/fx/Yours.fxm"));
    EXPECT_EQ(0, app->GetFxPendingAction());

    WriteDoc("quenvar/brevlin/other.fxm", "<fxm/>");
    WriteDoc("quenvar/brevlin/fx/notes.txt", "x");
    // A preset outside the effect folder, a file inside it with another extension, and a path that
    // starts in the folder but leads out of it. The first and last name the same file, which must
    // survive both attempts.
    for (const char* outside : {"quenvar/brevlin/other.fxm", "quenvar/brevlin/fx/notes.txt",
                                "quenvar/brevlin/fx/../other.fxm"})
    {
        EXPECT_FALSE(app->DeleteFxPreset(world.Doc(outside).c_str())) << outside;
    }
    EXPECT_TRUE(DocExists("quenvar/brevlin/other.fxm"));
    EXPECT_TRUE(app->DeleteFxPreset(world.Doc("quenvar/brevlin/fx/Yours.fxm").c_str()));
    EXPECT_FALSE(DocExists("quenvar/brevlin/fx/Yours.fxm"));
}

TEST_F(FxSlotsTest, TheSlotEditorStaysOnlyWhenItOpened)
{
    app->SelectCell(mainColumn, mainRow);
    // The maker still returns an editor, but one that reports failure. The app must delete it and
    // keep no pointer to it.
    g_fxSlotsNextResult = -999;
    app->RunFxSlotAction(3);
    // The action sets the level, 1 for action 3 and 0 for action 2, even when the editor fails to
    // open.
    EXPECT_EQ(1, app->GetOptions().fxmeditLevel);
    EXPECT_EQ(nullptr, app->GetFxSlotEditor());
    EXPECT_EQ(0, g_fxSlotsEditorsAlive);
    g_fxSlotsNextResult = 0;
    app->RunFxSlotAction(2);
    EXPECT_EQ(0, app->GetOptions().fxmeditLevel);
    EXPECT_EQ(mainColumn, g_fxSlotsLastColumn);
    ASSERT_NE(nullptr, app->GetFxSlotEditor());
    EXPECT_EQ(1, g_fxSlotsEditorsAlive);
    // Another opening replaces it; a mix clear closes it.
    app->RunFxSlotAction(2);
    // The count stays at 1 because the earlier editor was deleted when the new one took its place.
    EXPECT_EQ(1, g_fxSlotsEditorsAlive);
    app->ClearMix();
    EXPECT_EQ(nullptr, app->GetFxSlotEditor());
    EXPECT_EQ(0, g_fxSlotsEditorsAlive);
    // The editor's own end: forgotten once.
    app->RunFxSlotAction(2);
    IBrevlinFxSlotEditor* editor = app->GetFxSlotEditor();
    // Releasing only makes the app forget the editor. The second call finds nothing to forget and
    // returns false, and the delete is left to the caller.
    EXPECT_TRUE(app->ReleaseFxSlotEditor(editor));
    EXPECT_FALSE(app->ReleaseFxSlotEditor(editor));
    delete editor;
    EXPECT_EQ(0, g_fxSlotsEditorsAlive);
}

TEST_F(FxSlotsTest, TheChooserIsGridMode2AndItsChoicesComeThroughTheListSelection)
{
    app->SelectCell(mainColumn, mainRow);
    S().panMode = true;
    app->EditCellFx();  // an empty FX cell: the chooser
    EXPECT_EQ(2, S().gridMode);
    EXPECT_FALSE(S().panMode) << "entering a list leaves pan mode";
    EXPECT_EQ(list, app->GetCurrentList());
    EXPECT_TRUE(view.shown);
    EXPECT_FALSE(view.frozen);
    ASSERT_GT(view.GetCount(), 1);
    EXPECT_EQ(1, view.selected) << "the first preset after the option entry";

    // The option entry through the list's select: expanded, still open.
    view.selected = 0;
    EXPECT_EQ(0, app->SelectInList());
    EXPECT_TRUE(app->IsFxOptionsExpanded());
    EXPECT_EQ(3, list->GetPinnedCount());
    EXPECT_EQ(2, S().gridMode);
    // Collapsed again before the preset's row is looked up, since the expanded options would shift
    // the presets down by two rows.
    view.selected = 0;
    app->SelectInList();
    EXPECT_FALSE(app->IsFxOptionsExpanded());

    // A preset row: the cell takes its text; the current name is selected next time.
    const int32_t row = list->SelectByName("quenvar/brevlin/fx/Reverb-Light ambience.fxm", false);
    ASSERT_GT(row, 0);
    S().fxBypass[0] = 1;
    EXPECT_EQ(2, app->SelectInList());
    EXPECT_EQ(0u, std::string(app->GetMainFxCell()->vars.content.GetText()).rfind("<fxm><unit t=\"reverb\"", 0));
    EXPECT_EQ(0, S().fxBypass[0]);
    app->EndGridMode();
    EXPECT_EQ(0, S().gridMode);
    EXPECT_FALSE(view.shown);
    // The current text names the preset as a path or as its file name.
    for (const char* current : {"quenvar/brevlin/fx/Reverb-Light ambience.fxm", "reverb-light ambience.fxm"})
    {
        // Moved away from the preset first, so finding the row selected proves that this call
        // selected it.
        view.selected = 0;
        app->ShowFxPresetList(current);
        EXPECT_EQ(row, view.selected) << current;
    }
    app->EndGridMode();

    // The slot editor's end and its closing leave the grid mode.
    for (const bool released : {true, false})
    {
        app->ShowFxPresetList(nullptr);
        app->RunFxSlotAction(2);
        IBrevlinFxSlotEditor* editor = app->GetFxSlotEditor();
        ASSERT_NE(nullptr, editor);
        EXPECT_EQ(2, S().gridMode);
        if (released)
        {
            EXPECT_TRUE(app->ReleaseFxSlotEditor(editor));
            delete editor;
        }
        else
        {
            app->CloseFxSlotEditor();
        }
        EXPECT_EQ(0, S().gridMode) << released;
        EXPECT_FALSE(view.shown) << released;
        EXPECT_EQ(0, g_fxSlotsEditorsAlive);
    }
}
