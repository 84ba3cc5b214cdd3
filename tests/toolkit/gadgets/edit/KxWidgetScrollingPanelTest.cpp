// The scrolling panel: which bars show, thumb drags and wheel turns, and
// when the derived class hears of it.
#include <gtest/gtest.h>

#include "tests/toolkit/gadgets/controls/ControlTestSupport.h"
#include "toolkit/gadgets/edit/KxWidget_ScrollingPanel.h"

namespace
{
// Supplies a fixed content size and counts the scroll notices, which is all the base class needs
// from it here.
class Panel : public KxWidget_ScrollingPanel
{
public:
    Panel(KxHostSurface* s, int32_t cw, int32_t ch) : KxWidget_ScrollingPanel(s), content{cw, ch} {}
    void GetContentSize(KxPoint& size) override { size = content; }
    void OnScrolled() override { ++scrolled; }
    KxPoint content;
    int scrolled = 0;
};

class ScrollingPanelTest : public ControlFixture
{
protected:
    // The layout is run by hand after the bounds are set, because it decides the bars from the
    // panel's size and the tests read them before any paint.
    Panel* MakePanel(int32_t cw, int32_t ch, int32_t w = 200, int32_t h = 200)
    {
        Panel* p = new Panel(surface, cw, ch);
        EXPECT_TRUE(p->Construct());
        root->AddChild(p, 0);
        p->SetBounds(0, 0, w, h);
        p->UpdateLayout();
        return p;
    }
    // The value is a distance in pixels, and a positive one scrolls towards the end of the
    // content.
    bool Wheel(int32_t x, int32_t y, float value)
    {
        KxMouseEvent e;
        e.kind = KxMouseEvent::kWheel;
        e.x = x, e.y = y;
        e.wheel = value;
        return surface->OnMouseWheel(&e);
    }
};
}  // namespace

