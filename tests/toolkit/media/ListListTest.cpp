/*
 * Drives the list model through its ways of getting rows: folder scans, name tables, enumerators,
 * string arrays and playlist files. Most cases build a model with the fixture's Model(), which
 * ties it to a fake view; the case then reads back the view's rows and selection next to the
 * model's own answers. The folders scanned are real ones in a temporary tree, so filters, order
 * and rereading are checked against the disk. The playlist reader and writer are also called
 * directly with texts in memory. The last case binds the model to a real gadget to check who holds
 * it once the model is gone.
 */
#include "toolkit/media/ListList.h"

#include <gtest/gtest.h>

#include <sys/time.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "base/KxFile.h"
#include "base/KxString.h"
#include "tests/toolkit/ToolkitTestSupport.h"
#include "toolkit/core/KxToolkitLimits.h"
#include "toolkit/core/KxWidget.h"
#include "toolkit/gadgets/display/KxGadget_List.h"
#include "toolkit/media/ListListView.h"
#include "toolkit/media/ListListXspf.h"

namespace
{

using Rows = std::vector<std::string>;

// The list gadget as the model sees it: rows, the selection and the calls.
class FakeView : public IListListView
{
public:
    void Clear() override
    {
        // Leaves the selections log and the refresh count alone, so a case that checks the log
        // empties it first.
        rows.clear();
        selected = -1;
    }
    int32_t AddItem(const char* text) override
    {
        rows.push_back(text);
        // The first row added selects itself, as a write to the field and not through
        // SetSelectedIndex. It therefore leaves no entry in the selections log.
        if (rows.size() == 1) selected = 0;
        return static_cast<int32_t>(rows.size()) - 1;
    }
    int32_t GetCount() override { return static_cast<int32_t>(rows.size()); }
    int32_t GetSelectedIndex() override { return selected; }
    int32_t SetSelectedIndex(int32_t index) override
    {
        // An index outside the rows is refused and the old selection stays. A valid one is logged
        // even if it was selected already, which the {7, 7} check on scrolling relies on.
        if (index < 0 || index >= GetCount()) return -999;
        selected = index;
        selections.push_back(index);
        return 0;
    }
    void Refresh() override { ++refreshes; }
    void Repaint() override {}
    void SuspendRepaint() override {}
    void ResumeRepaint() override {}
    void ShowAndFocus() override {}
    void Hide() override {}

    Rows rows;
    int32_t selected = -1;
    std::vector<int32_t> selections;
    int refreshes = 0;
};

// A model over a widget of a real context, browsing a temporary disk tree.
class MediaList : public ::testing::Test
{
protected:
    MediaList()
    {
        surface->Init(fx.adaptor);
        fx.adaptor->SetSurface(surface);
        owner = KxWidget::Create(surface);
        surface->SetRoot(owner, 640, 480);
        // Names in mixed case tell a caseless order from a byte order: by bytes "Y.wav" would
        // stand before "song.ogg" and "x.mid". The folder .hidden must not turn up in a listing.
        music = disk.MakeFolder("music");
        disk.MakeFolder("music/b");
        disk.MakeFolder("music/A");
        disk.MakeFolder("music/.hidden");
        disk.Write("music/x.mid", "m");
        disk.Write("music/Y.wav", "w");
        disk.Write("music/song.ogg", "o");
        disk.Write("music/A/inner.mid", "i");
    }
    ~MediaList() override
    {
        // This body runs before the members are destroyed, so the surface is torn down while the
        // context in fx still exists. The release comes last because TearDown still uses the
        // surface.
        surface->TearDown();
        surface->Release();
    }
    // The model gets plain pointers to the owner and to the view, and both belong to the fixture,
    // so they outlive it. Models made in one case share that view: Shown() gives the rows of
    // whichever filled it last.
    std::unique_ptr<ListList> Model(int32_t mode = 0, const char* playlist = nullptr)
    {
        auto model = std::make_unique<ListList>(mode, playlist, owner, "[NONE]", "[RANDOM]", "[RECORD]");
        model->SetListView(&view);
        return model;
    }
    // The displayed rows with the folder prefix of file rows cut away.
    Rows Shown() const { return view.rows; }

