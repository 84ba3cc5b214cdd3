/*
 * Feeds small hand-made skin texts to the mixer skin loader and checks the grid, positions,
 * colours, limits and images it reads from them. A text is put together from replaceable parts,
 * mounted in a folder of its own and loaded against a recording surface whose size sets the scale,
 * so a test changes one part and then asks the skin for the result. Loading has to succeed before
 * cells can be queried; cell images are a separate step after it. The last two tests start the
 * whole mixer engine instead and check the built-in skin and the image files it names.
 */
#include "mixer/skin/BrevlinSkin.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "mixer/skin/BrevlinSkinLimits.h"
#include "tests/mixer/MixerTestSupport.h"
#include "toolkit/adaptor/KxImage.h"

namespace
{
// A skin text with the required elements; parts can be replaced.
struct SkinText
{
    // Same size as the default surface of Load, so both scales are 1 unless a test changes one of
    // the two.
    std::string screen = "640,920";
    // Eight visible columns make a table of nine, indices 0 to 8. Tracks start on row 1 and their
    // cells on column 2, so columns 2 to 5 of rows 1 to 12 hold content.
    std::string grid = "<grid viscellsx=\"8\" cellsy=\"14\" trackcount=\"12\" cellsintrack=\"4\" firsttrackcellx=\"2\" "
                       "firsttrackcelly=\"1\" fxcolind=\"7\" tracks=\"0xff000000,_,20,0:0xff00ff00,_\"></grid>";
    // Entries are column, row, kind, and either position may be a range with both ends included.
    // The second entry sets 4 x 12 = 48 cells to kind 15, a count other tests rely on.
    std::string cellList = "0,0,29:2-5,1-12,15:7,0-1,17:7,2-12,17";
    // Left empty, the attribute is not written at all, which differs from writing an empty one.
    std::string magic;
    // Eight pairs of first and last pixel, both inclusive, for a table of nine columns: the ninth
    // column has no pair.
    std::string boundsX = "0,79:80,159:160,239:240,319:320,399:400,479:480,559:560,639";
    // Empty means fourteen rows of 56 pixels worked out in Text(), starting at 60.
    std::string boundsY;
    std::string ui = "<ui fontcell=\"17\" specialcol=\"0x123456\"></ui>";
    // Optional elements, placed just before the root closes.
    std::string extra;
    std::string raw;  // when set, the whole text

    // Builds the text from the parts unless raw is set. A test can therefore store the result in
    // raw, damage it there, and have the damaged text loaded unchanged.
    std::string Text() const
    {
        if (!raw.empty())
            return raw;
        std::string by = boundsY;
        // Row r runs from 60 + 56r to 55 pixels further on: row 1 is 116 to 171, row 13 is 788 to
        // 843.
        if (by.empty())
            for (int r = 0; r < 14; ++r)
                by += (r ? ":" : "") + std::to_string(60 + r * 56) + "," + std::to_string(60 + r * 56 + 55);
        return "<mmskin><screen size=\"" + screen + "\"></screen>" + grid + "<celllist value=\"" + cellList + "\"" +
               (magic.empty() ? "" : " magic=\"" + magic + "\"") + "></celllist><cellboundsx value=\"" + boundsX +
               "\"></cellboundsx><cellboundsy value=\"" + by +
               "\"></cellboundsy><volcell></volcell><list x=\"10\" w=\"101\"></list><ksplash></ksplash>"
               "<splash></splash><vis></vis><draw barx=\"17\"></draw>" +
               ui + extra + "</mmskin>";
    }
};

class SkinTest : public ::testing::Test
{
protected:
    // Loads the text as "test/skin/skin.xml" on a surface of that size.
    int32_t Load(const SkinText& text, int32_t w = 640, int32_t h = 920,
                 std::vector<std::pair<std::string, std::string>> files = {})
    {
        // Each load gets its own folder: an earlier mount would win a lookup.
        const std::string folder = "test/skin" + std::to_string(++m_loads);
        // Callers write paths under "test/skin/" without knowing the numbered folder. Skipping
        // nine characters keeps the slash, so on the first load "test/skin/a.png" becomes
        // "test/skin1/a.png". Other paths, such as "test/img/mote.png", stay as they are.
        for (auto& f : files)
            if (f.first.rfind("test/skin/", 0) == 0)
                f.first = folder + f.first.substr(9);
        files.push_back({folder + "/skin.xml", text.Text()});
        fx.Mount(files);
        surface = std::make_unique<RecordingSurface>(w, h);
        surface->Init(fx.adaptor);
        skin = std::make_unique<BrevlinSkin>(nullptr, fx.context.get(), surface.get(), "quenvar/brevlin/skins");
        return skin->Load((folder + "/skin.xml").c_str(), "");
    }
    void TearDown() override
    {
        // The skin was given a bare pointer to the surface, so it goes first.
        skin.reset();
        surface.reset();
    }
    // Counts over the full table, including the ninth column outside the visible eight. Needs a
    // successful Load before it.
    int32_t CountKind(int32_t kind) const
    {
        int n = 0;
        for (int32_t r = 0; r < skin->GetRowCount(); ++r)
            for (int32_t c = 0; c < skin->GetColumnCount(); ++c)
                n += skin->GetCell(c, r)->kind == kind ? 1 : 0;
        return n;
    }

