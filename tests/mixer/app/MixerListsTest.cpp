// The content and mix lists: entry kinds, the hidden folders, both orders,
// the painter, the mix list with its options and delete modes, a chosen file
// put into a cell, and the renaming of content files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "mixer/app/BrevlinLists.h"
#include "mixer/cache/AudioCacheEntry.h"
#include "mixer/grid/mm_cellinfo.h"
#include "tests/mixer/MixerAppTestSupport.h"
#include "tests/mixer/mix/MixFormsSupport.h"
#include "toolkit/core/KxGraphicsContext.h"
#include "toolkit/gadgets/display/KxGadgetParams_Display.h"
#include "toolkit/media/ListList.h"

namespace
{
// Drives the mixer's content and mix lists with fake list views and real files under the test
// world's documents folder. The fixture makes one whole-mode list and one content list, ties each
// to a FakeListView and registers both with the app, which then fills the views when a test calls
// RebuildMixList or ScanContentFolder. Tests write their files before asking for a rebuild, then
// read the rows and the selection straight from the views. The plain tests call the classifying,
// filtering and comparing functions directly and need no app. The renaming test works on files and
// alert texts alone.
class MixerListsTest : public MixFormsTest
{
public:
    // The base runs first because the lists are built with its app. Both lists get their views
    // before SetLists, so the app is handed lists that already have somewhere to put their rows.
    void SetUp() override
    {
        MixFormsTest::SetUp();
        mixList = new ListList(ListList::kModeWhole, nullptr, app, "", "", "");
        contentList = new ListList(0, nullptr, app, "", "", "");
        mixList->SetListView(&mixView);
        contentList->SetListView(&contentView);
        app->SetLists(mixList, contentList);
    }
    // The lists are taken from the app while it still exists, so the base's teardown works on an
    // app that no longer refers to them. The views are members and outlive this call.
    void TearDown() override
    {
        app->SetLists(nullptr, nullptr);
        MixFormsTest::TearDown();
    }
    // Takes a path relative to the documents folder and makes the missing parent folders, without
    // which the stream could not open the file. An existing file is overwritten. The unnamed
    // stream closes at the end of its statement, so the text is on disk when the call returns.
    void MakeFile(const std::string& rel, const std::string& text = "x")
    {
        std::filesystem::create_directories(std::filesystem::path(world.Doc(rel)).parent_path());
        std::ofstream(world.Doc(rel)) << text;
    }
    // Sets the write time to that many seconds before now, so a larger number means an older file.
    // Tests that check the newest-first order need this: two files written back to back may carry
    // times too close to tell apart.
    void SetAge(const std::string& rel, int seconds)
    {
        const auto now = std::filesystem::file_time_type::clock::now();
        std::filesystem::last_write_time(world.Doc(rel), now - std::chrono::seconds(seconds));
    }
    // The rows of the mix list under the paks folder of the documents (the
    // built-in archives may list their own mixes among them).
    std::vector<std::string> OwnRows(const std::vector<std::string>& wanted) const
    {
        // The result keeps the order of the view, not that of `wanted`. Comparing it with `wanted`
        // therefore checks order as well as presence: a missing row makes it shorter, a doubled
        // row longer, and rows from elsewhere are left out.
        std::vector<std::string> out;
        for (const std::string& row : mixView.rows)
            if (std::find(wanted.begin(), wanted.end(), row) != wanted.end())
                out.push_back(row);
        return out;
    }