    ToolkitFixture fx;
    RecordingSurface* surface = new RecordingSurface(640, 480);
    KxWidget* owner = nullptr;
    TempFolder disk;
    std::string music;
    FakeView view;
};

int32_t OnlyMid(const char* name, void*)
{
    // The last dot counts, so "a.b.mid" passes. A name without a dot gives a null pointer and is
    // refused before the comparison.
    const char* dot = std::strrchr(name, '.');
    return dot && KxStrICmp(dot, ".mid") == 0;
}

int32_t MediaOnly(const char* name, void*)
{
    const char* dot = std::strrchr(name, '.');
    return dot && IsMediaFileExtension(dot);
}

int32_t PathUnderMusic(const char* path, void* context)
{
    // The context must point to a std::string with the folder's path. A bare name such as "x.mid"
    // fails the prefix test, so rows appear only if the scan hands over full paths. Names with
    // "song" are refused, to show that the filter still decides.
    const std::string& music = *static_cast<const std::string*>(context);
    return std::string(path).rfind(music + "/", 0) == 0 && std::string(path).find("song") == std::string::npos;
}

// Compares the last two characters with "/A", so it needs the folder's path with its slash and at
// least two characters. It refuses music/A and keeps music/b.
int32_t NotA(const char* path, void*) { return std::string(path).substr(std::string(path).size() - 2) != "/A"; }

// The null pointer ends the table; no count is passed with it.
const char* const kPinned[] = {"[NONE]", "[RANDOM]", nullptr};

}  // namespace

TEST_F(MediaList, ScanningAFolderListsRowsInOrderAndSelectsTheFirstFile)
{
    // The flag bits can be read off the rows: 4 takes away "(..)", 8 takes away the folders, 2
    // leaves out what is on the disk but keeps "(..)". The selected row is the first file, counted
    // with the rows before it: with two pinned rows, "(..)", "(A)" and "(b)" in front, song.ogg is
    // row 5. With no file listed it is row 0.
    const struct
    {
        const char* name;
        int32_t flags;
        ListList::FileFilter filter;
        const char* const* pinned;
        ListList::FolderFilter folderFilter;
        Rows shown;
        int32_t selected;
    } cases[] = {
        {"flags 0: up, folders, files in caseless order", 0, nullptr, nullptr, nullptr,
         {"(..)", "(A)", "(b)", "song.ogg", "x.mid", "Y.wav"}, 3},
        {"flag 13: files only", 13, nullptr, nullptr, nullptr, {"song.ogg", "x.mid", "Y.wav"}, 0},
        {"0x20 strips extensions", 0x20 | 4 | 8, nullptr, nullptr, nullptr, {"song", "x", "Y"}, 0},
        {"a filter by name", 0, OnlyMid, nullptr, nullptr, {"(..)", "(A)", "(b)", "x.mid"}, 3},
        {"the media test", 4, MediaOnly, nullptr, nullptr, {"(A)", "(b)", "song.ogg", "x.mid", "Y.wav"}, 2},
        {"0x40 gives the filter the path", 0x40 | 8, PathUnderMusic, nullptr, nullptr, {"(..)", "x.mid", "Y.wav"}, 1},
        {"a folder filter", 0, nullptr, nullptr, NotA, {"(..)", "(b)", "song.ogg", "x.mid", "Y.wav"}, 2},
        {"pinned rows stand first, the first file is still chosen", 0, nullptr, kPinned, nullptr,
         {"[NONE]", "[RANDOM]", "(..)", "(A)", "(b)", "song.ogg", "x.mid", "Y.wav"}, 5},
        {"flag 2: no listing", 2, nullptr, kPinned, nullptr, {"[NONE]", "[RANDOM]", "(..)"}, 0},
        {"only folders: row 0", 0, OnlyMid, nullptr, NotA, {"(..)", "(b)", "x.mid"}, 2},
    };
    for (const auto& c : cases)
    {
        auto model = Model();
        // PathUnderMusic is the one filter here that reads its context, so the others get null.
        void* context = c.filter == PathUnderMusic ? static_cast<void*>(&music) : nullptr;
        ASSERT_EQ(0, model->ScanFolder(music.c_str(), c.filter, context, c.pinned, c.flags, c.folderFilter)) << c.name;
        EXPECT_EQ(c.shown, Shown()) << c.name;
        EXPECT_EQ(c.selected, view.selected) << c.name;
        EXPECT_EQ(music, model->GetFolder()) << c.name;
    }
    // Every main row folder: row 0.
    auto model = Model();
    // This filter refuses each file, yet the folder rows stay: the file filter does not decide
    // about them. With no file left to choose, the selection falls to row 0.
    model->ScanFolder(music.c_str(), [](const char*, void*) { return 0; }, nullptr, nullptr, 0, nullptr);
    EXPECT_EQ((Rows{"(..)", "(A)", "(b)"}), Shown());
    EXPECT_EQ(0, view.selected);
}