    // Declared first and so destroyed last: the surface and the skin are both set up from its
    // adaptor and context.
    ToolkitFixture fx;
    std::unique_ptr<RecordingSurface> surface;
    std::unique_ptr<BrevlinSkin> skin;
    int m_loads = 0;
};

TEST_F(SkinTest, CellListRangesAndTheirEnds)
{
    struct Case
    {
        const char* name;
        const char* list;
        // How many cells of kind 15 and of kind 29 the whole table should hold after the load.
        int32_t kind15, kind29;
    };
    // A bad entry does not fail the load: what came before it stays and what follows is dropped.
    // In the second case 0,0 keeps kind 29, while the valid 2,1,15 after the backwards range has
    // no effect. A column outside the table is merely skipped, so 8,1 after 9,1 still counts. The
    // clipped range fills the table, 9 x 14 = 126 cells.
    const Case cases[] = {
        {"range", "2-5,1-12,15", 48, 0},
        {"backwards range ends the list", "0,0,29:5-2,1,15:2,1,15", 0, 1},
        {"missing value ends the list", "0,0,29:2,1:2,2,15", 0, 1},
        {"column past the grid changes nothing", "9,1,15:8,1,15", 1, 0},
        {"later entries override", "2-5,1-12,15:2,1,29", 47, 1},
        // Walked only inside the grid: a full walk of the range takes minutes.
        {"ranges past the grid are clipped", "0-2147483647,-2147483648-2147483647,15", 126, 0},
    };
    for (const Case& c : cases)
    {
        SkinText t;
        t.cellList = c.list;
        ASSERT_EQ(0, Load(t)) << c.name;
        EXPECT_EQ(c.kind15, CountKind(15)) << c.name;
        EXPECT_EQ(c.kind29, CountKind(29)) << c.name;
        EXPECT_EQ(9, skin->GetColumnCount());
        EXPECT_EQ(nullptr, skin->GetCell(9, 1)) << c.name;
    }
}

TEST_F(SkinTest, RequiredElementsAndRefusedGrids)
{
    struct Case
    {
        const char* name;
        // Pointer to the member of SkinText that the case replaces, so one table can cover
        // different elements.
        std::string SkinText::*part;
        std::string value;
    };
    // The refused sums, worked out: 14 tracks from row 1 would need 15 rows where there are 14; 8
    // cells from column 2 would end at column 9 where the last is 8. With the largest integers a
    // 32-bit sum such as 2 + 2147483647 would wrap to a negative number and pass a plain "greater
    // than" test, which is why the numbers are bounded before they are added.
    const Case cases[] = {
        {"self-closing grid", &SkinText::grid, "<grid viscellsx=\"8\" cellsy=\"14\"/>"},
        {"too many columns", &SkinText::grid, "<grid viscellsx=\"20\" cellsy=\"14\"></grid>"},
        {"the largest integer of columns", &SkinText::grid, "<grid viscellsx=\"2147483647\" cellsy=\"14\"></grid>"},
        {"too many rows", &SkinText::grid, "<grid viscellsx=\"8\" cellsy=\"21\"></grid>"},
        {"tracks past the rows", &SkinText::grid,
         "<grid viscellsx=\"8\" cellsy=\"14\" trackcount=\"14\" firsttrackcelly=\"1\"></grid>"},
        {"content cells past the columns", &SkinText::grid,
         "<grid viscellsx=\"8\" cellsy=\"14\" trackcount=\"12\" cellsintrack=\"8\" firsttrackcellx=\"2\"></grid>"},
        {"FX column past the table", &SkinText::grid, "<grid viscellsx=\"8\" cellsy=\"14\" fxcolind=\"9\"></grid>"},
        // Each number is bounded before the sums that check it.
        {"the largest integer of cells in a track", &SkinText::grid,
         "<grid viscellsx=\"8\" cellsy=\"14\" trackcount=\"12\" cellsintrack=\"2147483647\" firsttrackcellx=\"4\"></grid>"},
        {"the largest integer of a first cell", &SkinText::grid,
         "<grid viscellsx=\"8\" cellsy=\"14\" cellsintrack=\"4\" firsttrackcellx=\"2147483647\"></grid>"},
        {"the largest integer of a first row", &SkinText::grid,
         "<grid viscellsx=\"8\" cellsy=\"14\" trackcount=\"12\" firsttrackcelly=\"2147483647\"></grid>"},
        {"sums that wrap below zero", &SkinText::grid,
         "<grid viscellsx=\"8\" cellsy=\"14\" trackcount=\"2\" cellsintrack=\"2147483647\" "
         "firsttrackcellx=\"2147483647\" firsttrackcelly=\"2147483647\"></grid>"},
        {"no ui", &SkinText::ui, ""},
    };
    for (const Case& c : cases)
    {
        SkinText t;
        t.*(c.part) = c.value;
        EXPECT_EQ(kBrevlinSkinRefused, Load(t)) << c.name;
    }
    // Every required element, its end tag misspelt (so it is not found).
    for (const char* name : {"grid", "celllist", "cellboundsx", "cellboundsy", "volcell", "list", "ksplash", "splash",
                             "vis", "draw", "ui"})
    {
        SkinText t;
        // raw is still empty here, so this stores the text built from the parts; from then on the
        // edited copy is what gets loaded.
        t.raw = t.Text();
        // Searching with the leading "</" keeps "list" from matching the end of "</celllist>" and
        // "splash" from matching "</ksplash>".
        const std::string end = std::string("</") + name + ">";
        const size_t at = t.raw.find(end);
        ASSERT_NE(std::string::npos, at) << name;
        t.raw.replace(at, end.size(), std::string("</") + name + "_>");
        EXPECT_EQ(kBrevlinSkinRefused, Load(t)) << name;
    }
    // A text past the size bound is refused as a whole.
    ASSERT_EQ(0, Load(SkinText()));
    std::string big = SkinText().Text();
    // Padded with spaces to exactly the bound, which must still be accepted; one more space makes
    // the text that must be refused. Both have the same elements, so size is the one difference.
    const std::string fits = big + std::string(static_cast<size_t>(kBrevlinSkinMaxTextBytes) - big.size(), ' ');
    big = fits + " ";
    // Parsed directly rather than through Load, on a new skin for each text, so neither result
    // depends on what an earlier parse left behind. The surface is the one from the load above.
    BrevlinSkin fresh(nullptr, fx.context.get(), surface.get(), "quenvar/brevlin/skins");
    EXPECT_EQ(kBrevlinSkinRefused, fresh.ParseMixerSkin(big.data(), static_cast<int32_t>(big.size())));
    BrevlinSkin fresh2(nullptr, fx.context.get(), surface.get(), "quenvar/brevlin/skins");
    EXPECT_EQ(0, fresh2.ParseMixerSkin(fits.data(), static_cast<int32_t>(fits.size())));
}

TEST_F(SkinTest, BoundsPastTheLimitAreIgnored)
{
    SkinText t;
    // Eight default pairs and thirty more make 38, well past the twenty that are read. The first
    // added pair lands on column 8, the last of the table.
    for (int i = 0; i < 30; ++i)
        t.boundsX += ":1,2";
    ASSERT_EQ(0, Load(t));
    EXPECT_EQ(560, skin->GetCell(7, 1)->x);
    EXPECT_EQ(1, skin->GetCell(8, 1)->x);  // the ninth pair; the ones past the twentieth are never read
}

TEST_F(SkinTest, RectanglesKeepTheirSizeOnTheDesignScreen)
{
    ASSERT_EQ(0, Load(SkinText()));
    // Column 2 has the pair 160,239 and row 1 the pair 116,171, which gives 80 x 56.
    const mm_cellinfo* cell = skin->GetCell(2, 1);
    EXPECT_EQ(160, cell->x);
    EXPECT_EQ(80, cell->w);  // last - first + 1
    EXPECT_EQ(116, cell->y);
    EXPECT_EQ(56, cell->h);
    EXPECT_EQ(17, skin->GetSkinValue("draw", "barx"));
    EXPECT_EQ(17, skin->GetSkinValue("ui", "fontcell"));
    EXPECT_FLOAT_EQ(1.0f, skin->GetScaleX());
    // Columns without bounds get 0.
    EXPECT_EQ(0, skin->GetCell(8, 1)->w);
}

TEST_F(SkinTest, RescalingHalvesByTruncation)
{
    SkinText text;
    // The numbers are odd so that halving shows the rounding: 51 gives 25.5, kept as 25, where
    // rounding to nearest would give 26.
    text.extra = "<help vx=\"51\" vy=\"33\" vf=\"17\" hbwi=\"3\" hbwh=\"3\"></help>"
                 "<gadgets sliderindent=\"9\" sliderkw=\"11\" sliderkh=\"13\" dfs=\"21\" "
                 "listgrabber_fixedheight=\"15\" masox=\"7\" masoy=\"5\" masow=\"101\" masoh=\"41\"></gadgets>";
    ASSERT_EQ(0, Load(text, 320, 460));
    // The base skin's own metrics follow.
    EXPECT_EQ(25, skin->GetHelp().vx);
    EXPECT_EQ(1, skin->GetHelp().hbwi);
    EXPECT_EQ(16, skin->GetHelp().vy);
    EXPECT_EQ(8, skin->GetHelp().vf);
    EXPECT_EQ(3, skin->GetHelp().hbwh);  // not rescaled
    EXPECT_EQ(4, skin->GetValue(23));    // sliderindent
    EXPECT_EQ(5, skin->GetValue(25));    // sliderkw
    EXPECT_EQ(6, skin->GetValue(26));    // sliderkh
    EXPECT_EQ(10, skin->GetValue(22));   // dfs
    EXPECT_EQ(7, skin->GetValue(19));    // listgrabber_fixedheight
    EXPECT_EQ(3, skin->GetMaso().x);
    EXPECT_EQ(2, skin->GetMaso().y);
    EXPECT_EQ(50, skin->GetMaso().w);
    EXPECT_EQ(20, skin->GetMaso().h);
    EXPECT_FLOAT_EQ(0.5f, skin->GetScaleX());
    EXPECT_FLOAT_EQ(0.5f, skin->GetScaleY());
    EXPECT_EQ(8, skin->GetSkinValue("draw", "barx"));   // 17 -> 8
    EXPECT_EQ(8, skin->GetSkinValue("ui", "fontcell"));  // 17 -> 8
    EXPECT_EQ(5, skin->GetSkinValue("list", "x"));
    EXPECT_EQ(50, skin->GetSkinValue("list", "w"));      // 101 -> 50
    // The edges are halved first and the size is then taken as their plain difference, without the
    // + 1 of an unscaled skin. Row 1: 116 becomes 58, 171 becomes 85, and 85 - 58 = 27.
    const mm_cellinfo* cell = skin->GetCell(2, 1);
    EXPECT_EQ(80, cell->x);
    EXPECT_EQ(119, cell->lastX);  // 239 -> 119
    EXPECT_EQ(39, cell->w);       // last - first after rescaling
    EXPECT_EQ(58, cell->y);
    EXPECT_EQ(85, cell->lastY);
    EXPECT_EQ(27, cell->h);
}

// A skin drawn for a 1 x 1 screen scales by 640 and 920: coordinates past the
// int32 range are held to it (the conversion of such a float is undefined).
TEST_F(SkinTest, RescalingHoldsHugeCoordinatesToTheIntegerRange)
{
    SkinText text;
    text.screen = "1,1";
    // Column 0 starts at 0 and ends at the largest integer, so its width is held there too. Column
    // 1 starts at the smallest, and its end of 1 scales normally to 640.
    text.boundsX = "0,2147483647:-2147483648,1";
    text.extra = "<help vx=\"2147483647\" vy=\"-2147483648\"></help>";
    ASSERT_EQ(0, Load(text, 640, 920));
    EXPECT_EQ(INT32_MAX, skin->GetCell(0, 1)->lastX);
    EXPECT_EQ(INT32_MAX, skin->GetCell(0, 1)->w);
    EXPECT_EQ(INT32_MIN, skin->GetCell(1, 1)->x);
    EXPECT_EQ(640, skin->GetCell(1, 1)->lastX);
    EXPECT_EQ(10880, skin->GetSkinValue("draw", "barx"));  // 17 x 640
    EXPECT_EQ(INT32_MAX, skin->GetHelp().vx);
    EXPECT_EQ(INT32_MIN, skin->GetHelp().vy);
}

TEST_F(SkinTest, CellLookup)
{
    // Indices below and above the table are treated differently. Row -1 gives the global cell
    // whatever the column; a lower row falls back to row 0, and column -5 to column 1. Past the
    // last row or column the answer is null, so a caller must check for it.
    ASSERT_EQ(0, Load(SkinText()));
    EXPECT_EQ(skin->GetGlobalCell(), skin->GetCell(-1, -1));
    EXPECT_EQ(skin->GetGlobalCell(), skin->GetCell(3, -1));
    EXPECT_EQ(18, skin->GetCell(3, -1)->kind);
    EXPECT_EQ(18, skin->GetCell(3, -1)->advancedKind);
    EXPECT_EQ(skin->GetCell(1, 2), skin->GetCell(-5, 2));
    EXPECT_EQ(skin->GetCell(4, 0), skin->GetCell(4, -7));
    EXPECT_EQ(nullptr, skin->GetCell(0, 14));
    EXPECT_EQ(nullptr, skin->GetCell(9, 0));
    EXPECT_EQ(nullptr, skin->GetCell(100, 3));
    // Kind 17 on rows 0 and 1 of a column records row 1.
    int32_t column = 0, row = 0;
    skin->GetSpecialPosition(17, &column, &row);
    EXPECT_EQ(1, row);
    skin->GetSpecialPosition(29, &column, &row);  // not recorded
    EXPECT_EQ(-1, column);
    // This skin has no cell of kind 4. The answer is -1 just as for kind 29, which is on the grid
    // but not recorded, so -1 does not prove that a kind is absent.
    skin->GetSpecialPosition(4, &column, &row);
    EXPECT_EQ(-1, column);
    EXPECT_EQ(-1, row);
}

TEST_F(SkinTest, AdvancedKindsAndTheToolsPosition)
{
    SkinText t;
    // The range 4-3 runs backwards and ends the list, as in the cell list, so the last entry for
    // cell 5,0 is not applied.
    t.extra = "<celladvlist value=\"3,13,5:1-2,0,22:4-3,0,9:5,0,9\"></celladvlist>";
    ASSERT_EQ(0, Load(t));
    EXPECT_EQ(5, skin->GetCell(3, 13)->advancedKind);
    // Advanced kinds are kept apart from plain ones: setting 5 here leaves the plain kind at 0.
    EXPECT_EQ(0, skin->GetCell(3, 13)->kind);
    EXPECT_EQ(22, skin->GetCell(2, 0)->advancedKind);
    EXPECT_EQ(0, skin->GetCell(5, 0)->advancedKind);  // after the backwards range
    int32_t column = 0, row = 0;
    skin->GetSpecialPosition(5, &column, &row);  // advanced kind 5 records the tools cell
    EXPECT_EQ(3, column);
    EXPECT_EQ(13, row);
    skin->GetSpecialPosition(22, &column, &row);  // advanced kinds record nothing else
    EXPECT_EQ(-1, column);
}

TEST_F(SkinTest, TrackTableAndDefaults)
{
    SkinText t;
    t.extra = "<close tfs=\"42\"></close>";
    ASSERT_EQ(0, Load(t));
    // The grid text lists two tracks and gives the second no message, hence -1 for it. Asking for
    // the colour of a track past the table gives 0 instead of failing.
    ASSERT_EQ(2u, skin->GetTrackTable().size());
    EXPECT_EQ(0xFF000000u, skin->GetTrackColour(0));
    EXPECT_EQ(20, skin->GetTrackTable()[0].message);
    EXPECT_EQ(0, skin->GetTrackTable()[0].alignment);
    EXPECT_EQ(0xFF00FF00u, skin->GetTrackColour(1));
    EXPECT_EQ(-1, skin->GetTrackTable()[1].message);
    EXPECT_EQ(0u, skin->GetTrackColour(2));
    // The text has no colours element, so these four take the specialcol of the ui element. The
    // pan bar's fill does not follow it.
    for (const char* c : {"titletextc", "timetextc", "helptextc", "volbarfillc"})
        EXPECT_EQ(0x123456, skin->GetSkinValue("colours", c)) << c;
    EXPECT_EQ(0xFF0000, skin->GetSkinValue("colours", "panbarfillc"));
    // Not in the text but worked out from tfs: 42 gives 44.
    EXPECT_EQ(44, skin->GetSkinValue("close", "ts"));
    EXPECT_EQ(-1, skin->GetSkinValue("close", "ti1"));
}

TEST_F(SkinTest, DefaultsWorkedOutFromHugeNumbersAreHeld)
{
    SkinText t;
    // The ui number feeds the help item depth of the list and tfs feeds ts. Starting from the
    // largest integer, a result that wrapped would show up as negative.
    t.ui = "<ui fontviewhelp=\"2147483647\"></ui>";
    t.extra = "<close tfs=\"2147483647\"></close>";
    ASSERT_EQ(0, Load(t));
    EXPECT_EQ(INT32_MAX, skin->GetSkinValue("close", "ts"));
    EXPECT_EQ(INT32_MAX, skin->GetSkinValue("list", "helpitemdepth"));
}

TEST_F(SkinTest, CountsPastTheLimitsAreIgnored)
{
    SkinText t;
    std::string tracks;
    for (int i = 0; i < 30; ++i)
        tracks += (i ? ":" : "") + std::string("0x10,_,1,1");
    // Thirty track entries against a bound of twenty, and nine magic areas against five. The
    // surplus is dropped and the load still succeeds.
    t.grid = "<grid viscellsx=\"8\" cellsy=\"14\" tracks=\"" + tracks + "\"></grid>";
    for (int i = 0; i < 9; ++i)
        t.magic += (i ? ":" : "") + std::string("1,2,3,4,k");
    ASSERT_EQ(0, Load(t));
    EXPECT_EQ(20u, skin->GetTrackTable().size());
    EXPECT_EQ(5u, skin->GetMagicAreas().size());
    EXPECT_EQ('k', skin->GetMagicAreas()[0].key);

    // Grid lines and cell list entries past their bounds are not read.
    SkinText lines;
    std::string value;
    for (int32_t i = 0; i < kBrevlinSkinMaxLines + 50; ++i)
        value += (i ? ":" : "") + std::string("1,2,3,4,0xff");
    lines.extra = "<celllines value=\"" + value + "\"></celllines>";
    lines.cellList.clear();
    // Uses up the whole entry bound on cell 0,0, so the entry for cell 2,1 is the first one past
    // it. Kind 29 on 0,0 shows that the list itself was read.
    for (int32_t i = 0; i < kBrevlinSkinMaxListEntries; ++i)
        lines.cellList += "0,0,29:";
    lines.cellList += "2,1,15";
    ASSERT_EQ(0, Load(lines));
    // The lines are stored flat, five numbers to a line, so the size is five times the line bound.
    EXPECT_EQ(static_cast<size_t>(kBrevlinSkinMaxLines) * 5, skin->GetLines().size());
    EXPECT_EQ(29, skin->GetCell(0, 0)->kind);
    EXPECT_EQ(0, skin->GetCell(2, 1)->kind) << "the entry past the bound";
}

TEST_F(SkinTest, OverlaysAndInsetsOfTheCellImages)
{
    SkinText t;
    t.extra = "<celloverlays moteicon=\"test/img/mote.png\" trackmute=\"test/img/mute.png;p=0.15\"></celloverlays>"
              "<fxcell reverb=\"c=0xffffff;Verb\" lfo=\"LFO\" empty=\"FX\"></fxcell>";
    // The mounted text "4 4" stands for an image by its width and height, so slot widths can be
    // checked without real picture files.
    ASSERT_EQ(0, Load(t, 640, 920, {{"test/img/mote.png", "4 4"}, {"test/img/mute.png", "8 8"}}));
    std::string path;
    // One moteicon entry serves the four slots 2 to 5.
    for (int32_t n = 2; n <= 5; ++n)
    {
        ASSERT_NE(nullptr, skin->ResolveImagePath(n, path));
        EXPECT_EQ("test/img/mote.png", path) << n;
    }
    // Without an overlay entry the slot falls back to its default path. Resolving gives a path
    // even where no file exists; the file matters later, when the images are loaded.
    skin->ResolveImagePath(8, path);
    EXPECT_EQ("[skin]/skipcell/mxr_skip.png", path);
    EXPECT_EQ(nullptr, skin->ResolveImagePath(14, path));
    // Succeeds although some files are missing: such a slot stays null while the walk goes on
    // through the 26 rows.
    EXPECT_TRUE(skin->LoadCellImages());
    EXPECT_EQ(26, skin->GetCellImageRowsProcessed());
    for (int32_t n = 2; n <= 5; ++n)
    {
        ASSERT_NE(nullptr, skin->GetImage(n)) << n;
        EXPECT_EQ(4, skin->GetImageSlotWidth(n));
    }
    ASSERT_NE(nullptr, skin->GetImage(6));
    // The 0.15 comes from the ";p=0.15" behind the path, which is split off before the file is
    // opened.
    EXPECT_FLOAT_EQ(0.15f, skin->GetImage(6)->GetInsetFraction());
    EXPECT_EQ(nullptr, skin->GetImage(8));  // no such file: the slot stays empty

    std::string s;
    bool empty = true;
    // Two units are named and the answer is the text of the second, not that of reverb.
    skin->GetFxCellSkinString("<fxm><u t=\"reverb\"/><u t=\"c/lfo\"/></fxm>", s, &empty);
    EXPECT_EQ("LFO", s);
    EXPECT_FALSE(empty);
    skin->GetFxCellSkinString("", s, &empty);
    EXPECT_EQ("FX", s);
    EXPECT_TRUE(empty);
    // A unit without an entry gives an empty text. s still holds "FX" from the call before, so
    // this also shows that the old text is cleared.
    skin->GetFxCellSkinString("<fxm><u t=\"filter\"/></fxm>", s, &empty);
    EXPECT_EQ("", s);
}

TEST_F(SkinTest, ASlotLoadsOnItsOwn)
{
    SkinText t;
    t.extra = "<celloverlays skipcell=\"test/img/skip.png;p=0.25\" silentcell=\"test/img/none.png\"></celloverlays>";
    ASSERT_EQ(0, Load(t, 640, 920, {{"test/img/skip.png", "6 3"}}));
    // Load reads the paths but leaves the slots empty until they are asked for.
    EXPECT_EQ(nullptr, skin->GetImage(8));
    ASSERT_TRUE(skin->LoadSlotImage(8));
    ASSERT_NE(nullptr, skin->GetImage(8));
    EXPECT_EQ(6, skin->GetImageSlotWidth(8));
    EXPECT_FLOAT_EQ(0.25f, skin->GetImage(8)->GetInsetFraction());
    EXPECT_FALSE(skin->LoadSlotImage(9));
    EXPECT_EQ(nullptr, skin->GetImage(9));
    EXPECT_FALSE(skin->LoadSlotImage(14));  // not in the table
    // Slot numbers are checked at both ends: -1 and kImageSlots, one past the last, are refused
    // rather than used as an index.
    EXPECT_FALSE(skin->LoadSlotImage(-1));
    EXPECT_FALSE(skin->LoadSlotImage(BrevlinSkin::kImageSlots));
}

TEST_F(SkinTest, CatalogueIsOptional)
{
    // A skin without a message catalogue still loads. Callers must be ready for a null message
    // then.
    ASSERT_EQ(0, Load(SkinText()));
    EXPECT_FALSE(skin->HasCatalogue());
    EXPECT_EQ(nullptr, skin->GetMessage(20, nullptr));
}

TEST_F(SkinTest, ImagesUnderTheSkinFolderAreLoaded)
{
    // Two of the four files count. The ending is matched whatever its case and subfolders are
    // entered, but folders starting with a dot and files with other endings are passed over.
    ASSERT_EQ(0, Load(SkinText(), 640, 920,
                      {{"test/skin/a.png", "2 2"}, {"test/skin/sub/b.PNG", "3 3"}, {"test/skin/.hidden/c.png", "1 1"},
                       {"test/skin/notes.txt", "1 1"}}));
    EXPECT_EQ(2u, skin->GetImageList().size());
}

TEST_F(SkinTest, TheImageWalkIsBounded)
{
    // Folders below the depth bound are not entered.
    std::string deep = "test/skin";
    std::vector<std::pair<std::string, std::string>> files;
    // Puts one image at each level, one level deeper than the bound, so the number of images found
    // equals the number of levels entered.
    for (int32_t d = 1; d <= kBrevlinSkinMaxWalkDepth + 1; ++d)
    {
        deep += "/d" + std::to_string(d);
        files.push_back({deep + "/i.png", "2 2"});
    }
    ASSERT_EQ(0, Load(SkinText(), 640, 920, files));
    EXPECT_EQ(static_cast<size_t>(kBrevlinSkinMaxWalkDepth), skin->GetImageList().size());
    // Images past the count bound are not loaded.
    files.clear();
    for (int32_t i = 0; i < kBrevlinSkinMaxImages + 5; ++i)
        files.push_back({"test/skin/many/i" + std::to_string(i) + ".png", "1 1"});
    ASSERT_EQ(0, Load(SkinText(), 640, 920, files));
    EXPECT_EQ(static_cast<size_t>(kBrevlinSkinMaxImages), skin->GetImageList().size());
}

TEST(BuiltInSkin, TheMixerLoadsTheBuiltInGrid)
{
    // Declared before the engine, which uses its surface and sound, so it is destroyed after it.
    MixerWorld world;
    std::unique_ptr<KxAppBrevlin_Engine> app = std::make_unique<KxAppBrevlin_Engine>(world.surface.get());
    ASSERT_TRUE(app->Init(world.sound.get()));
    BrevlinSkin* skin = app->GetMixerState().skin;
    ASSERT_NE(nullptr, skin);
    EXPECT_EQ(12, skin->GetTrackCount());
    EXPECT_EQ(4, skin->GetCellsPerTrack());
    EXPECT_EQ(9, skin->GetColumnCount());
    EXPECT_EQ(14, skin->GetRowCount());
    EXPECT_EQ(12, app->GetMixerState().trackCount);
    // Expected kinds for the eight visible columns, left to right: the top row, any of the twelve
    // track rows, and the bottom row 13.
    const int32_t top[8] = {29, 1, 2, 3, 4, 6, 12, 11};
    const int32_t track[8] = {13, 14, 15, 15, 15, 15, 16, 17};
    const int32_t bottom[8] = {28, 19, 20, 20, 20, 20, 10, 5};
    for (int32_t c = 0; c < 8; ++c)
    {
        EXPECT_EQ(top[c], app->GetCellKindAt(c, 0)) << c;
        for (int32_t r = 1; r <= 12; ++r)
            EXPECT_EQ(track[c], app->GetCellKindAt(c, r)) << c << "," << r;
        EXPECT_EQ(bottom[c], app->GetCellKindAt(c, 13)) << c;
    }
    EXPECT_STREQ("Drums", skin->GetMessage(20, nullptr));
    ASSERT_EQ(12u, skin->GetTrackTable().size());
    for (const BrevlinSkin::TrackEntry& track : skin->GetTrackTable())
    {
        int32_t length = 0;
        const char* title = skin->GetMessage(track.message, &length);
        ASSERT_NE(nullptr, title);
        EXPECT_GT(length, 0) << "track title " << track.message;
    }
    EXPECT_EQ(13u, skin->GetTable("celloverlays").size());
    // Content colours: generated content (class value 4) and everything else.
    const uint32_t generated = static_cast<uint32_t>(skin->GetSkinValue("colours", "gemvanecelltextc"));
    const uint32_t file = static_cast<uint32_t>(skin->GetSkinValue("colours", "filecelltextc"));
    // Without this the colour checks below would prove nothing, since both groups would match
    // either value.
    ASSERT_NE(generated, file);
    EXPECT_EQ(generated, app->GetContentColour("paks/KX_Kit/c_Pad-k", ".sylbrin"));
    EXPECT_EQ(generated, app->GetContentColour("x_Bass-a", ".sylbrin"));
    EXPECT_EQ(generated, app->GetContentColour("song", ".gemvane"));
    EXPECT_EQ(file, app->GetContentColour("loop", ".wav"));
    EXPECT_EQ(file, app->GetContentColour("tune", ".mid"));
    EXPECT_EQ(file, app->GetContentColour("noextension", nullptr));
    for (const char* key : {"amplifier", "c/amplifier", "c/envelope", "c/lfo", "chorus", "compressor", "delay",
                            "distortion", "equaliser", "fastreverb", "filter", "overdrive", "reverb", "tg/dsynth",
                            "tg/osc", "tg/particle", "tg", "j/c", "j", "c/random", "empty"})
        EXPECT_EQ(1u, skin->GetTable("fxcell").count(key)) << key;
    EXPECT_EQ(26u, skin->GetTable("cellbuttons").size());
    EXPECT_EQ(13u, skin->GetTable("gemvanecells").size());
    int32_t column = 0, row = 0;
    // Kind 20 fills columns 2 to 5 of the bottom row; the position recorded is the leftmost.
    skin->GetSpecialPosition(20, &column, &row);
    EXPECT_EQ(2, column);
    EXPECT_EQ(13, row);
    skin->GetSpecialPosition(17, &column, &row);
    EXPECT_EQ(1, row);
    // What the network editor asks through the toolkit skin: the effect
    // cell's size and a kind's image, none for a kind the table lacks.
    KxSkin* asToolkitSkin = skin;
    int32_t w = 0, h = 0;
    ASSERT_TRUE(asToolkitSkin->GetEffectCellSize(&w, &h));
    const mm_cellinfo* fxCell = skin->GetCell(7, 0);
    EXPECT_EQ(fxCell->w, w);
    EXPECT_EQ(fxCell->h, h);
    EXPECT_GT(w, 20);
    std::string image;
    EXPECT_TRUE(asToolkitSkin->GetEffectCellImage("reverb", image));
    EXPECT_EQ(skin->GetTable("fxcell").at("reverb"), image);
    EXPECT_TRUE(asToolkitSkin->GetEffectCellImage("j/c", image));
    // The name has to match a key as a whole; ending in "reverb" is not enough. The text left from
    // "j/c" is cleared on failure.
    EXPECT_FALSE(asToolkitSkin->GetEffectCellImage("com/orla_group/reverb", image));
    EXPECT_TRUE(image.empty());
    EXPECT_FALSE(asToolkitSkin->GetEffectCellImage(nullptr, image));
}
}  // namespace