    FakeListView mixView, contentView;
    // Both pointers are null until SetUp has run.
    ListList* mixList = nullptr;
    ListList* contentList = nullptr;
};

// Reads the bytes unchanged. A file that cannot be opened gives an empty string, the same as an
// empty file, so callers compare with a text that is not empty.
std::string MixFilesReadFileForLists(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Both folders end in a slash, so a file name can be appended directly. They are relative to the
// documents folder and go through world.Doc for a path on disk.
const std::string kListsUser = "quenvar/brevlin/paks/User_Content/";
const std::string kListsRar = "quenvar/brevlin/paks/KX_RarAre7/";
}  // namespace

// The start of the text decides the kind. Blank space before a bracketed command changes it from
// kBrevlinEntryCommand1 to kBrevlinEntryCommand2, as `-[DELETE MIX]` against a tab and `-[CLEAR]`
// shows. A sign before `<` makes an option, while `<back` without one is a command.
TEST(MixerListEntries, KindsFollowTheEntryText)
{
    struct Case
    {
        const char* text;
        int32_t kind;
    };
    // The file with a whole path shows that the kind prefix is looked for after the last slash:
    // `b_Beat.wav` counts although the text starts with a folder. `x` shows that a name too short
    // for a prefix is still a plain file. The bytes C2 A0 are a no-break space in UTF-8.
    const Case cases[] = {
        {"(loops)", kBrevlinEntryFolder},
        {"(..)", kBrevlinEntryFolder},
        {"+<OPTIONS>", kBrevlinEntryOption},
        {"-<OPTIONS>", kBrevlinEntryOption},
        {"-[DELETE MIX]", kBrevlinEntryCommand1},
        {"[Pak HOME]:\xC2\xA0Rar Are 7", kBrevlinEntryCommand1},
        {"<back", kBrevlinEntryCommand1},
        {"  [x]", kBrevlinEntryCommand2},
        {"\t-[CLEAR]", kBrevlinEntryCommand2},
        {"l_Soft_melody-ks.sylbrin", kBrevlinEntryKindFile},
        {"quenvar/brevlin/paks/KX_RarAre7/b_Beat.wav", kBrevlinEntryKindFile},
        {"Soft.wav", kBrevlinEntryFile},
        {"x", kBrevlinEntryFile},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.kind, BrevlinClassifyListEntry(c.text)) << c.text;
}

// A result of 0 hides the folder. That takes the paks root, one pak name and then exactly
// `messages`, with or without a leading slash. A folder below it, a capital M, or the same name
// under fx or under another root stays shown.
TEST(MixerListEntries, OnlyThePaksMessagesFoldersAreHidden)
{
    struct Case
    {
        const char* path;
        int32_t shown;
    };
    const Case cases[] = {
        {"quenvar/brevlin/paks/KX_RarAre7/messages", 0},
        {"/quenvar/brevlin/paks/KX_RarAre7/messages", 0},
        {"quenvar/brevlin/paks/KX_RarAre7/loops", 1},
        {"quenvar/brevlin/paks/KX_RarAre7/messages/old", 1},
        {"quenvar/brevlin/paks/KX_RarAre7/Messages", 1},
        {"quenvar/brevlin/paks/KX_RarAre7", 1},
        {"quenvar/brevlin/fx/messages", 1},
        {"other/paks/KX_RarAre7/messages", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.shown, ContentFolderFilter(c.path)) << c.path;
}

// Names with a one-letter kind prefix form the first group, and each group is ordered without
// regard to case. Ignoring case over the whole list would instead put `Alpha.mid` before
// `b_Beat.wav`, and plain byte order would put it before everything else.
TEST(MixerListEntries, KindPrefixedFilesComeFirstThenCaseIsIgnored)
{
    std::vector<ListListRow> rows;
    for (const char* text : {"zeta.wav", "b_Beat.wav", "Alpha.mid", "l_Soft_melody-ks.sylbrin", "beta.ogg", "a_z.wav"})
    {
        ListListRow row;
        row.text = text;
        rows.push_back(row);
    }
    // The comparison takes row pointers and returns a signed number. Testing for below zero gives
    // the strict less-than that std::stable_sort requires; allowing zero would break that
    // requirement for equal entries.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const ListListRow& a, const ListListRow& b) { return CompareContentListEntries(&a, &b) < 0; });
    std::vector<std::string> order;
    for (const ListListRow& row : rows)
        order.push_back(row.text);
    EXPECT_EQ(std::vector<std::string>({"a_z.wav", "b_Beat.wav", "l_Soft_melody-ks.sylbrin", "Alpha.mid", "beta.ogg",
                                        "zeta.wav"}),
              order);
}

// Each case paints one row and reads back the recorded fill and text: the background and text
// colours, the font, and the text after shortening.
TEST_F(MixerListsTest, EntriesArePaintedWithTheirListsColoursAndShortenedTexts)
{
    // Two separate fonts let the test see which one the painter picked, as each records its own
    // draws.
    FakeFont font, special;
    KxGraphicsContext ctx(nullptr, world.surface.get(), 640, 920);
    BrevlinSkin* skin = S().skin;
    ASSERT_NE(nullptr, skin);
    // Keeps the low 24 bits, so colours are compared by red, green and blue alone, whatever the
    // top byte holds.
    auto colour = [&](const char* element, const char* name) {
        return static_cast<uint32_t>(skin->GetSkinValue(element, name)) & 0xFFFFFFu;
    };
    struct Case
    {
        int32_t list;
        const char* text;
        bool selected;
        const char* shown;
        uint32_t fore, back;
        bool specialFont;
    };
    // Selection swaps the two colours of an entry. The content list drops the kind prefix and the
    // extension, so `l_Soft_melody-ks.sylbrin` shows as `Soft_melody-ks`; the mix list drops the
    // folders and `.brevlin`, and gives the user's own mixes other colours than a pak's. Another
    // list keeps its text whole. A bare `.brevlin` also stays, since shortening it would leave
    // nothing to show.
    const Case cases[] = {
        {BrevlinListPaintContext::kContentList, "l_Soft_melody-ks.sylbrin", false, "Soft_melody-ks",
         colour("colours", "cfxtextc"), colour("list", "lbc"), false},
        {BrevlinListPaintContext::kContentList, "l_Soft_melody-ks.sylbrin", true, "Soft_melody-ks",
         colour("list", "lbc"), colour("colours", "cfxtextc"), false},
        {BrevlinListPaintContext::kContentList, "(loops)", false, "(loops)", colour("list", "ltc"),
         colour("list", "lbc"), false},
        {BrevlinListPaintContext::kContentList, "Pad.wav", true, "Pad", colour("list", "lbc"), colour("list", "ltc"),
         false},
        {BrevlinListPaintContext::kContentList, "+<OPTIONS>", false, "+<OPTIONS>", colour("list", "lstectc"),
         colour("list", "lstecbc"), true},
        {BrevlinListPaintContext::kContentList, "[Pak HOME]:\xC2\xA0Rar", false, "[Pak HOME]:\xC2\xA0Rar",
         colour("list", "lsttc"), colour("list", "lstbc"), true},
        {BrevlinListPaintContext::kContentList, "  [x]", false, "  [x]", colour("list", "lst2tc"),
         colour("list", "lst2bc"), true},
        {BrevlinListPaintContext::kMixList, "quenvar/brevlin/paks/User_Content/My Song.brevlin", false, "My Song",
         colour("list", "lsttc"), colour("list", "lstbc"), false},
        {BrevlinListPaintContext::kMixList, "quenvar/brevlin/paks/KX_RarAre7/Example-RarAre7-A.brevlin", false,
         "Example-RarAre7-A", colour("list", "ltc"), colour("list", "lbc"), false},
        {BrevlinListPaintContext::kOtherList, "Reverb.fxm", false, "Reverb.fxm", colour("list", "ltc"),
         colour("list", "lbc"), false},
        {BrevlinListPaintContext::kMixList, ".brevlin", false, ".brevlin", colour("list", "ltc"),
         colour("list", "lbc"), false},
    };
    // The skin's list colours differ where the test tells them apart.
    ASSERT_NE(colour("list", "ltc"), colour("list", "lbc"));
    // If these two were equal, a kind-prefixed file painted in the plain text colour would go
    // unnoticed.
    ASSERT_NE(colour("colours", "cfxtextc"), colour("list", "ltc"));
    for (const Case& c : cases)
    {
        // The records are emptied for each case, because the checks below expect exactly one fill
        // and one text for a single entry.
        font.draws.clear();
        special.draws.clear();
        world.surface->Clear();
        BrevlinListPaintContext paint;
        paint.app = app;
        paint.list = c.list;
        paint.font = &font;
        paint.specialFont = &special;
        KxListPaintInfo info;
        info.context = &paint;
        info.ctx = &ctx;
        info.part = KxListPaintInfo::kPartRow;
        info.state = c.selected ? KxListPaintInfo::kHighlighted : 0;
        info.x = 0;
        info.y = 100;
        info.w = 640;
        info.h = 48;
        info.text = c.text;
        PaintListEntry(&info);
        // One fill has to cover the whole row, given as x, y, width and height: 0, 100, 640, 48,
        // the same numbers as in the paint info.
        const auto fills = world.surface->Calls("fillrect");
        ASSERT_EQ(1u, fills.size()) << c.text;
        EXPECT_EQ(c.back, fills[0].colour) << c.text;
        EXPECT_EQ(std::vector<int64_t>({0, 100, 640, 48}), fills[0].v) << c.text;
        FakeFont& used = c.specialFont ? special : font;
        ASSERT_EQ(1u, used.draws.size()) << c.text;
        EXPECT_EQ(c.shown, used.draws[0].text) << c.text;
        EXPECT_EQ(c.fore, used.draws[0].colour) << c.text;
        // The text starts 5 pixels inside the row's left edge, which is at 0 here.
        EXPECT_EQ(5, used.draws[0].x) << c.text;
    }
    // A help list without a help viewer paints nothing.
    world.surface->Clear();
    // A font is supplied, so a missing font cannot be what keeps the row unpainted. Not even the
    // background fill may be recorded.
    BrevlinListPaintContext help;
    help.app = app;
    help.list = BrevlinListPaintContext::kHelpList;
    help.font = &font;
    KxListPaintInfo info;
    info.context = &help;
    info.ctx = &ctx;
    info.text = "Help";
    PaintListEntry(&info);
    EXPECT_TRUE(world.surface->calls.empty());
}

// The user's mixes are ordered by write time and the others by the bytes of their paths. Capitals
// sort before small letters there, so B, C and Example come before `a.brevlin`. The extension
// counts in either case, which lets `C.BREVLIN` in, but it has to be the last one, which keeps
// `D.brevlin.txt` out.
TEST_F(MixerListsTest, UserMixesComeFirstNewestFirstAndOthersByTheirWholePaths)
{
    MakeFile(kListsUser + "Older.brevlin");
    MakeFile(kListsUser + "Newer.brevlin");
    SetAge(kListsUser + "Older.brevlin", 120);
    SetAge(kListsUser + "Newer.brevlin", 60);
    MakeFile(kListsRar + "Example-RarAre7-A.brevlin");
    MakeFile(kListsRar + "a.brevlin");
    MakeFile(kListsRar + "B.brevlin");
    MakeFile(kListsRar + "C.BREVLIN");
    MakeFile(kListsRar + "notes.txt");
    MakeFile(kListsRar + "D.brevlin.txt");
    app->GetSaveName().Clear();

    app->RebuildMixList();
    ASSERT_FALSE(mixView.rows.empty());
    EXPECT_EQ("+<OPTIONS>", mixView.rows[0]);
    // Listed in the expected order, since OwnRows returns the rows as the view has them.
    const std::vector<std::string> wanted = {
        kListsUser + "Newer.brevlin", kListsUser + "Older.brevlin", kListsRar + "B.brevlin",
        kListsRar + "C.BREVLIN",      kListsRar + "Example-RarAre7-A.brevlin", kListsRar + "a.brevlin"};
    EXPECT_EQ(wanted, OwnRows(wanted));
    // User mixes stand before every other mix.
    ASSERT_GE(mixView.rows.size(), 3u);
    // Row 0 is the options entry, so the mixes start at row 1.
    EXPECT_EQ(kListsUser + "Newer.brevlin", mixView.rows[1]);
    EXPECT_EQ(kListsUser + "Older.brevlin", mixView.rows[2]);
    for (const std::string& row : mixView.rows)
    {
        // Looked for in the whole view, because OwnRows would silently drop an unwanted row.
        EXPECT_EQ(std::string::npos, row.find("notes.txt"));
        EXPECT_EQ(std::string::npos, row.find("D.brevlin.txt"));
    }

    // Touching the older mix makes it the newest.
    SetAge(kListsUser + "Older.brevlin", 0);
    // The new file time shows in the rows after the list has been built again.
    app->RebuildMixList();
    EXPECT_EQ(kListsUser + "Older.brevlin", mixView.rows[1]);
}

// The steps build on each other: opening a mix sets the selection, which blocks the options;
// selecting the first entry frees them; an option then starts delete mode. Changing an early step
// changes what the later ones act on.
TEST_F(MixerListsTest, TheLastMixIsSelectedAndDeleteModeListsAndDeletesOnlyUserMixes)
{
    MakeFile(kListsUser + "Mine.brevlin");
    MakeFile(kListsUser + "Other.brevlin");
    MakeFile(kListsRar + "Example-RarAre7-A.brevlin");

    // Opening a mix from the list makes it the selected entry of the rebuilt list.
    const std::string rar = kListsRar + "Example-RarAre7-A.brevlin";
    app->OnMixListSelect(5, rar.c_str());
    app->RebuildMixList();
    // A selection below zero turned into size_t would be a huge index, so the test stops here if
    // nothing is selected.
    ASSERT_GE(mixView.selected, 0);
    EXPECT_EQ(rar, mixView.rows[static_cast<size_t>(mixView.selected)]);

    // Options: toggled only while the first entry is selected.
    EXPECT_EQ(mixView.selected, app->ToggleMixListOptions(1));
    // The opened mix is still the selected row, so the call above hands back that row and leaves
    // the options closed.
    EXPECT_FALSE(app->IsMixListOptionsShown());
    // With row 0 selected the same call opens the options, returns 0 and turns the leading plus of
    // the entry into a minus.
    mixList->Select(0, false);
    EXPECT_EQ(0, app->ToggleMixListOptions(1));
    EXPECT_TRUE(app->IsMixListOptionsShown());
    EXPECT_EQ("-<OPTIONS>", mixView.rows[0]);
    EXPECT_EQ(0, mixView.selected);

    // Delete mode lists the user's mixes only.
    app->OnMixListSelect(1, mixView.rows[1].c_str());
    // Row 1, directly under the opened options entry, is what switched the mode. The test stops if
    // it did not, as the deletions below depend on it.
    ASSERT_TRUE(app->IsMixListDeleteMode());
    // The whole view is compared, so the options entry and the mixes of other paks must be gone.
    // The text of message 38 takes row 0 as a header.
    EXPECT_EQ(std::vector<std::string>({app->GetMessageText(38), kListsUser + "Mine.brevlin",
                                        kListsUser + "Other.brevlin"}),
              mixView.rows);
    // Rows are found by their whole path. DeleteSelectedMix takes no argument and acts on whatever
    // row is selected.
    mixList->SelectByName((kListsUser + "Other.brevlin").c_str(), false);
    app->DeleteSelectedMix();
    EXPECT_FALSE(std::filesystem::exists(world.Doc(kListsUser + "Other.brevlin")));
    EXPECT_TRUE(std::filesystem::exists(world.Doc(kListsUser + "Mine.brevlin")));
    // The deletion also refreshes the view and puts the selection back on the header, so a second
    // call does not run on into the next mix.
    EXPECT_EQ(std::vector<std::string>({app->GetMessageText(38), kListsUser + "Mine.brevlin"}), mixView.rows);
    EXPECT_EQ(0, mixView.selected);

    // The header entry and a row outside the user's pak delete nothing.
    app->DeleteSelectedMix();
    EXPECT_TRUE(std::filesystem::exists(world.Doc(kListsUser + "Mine.brevlin")));
    // Delete mode would not list this row itself, so it is put straight into the view. The header
    // and `Mine.brevlin` hold rows 0 and 1, which makes it row 2, and only its path can tell the
    // deletion to leave it alone.
    mixView.rows.push_back(rar);
    mixView.selected = 2;
    app->DeleteSelectedMix();
    EXPECT_TRUE(std::filesystem::exists(world.Doc(rar)));
}

// Follows one pak from the scan to a filled cell, then checks that a refused choice leaves the
// cell and the browse folder as they were.
TEST_F(MixerListsTest, TheContentListShowsTheHomeLabelAndHidesMessagesFolders)
{
    MakeFile(kListsRar + "pak.xml", "<pak tempo=\"90\" root=\"C\" scale=\"Major\"> </pak>");
    MakeFile(kListsRar + "messages/bv.txt");
    MakeFile(kListsRar + "loops/l_Soft_melody-ks.sylbrin");
    MakeFile(kListsRar + "zeta.wav");
    MakeFile(kListsRar + "c_Chord.mid");
    MakeFile(kListsRar + "readme.txt");
    // The files must be on disk before the rescan, and the pak must be current before the list is
    // filled, because the scan below is given no folder.
    app->RescanPaks();
    ASSERT_TRUE(app->SelectPak("KX_RarAre7", 2, false));

    // With a null folder the scan starts where the app last was: the chosen pak here, and the
    // loops folder after a file has been taken from it.
    app->ScanContentFolder(contentList, nullptr, false, 0);
    ASSERT_FALSE(contentView.rows.empty());
    EXPECT_EQ(app->GetWindowTitle().GetText(), contentView.rows[0]);
    EXPECT_EQ(kBrevlinEntryCommand1, BrevlinClassifyListEntry(contentView.rows[0].c_str()));
    // Looks into the view at the time of the call, so it can be used again after the list has been
    // filled anew.
    const auto has = [&](const char* row) {
        return std::find(contentView.rows.begin(), contentView.rows.end(), row) != contentView.rows.end();
    };
    EXPECT_TRUE(has("(loops)"));
    EXPECT_FALSE(has("(messages)"));
    EXPECT_FALSE(has("readme.txt"));
    // A missing row gives the number of rows, which would make a false "comes later". Both names
    // are therefore asserted to be present before their places are compared.
    const auto at = [&](const char* row) {
        return std::find(contentView.rows.begin(), contentView.rows.end(), row) - contentView.rows.begin();
    };
    ASSERT_TRUE(has("c_Chord.mid"));
    ASSERT_TRUE(has("zeta.wav"));
    EXPECT_LT(at("c_Chord.mid"), at("zeta.wav"));

    // A file chosen from the loops folder goes into the selected cell and
    // makes that folder the one the list starts in.
    S().selX = 2;
    S().selY = 3;
    contentList->Select(2, false);
    const std::string chosen = kListsRar + "loops/l_Soft_melody-ks.sylbrin";
    EXPECT_EQ(0, app->AssignContentToCell(chosen.c_str()));
    EXPECT_STREQ(chosen.c_str(), app->GetCellInfo(2, 3)->vars.content.GetText());
    EXPECT_STREQ((kListsRar + "loops").c_str(), app->GetBrowseFolder().GetText());
    // A value is kept for each grid row: row 3, which took the content, gives 2, and row 4, which
    // took none, gives -1.
    EXPECT_EQ(2, app->GetRowListEntry(3));
    EXPECT_EQ(-1, app->GetRowListEntry(4));
    app->ScanContentFolder(contentList, nullptr, false, 0);
    EXPECT_TRUE(has("l_Soft_melody-ks.sylbrin"));

    // A chosen path longer than a mix can keep is refused with a message:
    // the cell and the browse folder stay.
    const std::string deep = kListsRar + std::string(300, 'd') + "/x.wav";
    // The folder prefix has 32 characters, so with 300 for the folder name and 6 for `/x.wav` the
    // path is 338 long. The refusal returns -999.
    EXPECT_EQ(-999, app->AssignContentToCell(deep.c_str()));
    EXPECT_STREQ("Content not allowed", app->GetLastAlertHeading().GetText());
    EXPECT_STREQ(chosen.c_str(), app->GetCellInfo(2, 3)->vars.content.GetText());
    EXPECT_STREQ((kListsRar + "loops").c_str(), app->GetBrowseFolder().GetText());

    // Putting the content again keeps the cell's content.
    app->ReplaceCellContent(2, 3);
    EXPECT_STREQ(chosen.c_str(), app->GetCellInfo(2, 3)->vars.content.GetText());
}

// Each built-in pak, made current, lists its content in the chooser, and a
// file chosen from it goes into the selected cell and loads: audio decoded,
// documents and MIDI files with a player.
TEST_F(MixerListsTest, EveryBuiltInPakOpensInTheChooserAndItsContentLoads)
{
    const struct
    {
        const char* folder;
        const char* item;
        // True for the .ogg and .wav items, which must end as a decoded cache entry. The .mid,
        // .gemvane and .sylbrin items must have a player instead.
        bool audio;
    } paks[] = {
        {"KX_BellsMetalsArps", "l_EmPiano_lead-as.sylbrin", false},
        {"KX_DedizIvori1", "c_Drone-k.gemvane", false},
        {"KX_ZN_RizArure1", "c_Marimba walk-k.gemvane", false},
        {"KX_RizArure1_OWt", "l_120-Marimba hook-k.ogg", true},
        {"KX_ZN_RizArure2", "l_Square arp-k.gemvane", false},
        {"KX_RizArure2_OWt", "d_126-Open hat kit-s.ogg", true},
        {"KX_ZN_VozAroriviz1", "c_Choir swells-k.gemvane", false},
        {"KX_VozAroriviz1_Synth", "sine wave developer.sylbrin", false},
        {"KX_RarAre1_DMaj", "b_96-Round bass-o.wav", true},
        {"KX_RarAre2_DMaj", "l_Saw plex-k.sylbrin", false},
        {"KX_RarAre3_DMaj", "Kalimba steps.mid", false},
        {"KX_RarAre4_DMaj", "b_92-Fretless bass-o.wav", true},
        {"KX_RarAre5_DMaj", "Vibes call.mid", false},
        {"KX_RarAre6", "Droplets.mid", false},
        {"KX_RarAre7", "l_Soft_melody-ks.sylbrin", false},
        {"KX_RuviZured1", "l_Night piano-k.gemvane", false},
        {"KX_RuviZured2", "d_140-Busy kit-s.wav", true},
    };
    // The same cell is used for each pak, so every round also replaces the content of the one
    // before. Comparing the cell's path afterwards shows that the new file really took its place.
    S().selX = 2;
    S().selY = 3;
    for (const auto& p : paks)
    {
        SCOPED_TRACE(p.folder);
        ASSERT_TRUE(app->SelectPak(p.folder, 2, false));
        // The folder path has no slash at its end, so one is added when the chosen file's path is
        // put together below.
        const std::string folder = app->GetCurrentPak().folderPath.GetText();
        EXPECT_EQ(std::string("quenvar/brevlin/paks/") + p.folder, folder);
        app->ScanContentFolder(contentList, folder.c_str(), false, 0);
        const auto row = std::find(contentView.rows.begin(), contentView.rows.end(), p.item);
        // Without this stop, a missing item would select a row past the end of the list.
        ASSERT_NE(contentView.rows.end(), row) << p.item;
        contentList->Select(static_cast<int32_t>(row - contentView.rows.begin()), false);
        const std::string chosen = folder + "/" + p.item;
        ASSERT_EQ(0, app->AssignContentToCell(chosen.c_str()));
        // Loading is a separate call after the assignment. The failure flag, the cache entry and
        // the player are read only once it has run.
        app->LoadCellContent(2, 3);
        const CellVariableData& v = app->GetCellInfo(2, 3)->vars;
        EXPECT_STREQ(chosen.c_str(), v.content.GetText());
        EXPECT_EQ(0, v.loadFailed);
        if (p.audio)
        {
            // Stops before the next line would read through a null entry.
            ASSERT_NE(nullptr, v.cacheEntry);
            EXPECT_EQ(AudioCacheEntry::kDecoded, v.cacheEntry->kind);
        }
        else
        {
            EXPECT_NE(nullptr, v.player);
        }
    }
}

// The source is given relative to the documents folder, the target as a full path. Each outcome is
// checked three ways: by the return value, by the alert text and by what is left on disk.
TEST_F(MixerListsTest, RenamingCopiesThenDeletesAndNeverReplacesAFile)
{
    MakeFile("quenvar/brevlin/fx/Old.fxm", "<fx one/>");
    MakeFile("quenvar/brevlin/fx/Taken.fxm", "<fx two/>");
    const std::string taken = world.Doc("quenvar/brevlin/fx/Taken.fxm");
    // The target exists, so the rename is refused and both files keep their contents.
    EXPECT_EQ(-999, app->RenameContentFile("quenvar/brevlin/fx/Old.fxm", taken.c_str(), true));
    EXPECT_STREQ("You cannot use that name!", app->GetLastListAlert().GetText());
    EXPECT_EQ("<fx two/>", MixFilesReadFileForLists(taken));
    EXPECT_TRUE(std::filesystem::exists(world.Doc("quenvar/brevlin/fx/Old.fxm")));

    const std::string target = world.Doc("quenvar/brevlin/fx/New.fxm");
    EXPECT_EQ(0, app->RenameContentFile("quenvar/brevlin/fx/Old.fxm", target.c_str(), true));
    EXPECT_STREQ("File Renamed OK!", app->GetLastListAlert().GetText());
    EXPECT_EQ("<fx one/>", MixFilesReadFileForLists(target));
    EXPECT_FALSE(std::filesystem::exists(world.Doc("quenvar/brevlin/fx/Old.fxm")));

    // A source that cannot be read must not leave an empty target behind.
    EXPECT_EQ(-999, app->RenameContentFile("quenvar/brevlin/fx/Missing.fxm",
                                           world.Doc("quenvar/brevlin/fx/M2.fxm").c_str(), true));
    EXPECT_STREQ("Could not read from file...", app->GetLastListAlert().GetText());
    EXPECT_FALSE(std::filesystem::exists(world.Doc("quenvar/brevlin/fx/M2.fxm")));

    // A target folder that does not exist: the copy fails and the old file stays.
    EXPECT_EQ(-999, app->RenameContentFile("quenvar/brevlin/fx/New.fxm",
                                           world.Doc("quenvar/brevlin/nofolder/N.fxm").c_str(), true));
    EXPECT_STREQ("Could not write to file...", app->GetLastListAlert().GetText());
    // The source here is the file the successful rename made. Deleting it after a failed copy
    // would lose its only copy, so the deletion has to depend on the copy's success.
    EXPECT_TRUE(std::filesystem::exists(target));
}