TEST_F(MediaList, RowTextsAreFullPathsAndTheSelectedPathFollowsThem)
{
    auto model = Model();
    model->ScanFolder(music.c_str(), nullptr, nullptr, kPinned, 0, nullptr);
    // Rows 0 and 1 are pinned, 2 to 4 are "(..)", "(A)" and "(b)", 5 to 7 are the files. Pinned
    // and folder rows give back their own text, a file row its full path. Row 8 is one past the
    // end and gives null, as does -1.
    EXPECT_STREQ("[NONE]", model->GetItem(0));
    EXPECT_STREQ("(..)", model->GetItem(2));
    EXPECT_EQ(music + "/song.ogg", model->GetItem(5));
    EXPECT_EQ(nullptr, model->GetItem(8));
    EXPECT_EQ(nullptr, model->GetItem(-1));
    EXPECT_EQ(8, model->GetCount());
    KxFile path(fx.context.get());
    ASSERT_TRUE(model->GetSelectedPath(path));
    EXPECT_EQ(music + "/song.ogg", path.GetText());
    model->Select(0, false);
    ASSERT_TRUE(model->GetSelectedPath(path));
    // A row that is not a file still gets the folder and a slash put in front, so a caller must
    // recognise pinned rows before using this as a path.
    EXPECT_EQ(music + "/[NONE]", path.GetText());
    // The search compares the full path and ignores case: Y.WAV finds Y.wav in row 7. A name that
    // matches nothing gives -1.
    EXPECT_EQ(7, model->SelectByName(("" + music + "/Y.WAV").c_str(), false));
    EXPECT_EQ(-1, model->SelectByName("nothing", false));
    // From the end: the last row first, then the row, so the list scrolls up to it.
    view.selections.clear();
    // An index outside the rows is brought to the nearest end: 100 becomes 7 and -4 becomes 0.
    model->Select(100, true);
    EXPECT_EQ((std::vector<int32_t>{7, 7}), view.selections);
    view.selections.clear();
    model->Select(-4, true);
    EXPECT_EQ((std::vector<int32_t>{7, 0}), view.selections);
}

TEST_F(MediaList, ARescanOfTheSameFolderKeepsTheSelectionAndANewFolderDoesNot)
{
    auto model = Model();
    model->ScanFolder(music.c_str(), nullptr, nullptr, nullptr, 0, nullptr);
    // Row 1 is "(A)", while a fresh scan would choose row 3, the first file. The check after the
    // rescan can thus tell a kept selection from a new one.
    model->Select(1, false);
    model->ScanFolder(music.c_str(), nullptr, nullptr, nullptr, ListList::kScanRescan, nullptr);
    EXPECT_EQ(1, view.selected);
    // Without a rescan the old listing is filtered again, without the disk.
    disk.Write("music/new.mid", "n");
    // The same folder without the rescan flag: new.mid is on the disk by now but missing from the
    // rows, though it would pass the filter.
    model->ScanFolder(music.c_str(), OnlyMid, nullptr, nullptr, 0, nullptr);
    EXPECT_EQ((Rows{"(..)", "(A)", "(b)", "x.mid"}), Shown());
    model->ScanFolder(nullptr, OnlyMid, nullptr, nullptr, 0, nullptr);  // null: the current folder, reread
    EXPECT_EQ((Rows{"(..)", "(A)", "(b)", "new.mid", "x.mid"}), Shown());
    model->ScanFolder((music + "/A").c_str(), nullptr, nullptr, nullptr, 0, nullptr);
    EXPECT_EQ((Rows{"(..)", "inner.mid"}), Shown());
    // Row 1 is now inner.mid, the first file of the new folder.
    EXPECT_EQ(1, view.selected);
}

