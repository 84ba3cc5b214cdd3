// The file dialog built from its authored layout over a temporary folder
// tree: listing and filtering, going up, favourites, open and save checks.
#include "toolkit/dialogs/KxDialog_FileDialog.h"

#include "base/KxSystem.h"
#include "tests/common/TempFolder.h"
#include "tests/toolkit/dialogs/PopupFileDialogTestSupport.h"
#include "toolkit/gadgets/display/KxGadget_List.h"

namespace kx_dialog_file_dialog_test
{

using namespace pop_test;

namespace
{
// Keeps the call count as well as the last report, so a test can tell one report from two and no
// report from an empty one. Tests reset it by assigning a fresh PathLog, which leaves its address
// unchanged for the request that names it as receiver.
class PathLog : public IFileDialogResult
{
public:
    void OnFileDialogResult(int32_t id, const char* path) override
    {
        ++calls;
        lastId = id;
        // A std::string must not be built from a null pointer, so a null path is stored as a
        // marker that no expected path equals.
        lastPath = path ? path : "(null)";
    }
    int calls = 0;
    int32_t lastId = 0;
    std::string lastPath;
};

class FileDialogTest : public PopFileDialogTest
{
protected:
    FileDialogTest()
    {
        // b is made before A, so the order (A), (b) expected from the listing is not the order of
        // creation. t2 holds the filter's special cases: an extension longer than .mid and a name
        // with no extension.
        tree.MakeFolder("t1/b");
        tree.MakeFolder("t1/A");
        tree.Write("t1/x.mid", "x");
        tree.Write("t1/y.wav", "y");
        tree.Write("t2/song.midi", "s");
        tree.Write("t2/README", "r");
        tree.Write("t2/tune.kar", "k");
    }
    // Returns whatever Show returns, which is null for a refused request, so callers assert before
    // using it. Each request carries id 12 and the fixture's log. Setting noFavouritesFirst starts
    // the dialog on the file list; FavouriteFolders leaves it unset and finds the favourites
    // instead.
    KxDialog_FileDialog* Open(const std::string& folder, const std::string& name = "", uint32_t flags = 0,
                              const char* types = "*.mid")
    {
        KxFileDialogRequest r;
        r.flags = flags;
        r.types = types;
        r.folder = folder;
        r.name = name;
        r.noFavouritesFirst = 1;
        r.requestId = 12;
        r.receiver = &log;
        return KxDialog_FileDialog::Show(root, r);
    }
    // Reads the stored row text, where folders stand in brackets and files do not. The favourites
    // test reads GetDisplayText as well to check what is drawn.
    static std::vector<std::string> Rows(KxGadget_List* list)
    {
        std::vector<std::string> rows;
        for (int32_t i = 0; i < list->GetCount(); ++i) rows.push_back(list->GetItemText(i));
        return rows;
    }
    // Copies the text into a std::string so that EXPECT_EQ compares characters and not pointers.
    static std::string Field(KxGadget* g) { return g->GetText(); }