namespace
{
// Every image the built-in skin names by default is in the built-in archives
// ("[skin]/" paths are found in the generic skin), and so is every button face.
TEST(BuiltInSkin, EveryNamedImageIsShipped)
{
    MixerWorld world;
    std::unique_ptr<KxAppBrevlin_Engine> app = std::make_unique<KxAppBrevlin_Engine>(world.surface.get());
    ASSERT_TRUE(app->Init(world.sound.get()));
    BrevlinSkin* skin = app->GetMixerState().skin;
    KxFileSystem* fs = world.context->GetFileSystem();
    const std::string generic = "quenvar/brevlin/skins/generic/";
    int rows = 0;
    // The image table ends with the number -1.
    for (int32_t i = 0; BrevlinSkin::GetImageNumber(i) != -1; ++i)
    {
        const int32_t number = BrevlinSkin::GetImageNumber(i);
        std::string path;
        ASSERT_NE(nullptr, skin->ResolveImagePath(number, path));
        ++rows;
        // Must hold before the path is cut: substr(7) drops exactly the seven characters of
        // "[skin]/".
        ASSERT_EQ(0u, path.rfind("[skin]/", 0)) << number;
        EXPECT_TRUE(fs->Exists((generic + path.substr(7)).c_str(), 1)) << path;
    }
    // Guards the loop above, which would pass without checking anything if the table ended early.
    EXPECT_EQ(26, rows);
    for (const char* table : {"cellbuttons", "gemvanecells", "fxcell"})
        for (const auto& [key, face] : skin->GetTable(table))
        {
            // The marker is eleven characters long, so the file name starts at at + 11 and runs to
            // the next semicolon or the end of the text. A face ending in ";bu=[skin]/a.png;Text"
            // gives "a.png".
            const size_t at = face.find(";bu=[skin]/");
            ASSERT_NE(std::string::npos, at) << table << " " << key;
            const size_t end = face.find(';', at + 11);  // an overlay text may follow
            const std::string image = face.substr(at + 11, end == std::string::npos ? std::string::npos : end - at - 11);
            EXPECT_TRUE(fs->Exists((generic + image).c_str(), 1)) << key << ": " << face;
        }
}
}  // namespace