TEST_F(MediaList, UniqueModeShowsTheHoldingFolderAndKeepsOneRowPerText)
{
    auto model = Model(ListList::kModeUnique);
    // The shown text is the last folder's name, so the first two names give "A" and "B". The third
    // gives "a", which counts as the same text as "A" and is dropped. top.xml has no folder and is
    // shown by its own name.
    const char* names[] = {"packs/A/pak.xml", "packs/B/pak.xml", "PACKS/a/PAK.XML", "top.xml", nullptr};
    model->Fill(names, nullptr, nullptr, false);
    EXPECT_EQ((Rows{"A", "B", "top.xml"}), Shown());
    EXPECT_EQ(3, model->GetMainCount());
    // A length compares the first characters only; 0 never matches.
    EXPECT_EQ(0, model->AddMainRow("packs/A/other.xml", 0x7FFFFFFF, 8));
    EXPECT_EQ(3, model->AddMainRow("packs/A/other.xml", 0x7FFFFFFF, 0));
}

TEST_F(MediaList, DisplayModesAndRowPositions)
{
    auto whole = Model(ListList::kModeWhole);
    const char* names[] = {"a/b/c.mid", nullptr};
    whole->Fill(names, nullptr, nullptr, false);
    // In this mode the text is shown as it was given; the other modes in this case cut it or take
    // a separate length.
    EXPECT_EQ((Rows{"a/b/c.mid"}), Shown());

    auto display = Model(ListList::kModeDisplay);
    display->Fill(nullptr, nullptr, nullptr, false);
    // The position names the row to insert after: -1 puts the new row in front and 1000, past the
    // end, puts it last. The return value is the index the row got, so "last" becomes row 3 after
    // the three rows before it.
    EXPECT_EQ(0, display->AddMainRow("Shown Name", -1, -2));
    EXPECT_EQ(1, display->AddMainRow("x/plain.mid", 0, -1));   // after row 0
    EXPECT_EQ(0, display->AddMainRow("first", -1, 3));         // "fir"
    EXPECT_EQ(3, display->AddMainRow("last", 1000, -1));
    display->FillFromStrings(nullptr, KxStringArray(), false);  // empties
    EXPECT_EQ(0, display->GetMainCount());

    // An enumerator adds what it answers 0 for, until it answers negative.
    auto model = Model();
    int n = 0;
    // Called with the context until the answer is negative. The counter in the context is what
    // moves it on, so it must grow on skipped rows too or the fill would not end.
    model->Fill(
        nullptr,
        [](std::string& out, void* c) -> int32_t {
            int& i = *static_cast<int*>(c);
            if (i >= 4) return -1;
            out = "d/row" + std::to_string(i);
            // The answer for i = 2 is 1, so row2 is written to the string but not added. The
            // counter then stands at 3 and row3 follows.
            return i++ == 2 ? 1 : 0;
        },
        &n, false);
    EXPECT_EQ((Rows{"row0", "row1", "row3"}), Shown());
    KxStringArray strings;
    strings.Append("z/b.mid");
    strings.Append("z/A.mid");
    // The last argument asks for sorting: b.mid was appended first but is shown after A.mid. The
    // pinned rows keep their place and order in front.
    model->FillFromStrings(kPinned, strings, true);
    EXPECT_EQ((Rows{"[NONE]", "[RANDOM]", "A.mid", "b.mid"}), Shown());
    // Takes the pinned rows away as well, so not even row 0 is left.
    model->ClearAll();
    EXPECT_TRUE(Shown().empty());
    EXPECT_EQ(nullptr, model->GetItem(0));
}