    TempFolder tree;
    PathLog log;
};

std::vector<std::string> Strings(std::initializer_list<const char*> list) { return {list.begin(), list.end()}; }

// Files come in the listing's order: compare them sorted.
std::vector<std::string> SortedAfter(std::vector<std::string> rows, size_t first)
{
    // The first rows keep their place, so a test can still demand "(..)" at the top: with first =
    // 1 only rows 1 and up are sorted. The size check keeps begin() + first inside the vector when
    // the list is shorter than expected.
    if (rows.size() > first) std::sort(rows.begin() + static_cast<std::ptrdiff_t>(first), rows.end());
    return rows;
}
}  // namespace

TEST_F(FileDialogTest, ListsFoldersFirstThenTheFilesTheTypesAdmit)
{
    KxDialog_FileDialog* d = Open(tree / "t1");
    ASSERT_NE(nullptr, d) << "the authored layout builds";
    EXPECT_EQ("", d->GetBuildError());
    // t1 also holds y.wav, which the type *.mid drops. Folders are not filtered by type.
    EXPECT_EQ(Strings({"(..)", "(A)", "(b)", "x.mid"}), Rows(d->GetFileList()));
    EXPECT_EQ(d->GetFileList(), surface->GetFocus()) << "open mode focuses the list";
    EXPECT_EQ(d, sound.TopDialog());
    EXPECT_EQ("OK", sound.left);
    EXPECT_LT(d->GetFileList()->GetPosition().y + d->GetFileList()->GetHeight(), d->GetFolderField()->GetPosition().y)
        << "the list ends above the folder field";

    // The types are set before the folder's notification, so the new listing uses both. song.midi
    // gets in because *.mid is not the last pattern, tune.kar equals the last one, and README has
    // no extension to test.
    d->GetTypesField()->SetText("*.mid;*.kar");
    d->GetFolderField()->SetText((tree / "t2").c_str());
    d->OnTextChanged(d->GetFolderField(), 0, 32052, nullptr);
    EXPECT_EQ(Strings({"(..)", "README", "song.midi", "tune.kar"}), SortedAfter(Rows(d->GetFileList()), 1));
}

TEST(FileDialogTypes, TypeFilterTable)
{
    struct Case
    {
        const char* types;
        const char* name;
        bool passes;
    };
    // The first two rows hold the same two patterns in opposite order: .midi starts with .mid,
    // which is enough while a ';' follows the pattern and not enough at the end of the list.
    const Case cases[] = {
        {"*.mid;*.kar", "song.midi", true},   // a pattern before ';' admits longer extensions
        {"*.kar;*.mid", "song.midi", false},  // the last one must be equal
        {"*.mid", "README", true},            // no extension: always
        {"*.mid", "x.MID", true},
        {"*.mid", "y.wav", false},
        {"*.*", "y.wav", true},
        {"*.mid;*.*", "y.wav", true},
        {"", "y.wav", true},                  // types without '.': everything
        {"*.mid", "archive.tar.mid", true},   // the last '.' of the name
        {"*.mid", ".mid", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.passes, KxDialog_FileDialog::TypeMatches(c.types, c.name)) << c.types << " / " << c.name;
}

TEST(FileDialogTypes, GoingUpTable)
{
    struct Case
    {
        const char* folder;
        bool moves;
        const char* parent;
    };
    // The result keeps its slash for a relative parent ("music/") and for the root, but not for
    // "/a". A path that ends in a slash gives itself back and still counts as a move, and so does
    // "/". Without a slash there is nothing to cut, so "music" does not move.
    const Case cases[] = {
        {"music/sub", true, "music/"}, {"/music", true, "/"}, {"music/", true, "music/"},
        {"/a/b", true, "/a"},          {"/", true, "/"},      {"music", false, ""},
    };
    for (const Case& c : cases)
    {
        std::string parent;
        EXPECT_EQ(c.moves, KxDialog_FileDialog::ParentFolder(c.folder, parent)) << c.folder;
        // The output is compared only after a successful move; the empty parent in the last row is
        // a filler and no promise about what a failed call leaves behind.
        if (c.moves) EXPECT_EQ(c.parent, parent) << c.folder;
    }
}

TEST_F(FileDialogTest, UpAndIntoFoldersThroughTheList)
{
    KxDialog_FileDialog* d = Open(tree / "t1");
    ASSERT_NE(nullptr, d);
    KxGadget_List* files = d->GetFileList();
    // Selecting and notifying are two steps: the notification carries no row, so the dialog acts
    // on the one selected beforehand. Row 0 is the way up, which puts the first folder at 1.
    files->SetSelectedIndex(1);  // (A)
    files->Notify(32050);
    EXPECT_EQ(tree / "t1/A", Field(d->GetFolderField()));
    // t1/A is empty, so the way up is its single row, and taking it must give back the exact text
    // of t1 without a slash at the end.
    EXPECT_EQ(Strings({"(..)"}), Rows(files));
    files->SetSelectedIndex(0);  // (..)
    files->Notify(32050);
    EXPECT_EQ(tree / "t1", Field(d->GetFolderField()));

    d->GetFolderField()->SetText("/");
    d->ListFolder();
    // Row 0 has to exist before its text is read, hence the assertion that stops the test.
    ASSERT_GT(files->GetCount(), 0);
    EXPECT_STRNE("(..)", files->GetItemText(0)) << "no going up from /";
    d->GoUp();
    EXPECT_EQ("/", Field(d->GetFolderField()));
}

TEST_F(FileDialogTest, OpenClearsAnUnknownNameSaveKeepsIt)
{
    struct Case
    {
        uint32_t flags;
        const char* name;
        const char* after;
        // The row expected to be selected. The list is (..), (A), (b), x.mid, so 3 is the matched
        // file, while 0 is where the selection rests when the name matches no row.
        int32_t selected;
    };
    const Case cases[] = {
        {0, "nosuch.mid", "", 0},
        {KX_FILEDIALOG_SAVE, "nosuch.mid", "nosuch.mid", 0},
        {0, "X.MID", "x.mid", 3},  // matched without case, the field keeps what was typed
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        KxDialog_FileDialog* d = Open(tree / "t1", c.name, c.flags);
        ASSERT_NE(nullptr, d);
        // For the matched row the field must still show the typed capitals, so it is compared with
        // that literal and not with the after column.
        if (c.selected == 3)
            EXPECT_EQ("X.MID", Field(d->GetNameField()));
        else
            EXPECT_EQ(c.after, Field(d->GetNameField()));
        EXPECT_EQ(c.selected, d->GetFileList()->GetSelectedIndex());
        if (c.flags & KX_FILEDIALOG_SAVE) EXPECT_EQ(d->GetNameField(), surface->GetFocus());
        // Each round closes its dialog and pumps before the next one opens over the same root, so
        // focus and selection checked in a round belong to that round's dialog.
        d->CancelDialog();
        Pump();
    }
}

TEST_F(FileDialogTest, ConfirmingAndChecking)
{
    struct Case
    {
        const char* name;
        uint32_t flags;
        const char* file;
        bool reported;
        // The result code tells the endings apart: 1 for a confirmed path, -1 for a check that
        // failed. The cancel test below expects 0.
        int32_t code;
    };
    // With KX_FILEDIALOG_CHECK the path must exist and be of the right kind: a folder if
    // KX_FILEDIALOG_MUST_BE_FOLDER is set, otherwise a file. So A passes with both flags and fails
    // with the check alone. KX_FILEDIALOG_SAVE does not excuse a missing file once the check is
    // on; without the check a new name goes through.
    const Case cases[] = {
        {"a file row", 0, "x.mid", true, 1},
        {"check: the file exists", KX_FILEDIALOG_CHECK, "x.mid", true, 1},
        {"check + folder on a file closes silently", KX_FILEDIALOG_CHECK | KX_FILEDIALOG_MUST_BE_FOLDER, "x.mid",
         false, -1},
        {"check + folder on a folder", KX_FILEDIALOG_CHECK | KX_FILEDIALOG_MUST_BE_FOLDER, "A", true, 1},
        {"check on a folder that must not be one", KX_FILEDIALOG_CHECK, "A", false, -1},
        {"check on a missing file", KX_FILEDIALOG_CHECK | KX_FILEDIALOG_SAVE, "new.mid", false, -1},
        {"save a new name", KX_FILEDIALOG_SAVE, "  new.mid  ", true, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        log = PathLog();
        KxDialog_FileDialog* d = Open(tree / "t1", "", c.flags);
        ASSERT_NE(nullptr, d);
        d->GetNameField()->SetText(c.file);
        d->OnTextChanged(d->GetNameField(), 0, 32052, c.file);  // Return in the name field
        // A failed check closes the dialog just as a good name does. The difference lies in the
        // code and in whether the receiver was called.
        EXPECT_TRUE(d->IsFinished());
        EXPECT_FALSE(d->IsVisible());
        EXPECT_EQ(c.code, d->GetResultCode());
        EXPECT_EQ(c.reported ? 1 : 0, log.calls);
        // Works out the name the dialog should report, without outer spaces. For "  new.mid  " the
        // first erase drops 2 characters, the last letter is then at 6, and the second erase cuts
        // from 7.
        std::string trimmed = c.file;
        trimmed.erase(0, trimmed.find_first_not_of(' '));
        trimmed.erase(trimmed.find_last_not_of(' ') + 1);
        if (c.reported)
        {
            EXPECT_EQ(tree / ("t1/" + trimmed), log.lastPath);
            EXPECT_EQ(12, log.lastId);
        }
        // The dialog has already left the dialog stack before Pump runs; its widget is checked as
        // dead only afterwards, so d stays usable for the checks above.
        EXPECT_EQ(nullptr, sound.TopDialog());
        Pump();
        EXPECT_FALSE(surface->IsWidgetAlive(d));
    }
}

TEST_F(FileDialogTest, ChoosingAFileRowConfirmsItAndCancelReportsNothing)
{
    KxDialog_FileDialog* d = Open(tree / "t1");
    ASSERT_NE(nullptr, d);
    // Row 3 is x.mid. The same notification that enters a folder confirms the dialog when the
    // selected row is a file.
    d->GetFileList()->SetSelectedIndex(3);
    d->GetFileList()->Notify(32050);
    EXPECT_EQ(1, log.calls);
    EXPECT_EQ(tree / "t1/x.mid", log.lastPath);

    log = PathLog();
    d = Open(tree / "t1");
    ASSERT_NE(nullptr, d);
    Key(d, KX_KEY_ESCAPE);
    EXPECT_TRUE(d->IsFinished());
    EXPECT_EQ(0, d->GetResultCode());
    EXPECT_EQ(0, log.calls);
}

TEST_F(FileDialogTest, AFullPathInTheNameSplitsAndAMissingFolderBecomesItsParent)
{
    // The folder given is t2, but the path in the name field wins and its two parts replace both
    // fields.
    KxDialog_FileDialog* d = Open(tree / "t2", tree / "t1/x.mid");
    ASSERT_NE(nullptr, d);
    EXPECT_EQ(tree / "t1", Field(d->GetFolderField()));
    EXPECT_EQ("x.mid", Field(d->GetNameField()));
    d->CancelDialog();

    d = Open(tree / "t1/gone");
    ASSERT_NE(nullptr, d);
    EXPECT_EQ(tree / "t1", Field(d->GetFolderField()));
}

TEST_F(FileDialogTest, FavouriteFolders)
{
    // Three recent files give two favourites, because the first two share the parent /songs/a.
    const std::vector<std::string> recent = {"/songs/a/one.mid", "/songs/a/two.mid", "/songs/b/three.mid"};
    KxFileDialogRequest r;
    r.types = "*.mid";
    r.folder = tree / "t1";
    r.extraFavourite = "/extra";
    r.recentFiles = &recent;
    r.receiver = &log;
    KxDialog_FileDialog* d = KxDialog_FileDialog::Show(root, r);
    ASSERT_NE(nullptr, d);
    ASSERT_NE(nullptr, d->GetFavouritesList());
    // Asked from the same context as the dialog's, since the documents folder differs between
    // machines and cannot be written into the expected rows.
    const std::string documents = KxGetDocumentsFolder(fx.context.get()).GetText();
    EXPECT_EQ((std::vector<std::string>{"/songs/a", "/songs/b", tree / "t1", "/extra", documents, "/"}),
              Rows(d->GetFavouritesList()))
        << "recent parents, initial, extra, documents, then the catalogue's 17; no repeats";
    EXPECT_TRUE(d->FavouritesShown()) << "open mode opens on the favourites";
    EXPECT_FALSE(d->GetFileList()->IsVisible());
    EXPECT_EQ(d->GetFavouritesList(), surface->GetFocus());
    EXPECT_STREQ("/songs/a", d->GetFavouritesList()->GetDisplayText(0)) << "shown whole, with its leading '/'";
    EXPECT_STREQ(documents.c_str(), d->GetFavouritesList()->GetDisplayText(4));
    EXPECT_STREQ("/", d->GetFavouritesList()->GetDisplayText(5));

    // Row 3 is "/extra". Choosing a favourite puts it in the folder field and swaps the lists,
    // whereas OK on a file name would finish the dialog.
    d->GetFavouritesList()->SetSelectedIndex(3);
    Key(d, KX_KEY_SOFTKEY_OK);  // OK on the favourites chooses the row
    EXPECT_FALSE(d->IsFinished());
    EXPECT_EQ("/extra", Field(d->GetFolderField()));
    EXPECT_FALSE(d->FavouritesShown());
    EXPECT_TRUE(d->GetFileList()->IsVisible());

    // Cancel after the home button returns to the files; a second cancel closes.
    KxGadget* home = d->FindButton("homebutton");
    ASSERT_NE(nullptr, home);
    home->Press();
    EXPECT_TRUE(d->FavouritesShown());
    Key(d, KX_KEY_ESCAPE);
    EXPECT_FALSE(d->IsFinished());
    EXPECT_FALSE(d->FavouritesShown());
    Key(d, KX_KEY_ESCAPE);
    EXPECT_TRUE(d->IsFinished());
    EXPECT_EQ(0, log.calls);
}

TEST_F(FileDialogTest, OverLongNamesAreRefusedNotCut)
{
    // One character over the limit refuses the request as a whole, and no dialog is made.
    EXPECT_EQ(nullptr, Open(std::string(kKxMaxFileDialogPath + 1, 'a')));
    KxDialog_FileDialog* d = Open(tree / "t1", "", KX_FILEDIALOG_SAVE);
    ASSERT_NE(nullptr, d);
    // The name alone is exactly at the limit, but joined to the folder it is too long. The dialog
    // is already open by then, so the refusal shows as code -1 with no report.
    const std::string name(kKxMaxFileDialogPath, 'n');
    d->GetNameField()->SetText(name.c_str());
    d->Ok();
    EXPECT_EQ(-1, d->GetResultCode());
    EXPECT_EQ(0, log.calls);
}

}  // namespace kx_dialog_file_dialog_test
