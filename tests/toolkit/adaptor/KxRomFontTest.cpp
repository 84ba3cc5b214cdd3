/*
 * Checks the bitmap font from its files up to drawing: which file a size picks, how the metrics
 * text is parsed, which glyphs are kept, and how text is measured, drawn and tinted. The parsing
 * tests call the free functions directly; RomFontTest goes through the adaptor with platform fonts
 * off, so that a real KxRomFont is built from mounted files. The last test covers image insets and
 * uses no font.
 */
#include "toolkit/adaptor/KxRomFont.h"

#include <gtest/gtest.h>

#include "tests/toolkit/ToolkitTestSupport.h"
#include "toolkit/core/KxToolkitLimits.h"

namespace
{
TEST(KxRomFontFiles, RequestedSizesPickTheirFiles)
{
    // Sizes under 8, negative ones included, use the 8 file, and sizes above 24 use the 18 file.
    const struct { int32_t asked, file; } cases[] = {{6, 8}, {-3, 8}, {8, 8}, {16, 16}, {24, 24}, {25, 18}, {30, 18}};
    for (const auto& c : cases) EXPECT_EQ(c.file, KxRomFont::FileSizeFor(c.asked)) << c.asked;
    EXPECT_EQ("lib/gui/2d/font/fonts/sans_12.png", KxRomFont::PathFor(12, "png"));
    EXPECT_EQ("lib/gui/2d/font/fonts/sans_8.txt", KxRomFont::PathFor(8, "txt"));
}

// The widths list holds just the codes a case wants checked; a width of 0 means the code has no
// glyph.
struct Parsed
{
    int32_t lineHeight, spaceWidth;
    std::vector<std::pair<int, int32_t>> widths;  // code, width
};

TEST(KxRomFontMetricsText, ParsingCases)
{
    // A line is code, left, top, width, height. The space takes the width of the narrowest glyph
    // accepted: 9, 7 and 8 give 7, and with no glyph it stays at 1000. A malformed line ends the
    // parsing, whereas a well-formed line with an unusable code or a negative value is skipped and
    // the next one is read.
    const struct
    {
        const char* name;
        std::string text;
        Parsed expected;
    } cases[] = {
        {"first line sets the height", "65,0,0,9,14\n", {14, 9, {{65, 9}}}},
        {"only the first non-zero height", "65,0,0,9,0\n66,9,0,7,12\n67,16,0,8,20\n", {12, 7, {{65, 9}, {66, 7}, {67, 8}}}},
        {"stops at code 0 (empty line)", "65,0,0,9,14\n\n66,9,0,7,14\n", {14, 9, {{65, 9}, {66, 0}}}},
        {"stops at a missing line feed", "65,0,0,9,14\n66,9,0,7,14", {14, 9, {{65, 9}, {66, 0}}}},
        {"stops at a missing comma", "65,0,0,9,14\n66,9,0,7\n67,0,0,5,14\n", {14, 9, {{66, 0}, {67, 0}}}},
        {"skips codes outside 33-126", "32,0,0,2,14\n127,0,0,3,14\n199,0,0,4,14\n65,0,0,9,14\n",
         {14, 9, {{32, 0}, {127, 0}, {199, 0}, {65, 9}}}},
        {"skips negative corners and widths", "65,-1,0,9,14\n66,0,0,-7,14\n67,0,0,5,14\n",
         {14, 5, {{65, 0}, {66, 0}, {67, 5}}}},
        {"saturates huge numbers", "65,99999999999999,0,9,14\n", {14, 9, {{65, 9}}}},
        {"no glyphs", "", {0, 1000, {}}},
        {"white space and signs", " 65, +3, 0, 9, 14\n", {14, 9, {{65, 9}}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        KxRomFontMetrics m;
        KxParseRomFontMetrics(c.text.data(), c.text.size(), m);
        EXPECT_EQ(c.expected.lineHeight, m.lineHeight);
        EXPECT_EQ(c.expected.spaceWidth, m.spaceWidth);
        for (const auto& [code, width] : c.expected.widths) EXPECT_EQ(width, m.width[code]) << code;
    }
}

TEST(KxRomFontMetricsText, ReadsOnlyInsideItsText)
{
    // The buffer goes on past the length given: a second line that must not be read.
    const std::string buffer = "65,0,0,9,14\n66,9,0,7,14\n";
    KxRomFontMetrics m;
    // The first line is exactly 12 bytes with its line feed, so the second starts where the given
    // length ends.
    KxParseRomFontMetrics(buffer.data(), 12, m);
    EXPECT_EQ(9, m.width[65]);
    EXPECT_EQ(0, m.width[66]);
    // Cut inside a line: the line lacks its line feed and is not taken.
    KxParseRomFontMetrics(buffer.data(), 20, m);
    // 20 bytes end after "66,9,0,7", before the height and the line feed.
    EXPECT_EQ(0, m.width[66]);
}

TEST(KxRomFontMetricsText, GlyphsOutsideTheStripAreDropped)
{
    // Against a strip of 100 by 14, code 66 ends at 95 + 6 = 101 and is dropped, 67 ends at 90 +
    // 10 = 100 and stays, and 68 ends at 1 + 14 = 15 and is dropped.
    const std::string text = "65,0,0,9,14\n66,95,0,6,14\n67,90,0,10,14\n68,0,1,5,14\n";
    KxRomFontMetrics m;
    KxParseRomFontMetrics(text.data(), text.size(), m);
    KxDropGlyphsOutside(m, 100, 14);
    EXPECT_EQ(9, m.width[65]);
    EXPECT_EQ(0, m.width[66]) << "right edge past the strip";
    EXPECT_EQ(10, m.width[67]) << "right edge on the strip's edge";
    EXPECT_EQ(0, m.width[68]) << "bottom edge past the strip";
}

// A bitmap font over a 100 × 14 strip: 'A' 9 wide, 'B' 7 wide, '!' 3 wide.
class RomFontTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Must come before GetFont, or the adaptor would hand out a FakeFont and the cast in Rom()
        // would be wrong.
        fx.adaptor->platformFonts = false;
        fx.Mount({{KxRomFont::PathFor(12, "txt"), "65,0,0,9,14\n66,9,0,7,14\n33,16,0,3,14\n"},
                  {KxRomFont::PathFor(12, "png"), "100 14"}});
        font = fx.adaptor->GetFont(12, false);
        ASSERT_NE(nullptr, font);
        surface->Init(fx.adaptor);
    }
    void TearDown() override
    {
        // TearDown also runs after a failed assertion in SetUp, when there may be no font. The
        // fixture member is destroyed later, so the adaptor is still there for both releases.
        if (font) font->Release();
        surface->Release();
    }
    KxRomFont* Rom() { return static_cast<KxRomFont*>(font); }

    ToolkitFixture fx;
    KxFont* font = nullptr;
    RecordingSurface* surface = new RecordingSurface();
};

TEST_F(RomFontTest, TextAdvancesByGlyphWidthsAndSpaces)
{
    EXPECT_EQ(14, font->GetHeight());
    EXPECT_EQ(3, Rom()->GetMetrics().spaceWidth);
    KxGraphicsContext ctx(nullptr, surface, 640, 480);
    ctx.SetOrigin({100, 50});
    EXPECT_EQ(9 + 3 + 7, ctx.DrawText(font, 1, 2, "A B", 0));
    const auto parts = surface->Calls("imagepart");
    ASSERT_EQ(2u, parts.size()) << "the space draws nothing";
    // The origin is added to the position: 100 + 1 and 50 + 2. "B" follows at 101 + 9 + 3 = 113,
    // after "A" and the space.
    EXPECT_EQ((std::vector<int64_t>{101, 52, 9, 14, 0, 0, 9, 14}), parts[0].v);
    EXPECT_EQ((std::vector<int64_t>{113, 52, 7, 14, 9, 0, 7, 14}), parts[1].v);
    EXPECT_EQ(19, font->TextWidth("A B"));
    EXPECT_EQ(9, font->TextWidthN("A B", 1));
    // "A" and the space take exactly 12, so two characters fit; the "B" needs 19.
    EXPECT_EQ(2, font->FitChars("A B", 12));
    EXPECT_EQ(3, font->FitChars("A B", 19));
}

TEST_F(RomFontTest, MultiByteCharactersAdvanceNothing)
{
    // Counts are in characters, so a count of 2 covers "A" and the e-acute, which adds no width:
    // 9. The literals are split before "B" because the hex escape would otherwise take it in as
    // another digit.
    KxGraphicsContext ctx(nullptr, surface, 640, 480);
    // "A", e-acute (two bytes), "B": three characters.
    EXPECT_EQ(16, ctx.DrawTextN(font, 0, 0, "A\xC3\xA9" "B", 3, 0));
    EXPECT_EQ(2u, surface->Calls("imagepart").size());
    EXPECT_EQ(16, font->TextWidthN("A\xC3\xA9" "B", 3));
    EXPECT_EQ(9, font->TextWidthN("A\xC3\xA9" "B", 2));
    // Codes without a glyph and a text cut inside a character.
    EXPECT_EQ(0, font->TextWidth("\x7F\x01"));
    EXPECT_EQ(9, font->TextWidth("A\xC3"));
}

TEST_F(RomFontTest, OneTintedCopyPerColourWhateverItsTransparency)
{
    KxImage* base = Rom()->GetCurrentImage();
    // The top byte of the colour plays no part in the choice of copy, so 0x80FF0000 and 0x00FF0000
    // share one.
    Rom()->SelectColour(0x80FF0000);
    KxImage* red = Rom()->GetCurrentImage();
    EXPECT_NE(base, red);
    Rom()->SelectColour(0x00FF0000);
    EXPECT_EQ(red, Rom()->GetCurrentImage());
    EXPECT_EQ(1, Rom()->GetTintedCount());
    // White pixels took the colour, black ones stayed, alpha kept.
    EXPECT_EQ(0xFFFF0000u, red->GetPixel(0, 0));
    EXPECT_EQ(0x00000000u, red->GetPixel(1, 0));
    // White needs no copy: the untinted strip itself is used, and the red copy is kept for later.
    Rom()->SelectColour(0x00FFFFFF);
    EXPECT_EQ(base, Rom()->GetCurrentImage());
    Rom()->SelectColour(0x00FF0000);
    EXPECT_EQ(red, Rom()->GetCurrentImage());
}

TEST_F(RomFontTest, TintedCopiesStayBounded)
{
    // Far more colours than the limit. The copy in use must be the one for the last colour, 100 or
    // 0x64, so making room may not drop it.
    for (uint32_t c = 1; c <= 100; ++c) Rom()->SelectColour(c);
    EXPECT_EQ(kKxMaxTintedFontCopies, Rom()->GetTintedCount());
    KxImage* current = Rom()->GetCurrentImage();
    EXPECT_EQ(0xFF000064u, current->GetPixel(0, 0));
}

TEST(KxRomFontInit, FailsWithoutItsFiles)
{
    const struct
    {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;
    } cases[] = {
        {"no metrics", {{KxRomFont::PathFor(12, "png"), "10 10"}}},
        {"no strip", {{KxRomFont::PathFor(12, "txt"), "65,0,0,9,14\n"}}},
        {"no height", {{KxRomFont::PathFor(12, "txt"), "65,0,0,9,0\n"}, {KxRomFont::PathFor(12, "png"), "10 10"}}},
        {"metrics text over its cap",
         {{KxRomFont::PathFor(12, "txt"), "65,0,0,9,14\n" + std::string(kKxMaxFontMetricsBytes, '\n')},
          {KxRomFont::PathFor(12, "png"), "10 10"}}},
        {"negative height",
         {{KxRomFont::PathFor(12, "txt"), "65,0,0,9,-4\n"}, {KxRomFont::PathFor(12, "png"), "10 10"}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ToolkitFixture fx;
        fx.adaptor->platformFonts = false;
        fx.Mount(c.files);
        EXPECT_EQ(nullptr, fx.adaptor->GetFont(12, true));
    }
}

TEST(KxImageInset, FractionsOutsideTheRangeAreIgnored)
{
    ToolkitFixture fx;
    fx.Mount({{"square.png", "100 100"}});
    KxImage* image = fx.adaptor->GetImage("square.png", true);
    ASSERT_NE(nullptr, image);
    RecordingSurface* surface = new RecordingSurface();
    KxGraphicsContext ctx(nullptr, surface, 640, 480);
    // The fraction is taken off each side: 0.1 of 100 leaves 10 at each edge and 80 between. The
    // cases run in order on one image, since a refused value shows up as the previous one staying
    // in force: -0.1 and 0.9 both still draw with 0.1, while 0.0 is accepted and removes the
    // inset.
    const struct
    {
        float set;
        std::vector<int64_t> drawn;
    } cases[] = {
        {0.8f, {0, 0, 100, 100}},
        {0.1f, {10, 10, 80, 80}},
        {-0.1f, {10, 10, 80, 80}},
        {0.9f, {10, 10, 80, 80}},
        {0.0f, {0, 0, 100, 100}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.set);
        image->SetImageInsetFraction(c.set);
        surface->Clear();
        image->DrawFittedWithInset(&ctx, 0, 0, 100, 100, 1.0f, false);
        ASSERT_EQ(1u, surface->calls.size());
        EXPECT_EQ(c.drawn, surface->calls[0].v);
    }
    surface->Release();
    image->Release();
}
} // namespace