TEST_F(MediaList, EnterItemComputesTheFolderAFolderRowLeadsTo)
{
    // The outer brackets mark a folder row and are cut off; inner ones belong to the name, as in
    // "(x (live))". A folder ending in a slash gets no second one. Going up cuts at the last
    // slash: "music/sub" gives "music", "/music" gives the empty text, and "music", which has no
    // slash, gives "/".
    const struct
    {
        const char* folder;
        const char* row;
        bool ok;
        const char* result;
    } cases[] = {
        {"music", "(sub)", true, "music/sub"},
        {"/music", "(..)", true, ""},
        {"music/sub", "(..)", true, "music"},
        {"music", "(..)", true, "/"},
        {"music/", "(x (live))", true, "music/x (live)"},
        {"", "(sub)", true, "/sub"},
        {"music", "x.mid", false, ""},
        {"music", "", false, ""},
    };
    for (const auto& c : cases)
    {
        auto model = Model();
        // The scan is here to give the model its folder. These are relative names and made-up
        // paths, joined as text.
        model->ScanFolder(c.folder, nullptr, nullptr, nullptr, ListList::kScanEmpty, nullptr);
        // A refused row must leave the output as it was, and this text would show a change. An
        // accepted one replaces it.
        std::string out = "unchanged";
        EXPECT_EQ(c.ok, model->EnterItem(c.row, out)) << c.folder << " " << c.row;
        EXPECT_EQ(c.ok ? c.result : "unchanged", out) << c.folder << " " << c.row;
        // EnterItem works out the target and does not go there: the model's folder stays the same
        // until a scan changes it.
        EXPECT_EQ(c.folder, model->GetFolder());
    }
    // Null: the selected row; none selected, no row.
    auto model = Model();
    std::string out;
    EXPECT_FALSE(model->EnterItem(nullptr, out));
    // A folder name that would pass the row limit is refused, not cut.
    model->ScanFolder(std::string(kKxMaxListRowText - 2, 'f').c_str(), nullptr, nullptr, nullptr, 2, nullptr);
    // The folder has the limit less 2 characters. The slash and "abc" add 4, which makes the limit
    // plus 2.
    EXPECT_FALSE(model->EnterItem("(abc)", out));
    // A folder name that is itself one character over the limit is refused by the scan with -999.
    EXPECT_EQ(-999, model->ScanFolder(std::string(kKxMaxListRowText + 1, 'f').c_str(), nullptr, nullptr, nullptr, 2,
                                      nullptr));
}

TEST_F(MediaList, GoUpShowsTheFolderTheSelectedRowLeadsTo)
{
    auto model = Model();
    model->ScanFolder(music.c_str(), OnlyMid, nullptr, nullptr, 0, nullptr);
    ASSERT_EQ(1, model->SelectByName("(A)", false));
    // Despite its name the call follows whichever folder row is selected, so it goes down into
    // "(A)" here and up again through "(..)" below.
    EXPECT_TRUE(model->GoUp());
    EXPECT_EQ(music + "/A", model->GetFolder());
    EXPECT_EQ((Rows{"(..)", "inner.mid"}), Shown());
    ASSERT_EQ(0, model->SelectByName("(..)", false));
    EXPECT_TRUE(model->GoUp());
    EXPECT_EQ(music, model->GetFolder());
    EXPECT_EQ((Rows{"(..)", "(A)", "(b)", "x.mid"}), Shown()) << "listed with the last scan's filter";
    // On a file row it offers the way up.
    model->Select(3, false);
    // x.mid in row 3 leads to no folder. The call answers false, stays in the folder and moves the
    // selection to "(..)" in row 0, so that a second call would go up.
    EXPECT_FALSE(model->GoUp());
    EXPECT_EQ(0, view.selected);
}

