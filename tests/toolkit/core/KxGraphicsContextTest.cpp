/*
 * Checks the drawing context by recording what it hands to a surface: each test draws through the
 * context and compares the recorded operations, coordinates, colours and alpha. The fixture shares
 * one context and one recording surface within a test, so loops over cases clear the recording
 * before each draw. Text goes to a fake font with a record of its own, while its clip and unclip
 * land on the surface. The last test stands apart and covers the colour packing and rectangle
 * helpers, which need no surface.
 */
#include "toolkit/core/KxGraphicsContext.h"

#include <gtest/gtest.h>

#include <functional>

#include "tests/toolkit/ToolkitTestSupport.h"
#include "toolkit/core/KxWidget.h"

namespace
{
class GraphicsContextTest : public ::testing::Test
{
protected:
    // The context is given the address of the surface, so the surface member must stay declared
    // before it: members are initialised in declaration order.
    GraphicsContextTest() : ctx(nullptr, &surface, 640, 480) {}
    ~GraphicsContextTest() override { surface.Release(); }
    RecordingSurface& surface = *new RecordingSurface();
    KxGraphicsContext ctx;
};

// Every drawing call with a colour, so that one table covers them all.
std::vector<std::pair<const char*, std::function<void(KxGraphicsContext&, uint32_t)>>> ColourPrimitives()
{
    // Static, so that the lambdas below can use it without a capture and it still exists when they
    // run after this function has returned.
    static const KxPathSegment path[] = {{0, 0, 0, 0, 0}, {1, 5, 5, 0, 0}};
    return {
        {"rect", [](KxGraphicsContext& g, uint32_t c) { g.DrawRect(1, 2, c, 3, 4, 1); }},
        {"fillrect", [](KxGraphicsContext& g, uint32_t c) { g.FillRect(1, 2, c, 3, 4); }},
        {"ellipse", [](KxGraphicsContext& g, uint32_t c) { g.DrawEllipse(1, 2, c, 3, 4, 1); }},
        {"fillellipse", [](KxGraphicsContext& g, uint32_t c) { g.FillEllipse(1, 2, c, 3, 4); }},
        {"fillellipse", [](KxGraphicsContext& g, uint32_t c) { g.FillEllipseCentred(10, 10, c, 4, 4); }},
        {"line", [](KxGraphicsContext& g, uint32_t c) { g.DrawLine(1, 2, c, 3, 4, 1); }},
        {"curve", [](KxGraphicsContext& g, uint32_t c) { g.DrawCurve(1, 2, 3, 4, 5, 6, c, 1); }},
        {"pixel", [](KxGraphicsContext& g, uint32_t c) { g.DrawPixel(1, 2, c); }},
        {"triangle", [](KxGraphicsContext& g, uint32_t c) { g.FillTriangle(1, 2, 3, 4, 5, 6, c); }},
        {"fillpath", [](KxGraphicsContext& g, uint32_t c) { g.FillPath(1, 2, path, 2, c); }},
        {"strokepath", [](KxGraphicsContext& g, uint32_t c) { g.StrokePath(1, 2, path, 2, c); }},
        {"line", [](KxGraphicsContext& g, uint32_t c) { g.DrawArrowheadH(1, 2, 3, 1, c); }},
        {"line", [](KxGraphicsContext& g, uint32_t c) { g.DrawArrowheadV(1, 2, 3, 1, c); }},
        {"fillrect", [](KxGraphicsContext& g, uint32_t c) { g.FillRoundedRect(0, 0, c, 20, 20, 4); }},
    };
}

// The top byte of a colour is transparency, not opacity: 0x00 is solid and 0xFF invisible. 0xFF is
// the one value dropped before the surface; 0xFE still arrives there, with its byte intact.
TEST_F(GraphicsContextTest, TransparencyByte255DrawsNothingAnd254DrawsAtOneIn255)
{
    for (const auto& [op, draw] : ColourPrimitives())
    {
        SCOPED_TRACE(op);
        surface.Clear();
        draw(ctx, 0xFF123456);
        EXPECT_TRUE(surface.calls.empty());
        draw(ctx, 0xFE123456);
        // Must hold before the index below is used. The name filters the recording, since one call
        // may record several kinds of operation, as the rounded rectangle does.
        ASSERT_FALSE(surface.Calls(op).empty());
        // The rounded rectangle is the one shape always drawn opaque.
        const uint32_t expected = std::string(op) == "fillrect" && surface.Calls(op).size() == 5 ? 0x123456 : 0xFE123456;
        // A plain fill records one "fillrect" and the rounded rectangle five, so the count tells
        // the two apart although they share a name in the table.
        EXPECT_EQ(expected, surface.Calls(op)[0].colour);
    }
    // Opacity is (255 - transparency) / 255, so 0xFE, which is 254, gives 1/255.
    EXPECT_NEAR(1.0f / 255.0f, ColourOpacity(0xFE123456), 1e-6f);
    EXPECT_FLOAT_EQ(1.0f, ColourOpacity(0x00123456));
    FakeFont font;
    font.Init(nullptr, 12);
    // The result is the width drawn. Invisible text returns 0 and never reaches the font, so a
    // caller that advances by the result does not move for it.
    EXPECT_EQ(0, ctx.DrawText(&font, 0, 0, "abc", 0xFF000000));
    EXPECT_EQ(0, ctx.DrawTextAt(&font, 0, 0, "abc", 0xFF000000));
    EXPECT_TRUE(font.draws.empty());
    // Three characters at the fake font's 10 pixels each. Nearly invisible text still has its full
    // width.
    EXPECT_EQ(30, ctx.DrawText(&font, 0, 0, "abc", 0xFE000000));
    EXPECT_EQ(0, ctx.DrawText(&font, 0, 0, "", 0));
    // The last argument is the number of characters to draw; 0 draws nothing although the string
    // has three.
    EXPECT_EQ(0, ctx.DrawTextN(&font, 0, 0, "abc", 0, 0));
}

// The shape is built from overlapping pieces, and a see-through colour would blend twice where
// they meet. The transparency byte is therefore dropped: 0x80FF0000 reaches the surface as
// 0x00FF0000.
TEST_F(GraphicsContextTest, HalfTransparentRoundedRectangleIsOpaque)
{
    ctx.FillRoundedRect(10, 20, 0x80FF0000, 100, 50, 8);
    const auto rects = surface.Calls("fillrect");
    const auto ellipses = surface.Calls("fillellipse");
    ASSERT_EQ(5u, rects.size());
    ASSERT_EQ(4u, ellipses.size());
    for (const DrawCall& c : surface.calls) EXPECT_EQ(0x00FF0000u, c.colour) << c.op;
    // The middle band spans the full width between the corner rows: y is 20 + 8 = 28 and the
    // height 50 - 2 * 8 = 34.
    EXPECT_EQ((std::vector<int64_t>{10, 28, 100, 34}), rects[0].v);
    EXPECT_EQ((std::vector<int64_t>{18, 20, 84, 8}), rects[1].v);
    // The left and right strips lie wholly inside the middle band, so their pixels are painted
    // twice.
    EXPECT_EQ((std::vector<int64_t>{10, 28, 8, 34}), rects[2].v);
    EXPECT_EQ((std::vector<int64_t>{102, 28, 8, 34}), rects[3].v);
    EXPECT_EQ((std::vector<int64_t>{18, 62, 84, 8}), rects[4].v);
    // Each corner is a full ellipse with a diameter of 2 * 8 = 16, set flush with the outer edges:
    // the right ones start at 10 + 100 - 16 = 94 and the lower ones at 20 + 50 - 16 = 54.
    EXPECT_EQ((std::vector<int64_t>{10, 20, 16, 16}), ellipses[0].v);
    EXPECT_EQ((std::vector<int64_t>{94, 20, 16, 16}), ellipses[1].v);
    EXPECT_EQ((std::vector<int64_t>{10, 54, 16, 16}), ellipses[2].v);
    EXPECT_EQ((std::vector<int64_t>{94, 54, 16, 16}), ellipses[3].v);
}

// An arrowhead is a stack of parallel lines. For size 5 they cover 5, 3 and 1 pixels, because each
// loses one pixel at both ends, and each moves by the step along the other axis. End points are
// inclusive, so 20 to 24 is five pixels.
TEST_F(GraphicsContextTest, ArrowheadsShrinkByTwoAndStepOnePixel)
{
    const struct
    {
        const char* name;
        bool horizontal;
        int32_t step;
        std::vector<std::vector<int64_t>> lines;  // x1, y1, x2, y2, thickness
    } cases[] = {
        {"H n=5 right", true, 1, {{10, 20, 10, 24, 1}, {11, 21, 11, 23, 1}, {12, 22, 12, 22, 1}}},
        {"H n=5 left", true, -1, {{10, 20, 10, 24, 1}, {9, 21, 9, 23, 1}, {8, 22, 8, 22, 1}}},
        {"V n=5 down", false, 1, {{10, 20, 14, 20, 1}, {11, 21, 13, 21, 1}, {12, 22, 12, 22, 1}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        surface.Clear();
        if (c.horizontal) ctx.DrawArrowheadH(10, 20, 5, c.step, 0);
        else ctx.DrawArrowheadV(10, 20, 5, c.step, 0);
        const auto lines = surface.Calls("line");
        // Stops the test on a wrong number of lines, so the loop below cannot index past the
        // expected ones.
        ASSERT_EQ(c.lines.size(), lines.size());
        for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(c.lines[i], lines[i].v);
    }
}

// Traced with a 100 x 50 image. In a 200 x 200 box, fitting the width doubles it to 200 x 100 and
// centres it at y = (200 - 100) / 2 = 50. Fitting the height scales by 4 to 400 x 200, which
// overhangs both sides from x = -100. In a 200 x 50 box the width fit would be 100 high, so the
// height decides instead: 100 x 50 at x = 5 + (200 - 100) / 2 = 55.
TEST_F(GraphicsContextTest, FittedImagesKeepTheirAspect)
{
    FakeImage image;
    ToolkitFixture fx;
    // The fake image takes its size from the text of the file, here 100 wide and 50 high.
    fx.Mount({{"img.txt", "100 50"}, {"empty.txt", "0 0"}});
    ASSERT_TRUE(image.LoadFile(fx.adaptor, "img.txt"));
    const struct
    {
        const char* name;
        int32_t x, y, w, h;
        bool byHeight;
        std::vector<int64_t> drawn;
    } cases[] = {
        {"fits the width, centred down", 0, 0, 200, 200, false, {0, 50, 200, 100}},
        {"by height, centred across", 0, 0, 200, 200, true, {-100, 0, 400, 200}},
        {"too tall for the width: by height", 5, 5, 200, 50, false, {55, 5, 100, 50}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        surface.Clear();
        ctx.DrawImageFitted(&image, c.x, c.y, c.w, c.h, 0.5f, c.byHeight);
        ASSERT_EQ(1u, surface.calls.size());
        EXPECT_EQ(c.drawn, surface.calls[0].v);
        EXPECT_FLOAT_EQ(0.5f, surface.calls[0].alpha);
    }
    surface.Clear();
    // An image that was never loaded and a null image both draw nothing; with no size there is no
    // aspect to keep.
    FakeImage empty;
    ctx.DrawImageFitted(&empty, 0, 0, 100, 100, 1.0f, false);
    ctx.DrawImageFitted(nullptr, 0, 0, 100, 100, 1.0f, false);
    EXPECT_TRUE(surface.calls.empty());
}

// The fill lands at 1 + 100 + 10 = 111 and 2 + 200 + 20 = 222. The clip lands at 101 and 202,
// without the origin, so a caller that moves the origin must pass clip rectangles that already
// allow for it.
TEST_F(GraphicsContextTest, CoordinatesTakeOriginAndBaseOffsetButClipsOnlyTheBase)
{
    ctx.SetBaseOffset({100, 200});
    ctx.SetOrigin({10, 20});
    ctx.FillRect(1, 2, 0, 3, 4);
    ctx.PushClipRect(1, 2, 3, 4);
    EXPECT_EQ(1, ctx.GetClipDepth());
    ctx.PopClipRect();
    EXPECT_EQ(0, ctx.GetClipDepth());
    // The fill, the clip and the unclip: setting the offsets records nothing by itself.
    ASSERT_EQ(3u, surface.calls.size());
    EXPECT_EQ((std::vector<int64_t>{111, 222, 3, 4}), surface.calls[0].v);
    EXPECT_EQ((std::vector<int64_t>{101, 202, 3, 4}), surface.calls[1].v);
    EXPECT_EQ("unclip", surface.calls[2].op);
}

// Here transparency runs from 0 to 127, not 255, and alpha is (127 - t) / 127, so 27 gives
// 100/127. Unlike an invisible colour, full transparency still makes a draw call, with alpha 0.
TEST_F(GraphicsContextTest, FadedImagesMapTransparencyToAlpha)
{
    FakeImage image;
    const struct { int32_t t; float alpha; } cases[] = {{0, 1.0f}, {127, 0.0f}, {27, 100.0f / 127.0f}};
    for (const auto& c : cases)
    {
        surface.Clear();
        ctx.DrawImageFaded(&image, 0, 0, 10, 10, c.t);
        ASSERT_EQ(1u, surface.calls.size());
        EXPECT_FLOAT_EQ(c.alpha, surface.calls[0].alpha) << c.t;
    }
}

// The expected places follow from the fake font, 10 pixels a character and 12 high, in a box 50
// high. Right-aligned "abc" starts at 100 - 30 = 70, and centred at 35 across and (50 - 12) / 2 =
// 19 down; bottom text starts at 50 - 12 = 38. In a width of 35 the six characters need 60, so
// only the three that fit are drawn.
TEST_F(GraphicsContextTest, TextIsPlacedInBoxesAndRectangles)
{
    FakeFont font;
    font.Init(nullptr, 12);
    const struct
    {
        const char* name;
        bool box;
        uint32_t flags;
        int32_t x, w;
        const char* text;
        int32_t drawnX, drawnY;
        const char* drawn;
    } cases[] = {
        {"box: right", true, 8, 0, 100, "abc", 70, 0, "abc"},
        {"box: centre across and down", true, 1 | 4, 0, 100, "abc", 35, 19, "abc"},
        {"rect: 0x20 centres when it fits", false, 0x20, 0, 100, "abc", 35, 0, "abc"},
        {"rect: 0x20 cuts what does not fit, from x", false, 0x20, 0, 35, "abcdef", 0, 0, "abc"},
        {"rect: bottom", false, 2, 0, 100, "ab", 0, 38, "ab"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        font.draws.clear();
        surface.Clear();
        if (c.box) ctx.DrawTextInBox(&font, c.x, 0, c.w, 50, c.text, 100, c.flags, 0);
        else KxWidget::DrawTextInRect(&ctx, &font, c.x, 0, c.w, 50, c.text, 100, c.flags, 0);
        ASSERT_EQ(1u, font.draws.size());
        EXPECT_EQ(c.drawnX, font.draws[0].x);
        EXPECT_EQ(c.drawnY, font.draws[0].y);
        EXPECT_EQ(c.drawn, font.draws[0].text);
        // Each clip pushed for the text must be popped again, or it would go on cutting later
        // drawing.
        EXPECT_EQ(0, ctx.GetClipDepth());
        ASSERT_EQ(2u, surface.calls.size());  // clip and unclip around the text
        EXPECT_EQ((std::vector<int64_t>{c.x, 0, c.w, 50}), surface.calls[0].v);
    }
    font.draws.clear();
    // Three ways to have nothing to draw: an empty string despite a count of 5, a count of 0, and
    // an invisible colour.
    KxWidget::DrawTextInRect(&ctx, &font, 0, 0, 10, 10, "", 5, 0, 0);
    KxWidget::DrawTextInRect(&ctx, &font, 0, 0, 10, 10, "abc", 0, 0, 0);
    KxWidget::DrawTextInRect(&ctx, &font, 0, 0, 10, 10, "abc", 3, 0, 0xFF000000);
    EXPECT_TRUE(font.draws.empty());
}

TEST(KxColourHelpers, ComponentsAndMixing)
{
    EXPECT_EQ(0x12345678u, MakeColourTrgb(0x12, 0x34, 0x56, 0x78));
    EXPECT_EQ(0x00345678u, PackRgb(0x34, 0x56, 0x78));
    EXPECT_EQ(0x12u, ColourTransparency(0x12345678));
    EXPECT_EQ(0x345678u, ColourRgb(0x12345678));
    EXPECT_TRUE(ColourIsInvisible(0xFF000000));
    EXPECT_FALSE(ColourIsInvisible(0xFEFFFFFF));
    // A transparency above the byte's range is held at 255 instead of spilling over: 300 kept to
    // its low byte would be 44.
    EXPECT_EQ(0xFF345678u, ColourSetTransparency(0x12345678, 300));
    EXPECT_EQ(0x80FF0000u, ColourMultiply(0x80FFFFFF, 0x00FF0000));
    // Channels multiply as fractions of full scale: 0x80 times 0x80 is about a quarter, 0x40.
    EXPECT_EQ(0x00400000u, ColourMultiply(0x00800000, 0x00800000));
    const KxRect r = {10, 10, 5, 5};
    EXPECT_TRUE(RectContainsPoint(r, {10, 10}));
    // The right edge is outside: the rectangle covers x from 10 to 14. A contained rectangle may
    // still end exactly on it, as 11 + 4 = 15 does below, while 11 + 5 = 16 is too far.
    EXPECT_FALSE(RectContainsPoint(r, {15, 10}));
    EXPECT_TRUE(RectContainsRect(r, {11, 11, 4, 4}));
    EXPECT_FALSE(RectContainsRect(r, {11, 11, 5, 4}));
    // Guards against 32-bit wrap: INT32_MIN - (INT32_MAX - 1) would wrap round to 2, which is less
    // than the width and would wrongly count as inside.
    EXPECT_FALSE(RectContainsPoint({INT32_MAX - 1, 0, INT32_MAX, 1}, {INT32_MIN, 0}));
}
} // namespace