TEST_F(ScrollingPanelTest, BarsFollowTheContentSize)
{
    // Each bar takes 10 pixels from the other direction, so one can cause the other. Content of
    // 300 × 200 needs the horizontal bar, which leaves 190 pixels of height; 200 no longer fits
    // and the vertical bar follows. At 300 × 150 the height still fits and one bar is enough. A
    // lone bar is 200 long; two stop at 190 and leave the corner free.
    struct Case
    {
        const char* name;
        int32_t cw, ch;
        bool v, h;
        int32_t vh, hw;  // bar lengths when shown
    } cases[] = {
        {"wider content pulls in the vertical bar", 300, 200, true, true, 190, 190},
        {"smaller content", 150, 100, false, false, 0, 0},
        {"taller only", 150, 400, true, false, 200, 0},
        {"wider only, with room for the bar", 300, 150, false, true, 0, 200},
        {"taller, nearly as wide", 195, 400, true, true, 190, 190},
        {"exactly the size", 200, 200, false, false, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Panel* p = MakePanel(c.cw, c.ch);
        EXPECT_EQ(c.v, p->IsVerticalBarShown());
        EXPECT_EQ(c.h, p->IsHorizontalBarShown());
        // The layout's decision and the bar widgets' own visibility have to agree.
        EXPECT_EQ(c.v, p->GetVerticalBar()->IsVisible());
        EXPECT_EQ(c.h, p->GetHorizontalBar()->IsVisible());
        if (c.v)
        {
            EXPECT_EQ(190, p->GetVerticalBar()->GetPosition().x);
            EXPECT_EQ(c.vh, p->GetVerticalBar()->GetHeight());
            EXPECT_EQ(10, p->GetVerticalBar()->GetWidth());
        }
        if (c.h)
        {
            EXPECT_EQ(190, p->GetHorizontalBar()->GetPosition().y);
            EXPECT_EQ(c.hw, p->GetHorizontalBar()->GetWidth());
        }
        KxPoint view;
        p->GetViewSize(view);
        // The view is what the bars leave over: 190 beside a shown bar, otherwise the full 200.
        EXPECT_EQ(200 - (c.v ? 10 : 0), view.x);
        EXPECT_EQ(200 - (c.h ? 10 : 0), view.y);
        EXPECT_EQ(c.v ? 10 : 0, p->GetVerticalBarThickness());
        root->RemoveChild(p);
        p->Release();
    }
}

TEST_F(ScrollingPanelTest, ThumbDragScrollsOnePixelPerPixelAndWheelScrolls)
{
    Panel* p = MakePanel(150, 1000);
    ASSERT_TRUE(p->IsVerticalBarShown());
    int32_t x, y, w, h;
    p->GetThumb(true, x, y, w, h);
    EXPECT_EQ(0, y);
    // The thumb's share of the bar equals the view's share of the content: 200 × 200 / 1000 = 40.
    EXPECT_EQ(200 * 200 / 1000, h);
    // Creating the panel may already have counted a notice, so the test compares with the count at
    // this point.
    const int before = p->scrolled;
    // x = 195 is on the bar, which starts at 190, and y = 10 is within the 40 pixel thumb, so the
    // press starts a drag.
    ASSERT_TRUE(Down(195, 10));
    ASSERT_TRUE(Drag(195, 25));
    // The content follows the pointer's distance, not the thumb's scale: in proportion, 15 pixels
    // on the bar would stand for 75 of content. The thumb therefore moves just 15 × 200 / 1000 = 3
    // pixels.
    EXPECT_EQ(15, p->GetScrollY()) << "15 pixels down scroll 15 pixels";
    EXPECT_EQ(before + 1, p->scrolled);
    ASSERT_TRUE(Up(195, 25));
    p->GetThumb(true, x, y, w, h);
    EXPECT_EQ(15 * 200 / 1000, y);
    // The fraction is taken of the scrollable range, 1000 - 200 = 800, so it reaches 1 at the last
    // position.
    EXPECT_FLOAT_EQ(15.0f / 800.0f, p->GetScrollFractionY());

    ASSERT_TRUE(Wheel(195, 100, 30.0f));
    EXPECT_EQ(45, p->GetScrollY());
    ASSERT_TRUE(Wheel(195, 100, -1000.0f));
    EXPECT_EQ(0, p->GetScrollY()) << "clamped at the top";
    // ScrollBy moves the content, so a negative amount raises the scroll position, opposite to the
    // wheel value.
    p->ScrollBy(0, -5000);
    EXPECT_EQ(800, p->GetScrollY()) << "clamped at the range";
    EXPECT_FLOAT_EQ(1.0f, p->GetScrollFractionY());
}

TEST_F(ScrollingPanelTest, ScrollByZeroDoesNothingAndSetSizeRelayouts)
{
    Panel* p = MakePanel(300, 300);
    const int before = p->scrolled;
    // A scroll by nothing returns 0 and sends no notice to the derived class.
    EXPECT_EQ(0, p->ScrollBy(0, 0));
    EXPECT_EQ(before, p->scrolled);
    p->ScrollBy(-20, 0);
    EXPECT_EQ(20, p->GetScrollX());
    EXPECT_EQ(before + 1, p->scrolled);
    p->SetSize(400, 400);
    // SetSize sends a notice at once, while the bars are worked out again at the next paint.
    EXPECT_EQ(before + 2, p->scrolled);
    KxGraphicsContext ctx(nullptr, surface, 640, 480);
    p->Paint(&ctx);  // the stale layout runs here
    EXPECT_FALSE(p->IsVerticalBarShown());
    EXPECT_FALSE(p->IsHorizontalBarShown());
    // Content of 300 fits into 400, so the range is 0 and the old position of 20 is clamped to it.
    EXPECT_EQ(0, p->GetScrollX()) << "no range left";
}

TEST_F(ScrollingPanelTest, BarsPaintTrackLineAndThumb)
{
    Panel* p = MakePanel(400, 150);
    ASSERT_TRUE(p->IsHorizontalBarShown());
    // Half of the 200 pixel range, so that the thumb is checked away from its start.
    p->ScrollBy(-100, 0);
    surface->Clear();
    KxGraphicsContext ctx(nullptr, surface, 640, 480);
    p->GetHorizontalBar()->Paint(&ctx);
    ASSERT_FALSE(surface->Calls("fillrect").empty());
    EXPECT_EQ(KxWidget_ScrollingPanel::kTrackColour, surface->Calls("fillrect")[0].colour);
    EXPECT_EQ(200, surface->Calls("fillrect")[0].v[2]);
    ASSERT_EQ(1u, surface->Calls("line").size());
    EXPECT_EQ(KxWidget_ScrollingPanel::kLineColour, surface->Calls("line")[0].colour);
    int32_t x, y, w, h;
    p->GetThumb(false, x, y, w, h);
    // Position and length use the same scale, 200 / 400: scrolled by 100 the thumb starts at 50
    // and is 100 long. It covers rows 1 to 9 of the 10 pixel bar and leaves the first one free.
    EXPECT_EQ(100 * 200 / 400, x);
    EXPECT_EQ(200 * 200 / 400, w);
    EXPECT_EQ(1, y);
    EXPECT_EQ(9, h);
}