TEST_F(MediaList, SortByDatePutsTheNewestFirst)
{
    const std::string old = disk.Write("dated/old.mid", "o");
    const std::string mid = disk.Write("dated/mid.mid", "m");
    const std::string fresh = disk.Write("dated/fresh.mid", "f");
    const std::pair<std::string, long> times[] = {{old, 1000000}, {mid, 2000000}, {fresh, 3000000}};
    for (const auto& t : times)
    {
        // Sets both the access and the modification time, in seconds since 1970. The fixed times
        // lie far apart, so the order does not hang on how fast the files were written.
        struct timeval tv[2] = {{t.second, 0}, {t.second, 0}};
        ASSERT_EQ(0, utimes(t.first.c_str(), tv));
    }
    auto model = Model();
    model->SetSortByDate(true);
    // The folder exists by now with its three files; MakeFolder is called for the path it returns.
    // Flag 4 leaves out the "(..)" row.
    model->ScanFolder(disk.MakeFolder("dated").c_str(), nullptr, nullptr, nullptr, 4, nullptr);
    EXPECT_EQ((Rows{"fresh.mid", "mid.mid", "old.mid"}), Shown());
    model->SetSortByDate(false);
    model->ScanFolder(nullptr, nullptr, nullptr, nullptr, 4, nullptr);
    EXPECT_EQ((Rows{"fresh.mid", "mid.mid", "old.mid"}), Shown());
    model->Refresh();
    EXPECT_TRUE(model->IsRefreshRequested());
    // A count of 1 also shows that the two scans before did not call the view's Refresh
    // themselves.
    EXPECT_EQ(1, view.refreshes);
}

TEST(MediaFileExtension, KnownExtensionsCaseIgnored)
{
    for (const char* e : {".mid", ".MIDI", ".sylbrin", ".mod", ".kar", ".rtttl", ".imy", ".mfi", ".gemvane", ".Ogg",
                          ".wav", ".au", ".xmf", ".mxmf"})
        EXPECT_TRUE(IsMediaFileExtension(e)) << e;
    // The whole extension has to match, with its dot: "mid" lacks the dot, ".midx" is longer than
    // a known one and ".m" is just the start of one.
    for (const char* e : {"mid", ".mp3", "", ".midx", ".m"})
        EXPECT_FALSE(IsMediaFileExtension(e)) << e;
    EXPECT_FALSE(IsMediaFileExtension(nullptr));
}

// ---- Playlist files

TEST_F(MediaList, APlaylistRoundTripsItsRowsThroughAFileThatXmlParsersRead)
{
    const std::string path = disk / "lists/mix.xspf";
    disk.MakeFolder("lists");
    // Each row holds something that is easily spoilt on the way: markup characters, quotes,
    // two-byte UTF-8 letters, a tab, and a name that already looks escaped. The last must come
    // back as "a&amp;b", so its own ampersand has to be escaped once more in the file.
    const Rows rows = {"/media/R&B <live>.ogg", "/media/it's \"q\".mid", "/media/\xC3\xBC\xC3\xA9.wav",
                       "/media/tab\there.mid", "/media/a&amp;b.mid"};
    {
        // The block ends the model's life before the file is opened below; there is no call to
        // WritePlaylist here.
        auto model = Model(ListList::kModePlaylist, path.c_str());
        for (const std::string& r : rows) model->AddMainRow(r.c_str(), 0x7FFFFFFF, -1);
    }  // written when the model goes
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(std::string::npos, text.str().find("R&amp;B &lt;live&gt;.ogg"));
    EXPECT_EQ(0u, text.str().find("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"));

    // An XML parser of its own reads the same locations.
    const std::string script = "import sys, xml.etree.ElementTree as E\n"
                               "r = E.parse(sys.argv[1]).getroot()\n"
                               "for l in r.iter('{http://xspf.org/ns/0/}location'):\n"
                               "    sys.stdout.buffer.write(l.text.encode('utf-8') + b'\\0')\n";
    const std::string scriptPath = disk.Write("parse.py", script);
    const std::string outPath = disk / "parsed.txt";
    // Needs python3 on the machine. A script that cannot parse the file ends with a non-zero
    // status, which stops the case here.
    ASSERT_EQ(0, std::system(("python3 '" + scriptPath + "' '" + path + "' > '" + outPath + "'").c_str()));
    std::ifstream parsed(outPath, std::ios::binary);
    std::stringstream all;
    all << parsed.rdbuf();
    Rows locations;
    std::string s = all.str();
    // The script ends each location with a NUL, which a row cannot contain, unlike a tab or a
    // space. Each step takes the text up to the next NUL and starts again behind it.
    for (size_t at = 0, nul; (nul = s.find('\0', at)) != std::string::npos; at = nul + 1)
        locations.push_back(s.substr(at, nul - at));
    ASSERT_EQ(rows.size(), locations.size());
    for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ("file://" + rows[i], locations[i]);

    // Read back: the same rows in the same order.
    auto again = Model(ListList::kModePlaylist, path.c_str());
    // The rows are there without a call to ReadPlaylist. The count is asserted first because
    // GetItem answers null past the end, and the loop compares that pointer with a string.
    ASSERT_EQ(static_cast<int32_t>(rows.size()), again->GetMainCount());
    for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i], again->GetItem(static_cast<int32_t>(i)));
}

