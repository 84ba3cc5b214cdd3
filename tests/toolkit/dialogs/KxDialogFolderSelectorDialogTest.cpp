// The folder selector built from its authored layout over the built-in
// archives and a documents folder: the rows, what OK, a chosen row, Cancel
// and Escape report, and a link on disk that is never offered.
#include "toolkit/dialogs/KxDialog_FolderSelectorDialog.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/KxDialogHooks.h"
#include "base/KxSystem.h"
#include "tests/toolkit/dialogs/StockDialogTestSupport.h"
#include "toolkit/core/KxToolkitLimits.h"
#include "toolkit/gadgets/display/KxGadget_List.h"

namespace kx_folder_selector_test
{
using namespace stockdialogs;

// Id and path go into one string, such as "9 quenvar", so a single comparison of the vector checks
// the number of reports, their id and their paths.
struct Reports : IFileDialogResult
{
    void OnFileDialogResult(int32_t id, const char* path) override { seen.push_back(std::to_string(id) + " " + path); }
    std::vector<std::string> seen;
};

class FolderSelectorTest : public StockDialogTest
{
protected:
    FolderSelectorTest()
    {
        documents = KxGetDocumentsFolder(fx.context.get()).GetPath().GetText();
        // mkdir makes one level at a time, so each parent stands before its children. real is made
        // before Beta, while the rows are expected the other way round.
        for (const char* folder : {"/quenvar", "/quenvar/mine", "/quenvar/mine/real", "/quenvar/mine/Beta"})
            mkdir((documents + folder).c_str(), 0755);
        // The link points to a real folder outside the documents folder. A check that follows
        // links would take it for an ordinary sub-folder, so the link itself has to be recognised.
        symlink("/tmp", (documents + "/quenvar/mine/escape").c_str());
    }
    KxDialog_FolderSelectorDialog* Open(const char* folder)
    {
        // Id 9 comes back in front of each reported path. The result may be null, and the events
        // are processed either way, so callers assert on it first.
        KxDialog_FolderSelectorDialog* d = KxDialog_FolderSelectorDialog::Show(&reports, 9, surface, root, folder);
        surface->ProcessEvents();
        return d;
    }
    static std::vector<std::string> Rows(KxGadget_List* list)
    {
        std::vector<std::string> rows;
        for (int32_t i = 0; i < list->GetCount(); ++i) rows.push_back(list->GetItemText(i));
        return rows;
    }
    // Rows are found by text because the place of a row depends on what else the folder holds. -1
    // means not found, and the caller must stop before using it as an index.
    static int32_t RowOf(KxGadget_List* list, const char* text)
    {
        for (int32_t i = 0; i < list->GetCount(); ++i)
            if (std::string(list->GetItemText(i)) == text) return i;
        return -1;
    }

    std::string documents;
    Reports reports;
};

TEST_F(FolderSelectorTest, ListsTheFolderItselfThenItsRealSubFolders)
{
    KxDialog_FolderSelectorDialog* d = Open("quenvar/mine/");
    ASSERT_NE(nullptr, d);
    EXPECT_EQ((std::vector<std::string>{"/", "Beta", "real"}), Rows(d->GetList())) << "the link is left out";
    EXPECT_STREQ("Select Folder", d->FindText("titletext")->GetText());
    EXPECT_EQ((SoftKeys{"OK", KX_KEY_SOFTKEY_OK, "Cancel", KX_KEY_SOFTKEY_CANCEL}), sound.keys);
    // The row "/" stands for the listed folder itself. Its path loses the slash that Open was
    // given, and paths stay relative instead of starting with the documents folder.
    EXPECT_EQ("quenvar/mine", d->PathOfRow("/"));
    EXPECT_EQ("quenvar/mine/real", d->PathOfRow("real"));
    Key(KX_KEY_ESCAPE);
    EXPECT_FALSE(Alive(d));
}

TEST_F(FolderSelectorTest, OkChosenRowsAndTheOkKeyReportTheSelectedFolder)
{
    struct Case
    {
        const char* folder;
        const char* row;
        int how;  // 0 the OK button, 1 Return on the list, 2 the OK soft key
        const char* report;
    };
    // An empty folder lists the top level, and a row chosen there is reported without a leading
    // slash. The last case reports the listed folder itself.
    const Case cases[] = {{"", "quenvar", 0, "9 quenvar"},
                          {"quenvar/mine", "real", 1, "9 quenvar/mine/real"},
                          {"quenvar/mine", "/", 2, "9 quenvar/mine"}};
    for (const Case& c : cases)
    {
        reports.seen.clear();
        KxDialog_FolderSelectorDialog* d = Open(c.folder);
        ASSERT_NE(nullptr, d);
        const int32_t row = RowOf(d->GetList(), c.row);
        ASSERT_GE(row, 0) << c.row;
        d->GetList()->SetSelectedIndex(row);
        if (c.how == 0) Click(d->FindButton("okbutton"));
        else if (c.how == 1)
        {
            // The list gets the focus explicitly, so the select key acts on its row whichever
            // gadget had the focus after opening.
            surface->SetFocus(d->GetList());
            Key(KX_KEY_SELECT);
        }
        else Key(KX_KEY_SOFTKEY_OK);
        EXPECT_FALSE(Alive(d)) << c.row;
        EXPECT_EQ(std::vector<std::string>{c.report}, reports.seen) << c.row;
    }
}

TEST_F(FolderSelectorTest, CancelEscapeAndOkWithoutASelectionNeverReport)
{
    for (int how = 0; how < 4; ++how)
    {
        KxDialog_FolderSelectorDialog* d = Open("quenvar/mine");
        ASSERT_NE(nullptr, d);
        // A row is selected first, so each way of cancelling has something it could report by
        // mistake. The last round clears it again: OK then still closes the dialog but stays
        // silent.
        d->GetList()->SetSelectedIndex(1);
        if (how == 0) Key(KX_KEY_ESCAPE);
        else if (how == 1) Key(KX_KEY_SOFTKEY_CANCEL);
        else if (how == 2) Click(d->FindButton("cancelbutton"));
        else
        {
            d->GetList()->ClearSelection();
            Click(d->FindButton("okbutton"));
        }
        EXPECT_FALSE(Alive(d)) << how;
    }
    EXPECT_TRUE(reports.seen.empty());
}

TEST_F(FolderSelectorTest, AFolderTextOverTheRowLimitOpensNothing)
{
    // One character more than a list row can hold. Show gives null instead of a dialog with a
    // shortened path.
    const std::string longFolder(kKxMaxListRowText + 1, 'a');
    EXPECT_EQ(nullptr, Open(longFolder.c_str()));
    EXPECT_TRUE(reports.seen.empty());
}
}  // namespace kx_folder_selector_test