TEST_F(MediaList, PlaylistFilesThatCannotBeReadOrWrittenAreReported)
{
    auto none = Model(ListList::kModePlaylist, nullptr);
    // Without a file name both directions fail with -999, the same value as for a file that is
    // absent, empty or too large.
    EXPECT_EQ(-999, none->ReadPlaylist());
    EXPECT_EQ(-999, none->WritePlaylist());
    auto missing = Model(ListList::kModePlaylist, (disk / "absent.xspf").c_str());
    EXPECT_EQ(-999, missing->ReadPlaylist());
    disk.Write("empty.xspf", "");
    auto empty = Model(ListList::kModePlaylist, (disk / "empty.xspf").c_str());
    EXPECT_EQ(-999, empty->ReadPlaylist());
    // Too large to read: refused before it is read, the rows stay.
    const std::string big = disk.Write("big.xspf", std::string(kKxMaxPlaylistBytes + 1, ' '));
    auto large = Model(ListList::kModePlaylist, big.c_str());
    large->AddMainRow("/kept.mid", 0, -1);
    EXPECT_EQ(-999, large->ReadPlaylist());
    EXPECT_EQ(1, large->GetMainCount());
    // A folder where the file should be: the write fails and the folder stays.
    disk.MakeFolder("taken.xspf");
    auto blocked = Model(ListList::kModePlaylist, (disk / "taken.xspf").c_str());
    EXPECT_EQ(-999, blocked->WritePlaylist());
    KxStatRecord st;
    EXPECT_EQ(0, KxStat((disk / "taken.xspf").c_str(), &st));
    // The mask keeps the file type bits of the mode and drops the permissions.
    EXPECT_EQ(KX_STAT_FOLDER, st.mode & 0xF000);
}

TEST(ListListXspf, TheReaderKeepsInsideItsTextAndUndoesEscapes)
{
    // Kept as an array because a std::string built from a plain literal would end at the NUL. The
    // table passes the size less one, which leaves out the literal's own terminator.
    static const char kWithNul[] = "<location>file://a\0b</location><location>file://c<";
    const struct
    {
        const char* name;
        std::string text;
        int32_t maxRows;
        Rows rows;
    } cases[] = {
        {"nothing", "", 10, {}},
        {"no closing '<'", "<location>file:///a.mid", 10, {}},
        {"tags in any case", "<LOCATION>FILE:///a.mid</LOCATION>", 10, {"/a.mid"}},
        {"not a file location", "<location>http://x/a.mid</location>", 10, {}},
        {"escapes undone", "<location>file:///R&amp;B &lt;x&gt; &quot;&apos;&#65;&#x42;.mid</location>", 10,
         {"/R&B <x> \"'AB.mid"}},
        {"unknown and broken entities stay", "<location>file://&nbsp;&#0;&#xD800;&#;&#1114112;&</location>", 10,
         {"&nbsp;&#0;&#xD800;&#;&#1114112;&"}},
        {"the row count is capped", "<location>file://1<location>file://2<location>file://3<", 2, {"1", "2"}},
        {"a NUL inside a row drops it", std::string(kWithNul, sizeof kWithNul - 1), 10, {"c"}},
        {"an over-long row is skipped",
         "<location>file://" + std::string(kKxMaxListRowText + 1, 'x') + "</location><location>file://ok<", 10,
         {"ok"}},
        {"a short text at the end", "<location>fil<", 10, {}},
    };
    for (const auto& c : cases)
    {
        // The stale row shows that the reader replaces what the output held, also when it finds
        // nothing.
        Rows rows = {"stale"};
        EXPECT_EQ(static_cast<int32_t>(c.rows.size()),
                  ListListReadXspf(c.text.data(), static_cast<int32_t>(c.text.size()), c.maxRows, rows))
            << c.name;
        EXPECT_EQ(c.rows, rows) << c.name;
    }
    Rows rows;
    // A null text is answered with 0 rows even though the given length says 10.
    EXPECT_EQ(0, ListListReadXspf(nullptr, 10, 10, rows));
}

TEST(ListListXspf, RowsXmlCannotCarryAreLeftOutOfTheFile)
{
    // Starts at -1 so that the check proves the writer set the count itself.
    int32_t skipped = -1;
    const std::string text =
        ListListWriteXspf({"/ok.mid", std::string("/bell\x07.mid"), "/bad\xFF.mid", "/over\xC0\xAF.mid", "/fine.mid"},
                          &skipped);
    EXPECT_EQ(3, skipped);
    Rows rows;
    ListListReadXspf(text.data(), static_cast<int32_t>(text.size()), 10, rows);
    EXPECT_EQ((Rows{"/ok.mid", "/fine.mid"}), rows);
}

// ---- Bound to a real list gadget

TEST_F(MediaList, RowsReachABoundListGadgetWhichOutlivesTheModelInItsParent)
{
    KxGadgetParams_List params;
    params.mode = KxGadgetParams_List::kModeStandard;
    params.fontSize = 12;
    params.parent = owner;
    KxGadget_List* list = nullptr;
    {
        // The block ends the model before the checks below, which use the list pointer after the
        // model is gone.
        ListList model(0, nullptr, owner, "", "", "");
        ASSERT_EQ(0, model.CreateGadget(surface, &params, 10, 20, 300, 400));
        list = model.GetListGadget();
        ASSERT_NE(nullptr, list);
        EXPECT_EQ(owner, list->GetRealParent());
        EXPECT_EQ(20, list->GetPosition().y);
        model.ScanFolder(music.c_str(), OnlyMid, nullptr, nullptr, 0, nullptr);
        // Asserted before rows are read by index: "(..)", "(A)", "(b)" and x.mid.
        ASSERT_EQ(4, list->GetCount());
        EXPECT_STREQ("(b)", list->GetItemText(2));
        EXPECT_STREQ("x.mid", list->GetItemText(3));
        EXPECT_EQ(3, list->GetSelectedIndex());
        EXPECT_EQ(music + "/x.mid", model.GetSelectedItem());
        // Set on the gadget and not through the model, as a user's click would be: the model has
        // to ask the gadget for the selection.
        list->SetSelectedIndex(1);
        EXPECT_STREQ("(A)", model.GetSelectedItem());

        // Moved under another widget, hidden.
        KxWidget* panel = KxWidget::Create(surface);
        owner->AddChild(panel, 0);
        // The gadget leaves its old parent, so from here on the panel is what keeps it alive after
        // the model.
        model.AttachListAndHide(panel);
        EXPECT_EQ(panel, list->GetRealParent());
        EXPECT_FALSE(list->IsVisible());
        model.ShowAndFocus();
        EXPECT_TRUE(list->IsVisible());
    }
    // The model gave its reference back; the panel still holds the gadget.
    EXPECT_TRUE(surface->IsWidgetAlive(list));
    // The gadget holds its rows itself, so they stay readable without the model.
    EXPECT_EQ(4, list->GetCount());

    // A record without a parent: the model holds the only reference.
    KxGadgetParams_List loose;
    loose.fontSize = 12;
    ListList model(0, nullptr, owner, "", "", "");
    ASSERT_EQ(0, model.CreateGadget(surface, &loose, 0, 0, 100, 100));
    EXPECT_EQ(nullptr, model.GetListGadget()->GetRealParent());
    // A missing surface has its own answer, -998, apart from the -999 used for other failures.
    EXPECT_EQ(-998, model.CreateGadget(nullptr, &loose, 0, 0, 100, 100));
}
