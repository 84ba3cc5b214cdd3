/*
 * Checks a titled frame mainly through the pixels it leaves in an offscreen render of the whole
 * tree. Frames are placed at a fixed offset on a plain grey root, and the top edge is reduced to
 * one dark-or-not flag per pixel, which shows where the outline opens for the title. Other tests
 * cover the colours, the title font's origin and its rescaling when the surface is resized. The
 * last one leaves JUCE rendering aside and sends presses through a recording surface to a widget
 * lying under the frame.
 */
#include "toolkit/gadgets/display/KxGadget_Frame.h"

#include "tests/toolkit/gadgets/display/DisplayGadgetTestSupport.h"
#include "toolkit/adaptor/KxFont.h"
#include "toolkit/core/KxGuiEvent.h"
#include "toolkit/gadgets/KxGadgetFactory.h"
#include "toolkit/gadgets/KxGadgetParams.h"

namespace kx_gadget_frame_test
{

using namespace display_test;

namespace
{
// Tests add this offset to frame coordinates to get image coordinates.
constexpr int kX = 20, kY = 20;

class FrameTest : public DisplayJuceTest
{
protected:
    void SetUp() override { Start(320, 240); }
    KxGadget_Frame* Make(KxWidget* parent, const char* title, int w, int h, int fontSize = 14,
                         uint32_t titleColour = 0xFFFFFFFF)
    {
        KxGadgetParams_Frame p;
        p.parent = parent;
        p.text = title;
        // Only the title colour is flagged as given, so the lines keep their default black, which
        // TopEdge looks for.
        p.colourFlags = KX_GADGET_C1;
        p.titleColour = titleColour;  // invisible by default: only the outline shows
        p.fontSize = fontSize;
        p.x = kX;
        p.y = kY;
        p.width = w;
        p.height = h;
        return KxGadget_Frame::Create(Surface(), &p);
    }
    // Which x of the frame's top edge row are drawn dark.
    static std::vector<bool> TopEdge(const juce::Image& image, const KxGadget_Frame* frame)
    {
        // Indexed by x within the frame, not within the image. The root's grey has channels of
        // 0xC0, well above the limit of 0x60, so it never counts as dark.
        std::vector<bool> dark(static_cast<size_t>(frame->GetWidth()));
        // The top edge runs through the middle of the header, not along the frame's upper bound,
        // so that the title sits on the line.
        const int y = kY + frame->GetHeaderHeight() / 2;
        for (int x = 0; x < frame->GetWidth(); ++x)
            dark[static_cast<size_t>(x)] = CountDark(image, {kX + x, y, 1, 1}, 0x60) == 1;
        return dark;
    }
};
}  // namespace

TEST_F(FrameTest, TopEdgeAroundTheTitle)
{
    struct Case
    {
        const char* title;
        int width;
    } cases[] = {{"", 200}, {nullptr, 120}, {"Group", 200}, {"A title much wider than its frame", 80}};
    // An empty and a null title must both give an unbroken edge; the last title is wider than its
    // frame and has to be cut off.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.title ? c.title : "(none)");
        KxGadget_Frame* frame = Make(Root(), c.title, c.width, 100);
        ASSERT_NE(nullptr, frame);
        const std::vector<bool> edge = TopEdge(Render(), frame);
        const int W = c.width;
        const int tw = (c.title && *c.title) ? frame->GetTitleFont()->TextWidth(c.title) : 0;
        // Line ends are antialiased: each run is checked one pixel inside its ends.
        if (!tw)
            for (int x = 10; x <= W - 11; ++x) EXPECT_TRUE(edge[static_cast<size_t>(x)]) << "x = " << x;
        else
        {
            // The gap runs from x = 13 to 6 pixels past the text, but no further than 10 pixels
            // before the right end. A text 40 wide in a frame of 200 ends the gap at 59. In the 80
            // wide frame it ends at 70, and the loop for the line after it has nothing left to
            // check.
            const int x1 = std::min(13 + tw + 6, W - 10);
            for (int x = 10; x <= 12; ++x) EXPECT_TRUE(edge[static_cast<size_t>(x)]) << "x = " << x;
            for (int x = 14; x <= std::min(x1, W - 11) - 1; ++x)
                EXPECT_FALSE(edge[static_cast<size_t>(x)]) << "gap, x = " << x;
            for (int x = x1 + 1; x <= W - 12; ++x) EXPECT_TRUE(edge[static_cast<size_t>(x)]) << "x = " << x;
        }
        const int top = frame->GetHeaderHeight() / 2 + 4;  // clear of the corner curves
        // Kept 4 pixels away from the outline on each side, so every pixel in it must still show
        // the root's grey.
        const juce::Rectangle<int> inside(kX + 4, kY + top, W - 8, 100 - top - 4);
        EXPECT_EQ(inside.getWidth() * inside.getHeight(), CountColour(Render(), inside, kGrey)) << "transparent inside";
        // All cases use the same position, so this frame would otherwise show up in the next
        // render.
        frame->Hide();
    }
}

TEST_F(FrameTest, SetTextWithAnEmptyTextClosesTheGap)
{
    KxGadget_Frame* frame = Make(Root(), "Title", 200, 80);
    std::vector<bool> edge = TopEdge(Render(), frame);
    // x = 20 lies inside the gap, which begins at 13.
    EXPECT_FALSE(edge[20]);
    EXPECT_STREQ("Title", frame->GetText());
    EXPECT_FALSE(frame->SetText(nullptr));
    EXPECT_STREQ("Title", frame->GetText()) << "null changes nothing";
    EXPECT_TRUE(frame->SetText(""));
    edge = TopEdge(Render(), frame);
    // The same range as for an untitled frame 200 wide: 10 up to W - 11.
    for (int x = 10; x <= 189; ++x) EXPECT_TRUE(edge[static_cast<size_t>(x)]) << x;
}

TEST_F(FrameTest, TitleDrawnInItsColourAndLinesInTheirs)
{
    KxGadgetParams_Frame p;
    p.parent = Root();
    p.text = "Mixer";
    p.colourFlags = KX_GADGET_C1 | KX_GADGET_C4;
    p.titleColour = 0xFF0000;
    p.lineColour = 0x0000FF;
    p.fontSize = 18;
    p.x = kX;
    p.y = kY;
    p.width = 200;
    p.height = 100;
    KxGadget_Frame* frame = KxGadget_Frame::Create(Surface(), &p);
    ASSERT_NE(nullptr, frame);
    const juce::Image image = Render();
    // Antialiased glyphs have few pixels of the pure colour, so a small number is enough.
    EXPECT_GT(CountColour(image, {kX + 16, kY, 80, 24}, kRed), 10) << "the title";
    // The frame is 100 high, so 99 is its last row.
    EXPECT_EQ(kBlue, Pixel(image, kX + 100, kY + 99)) << "the bottom edge";
    EXPECT_EQ(kBlue, Pixel(image, kX, kY + 50)) << "the left edge";
    // Without c1 and c4 both stay black.
    p.colourFlags = 0;
    // The record still holds red and blue; with the flags cleared, neither is used.
    KxGadget_Frame* plain = KxGadget_Frame::Create(Surface(), &p);
    EXPECT_EQ(0u, plain->GetTitleColour());
    EXPECT_EQ(0u, plain->GetLineColour());
}

TEST_F(FrameTest, TitleFontFromC2OrTheDialogFontAndRescaledOnResize)
{
    KxDialog* dialog = AddDialog();  // 320 × 240, designed at that size
    KxFont* dialogFont = Surface()->GetGuiAdaptor()->GetFont(16, true);
    KxGadgetsSetUp();
    // The build record points at this item, so it has to outlive both factory calls.
    KxLayoutItem item;
    item.kind = KX_KIND_FRAME;
    item.hasText = true;
    KxGadgetBuildItem build;
    build.surface = Surface();
    build.dialog = dialog;
    build.item = &item;
    build.text = "Frame";
    build.font = dialogFont;
    build.x = 10;
    build.y = 10;
    build.w = 150;
    build.h = 80;
    std::string error;
    // A size of 0 makes the frame take the size of the dialog font, 16. The second build asks for
    // 18 and gets its own.
    build.fontSize = 0;
    auto* byDialog = static_cast<KxGadget_Frame*>(KxFindGadgetFactory(KX_KIND_FRAME)(build, error));
    ASSERT_NE(nullptr, byDialog) << error;
    EXPECT_EQ(16, byDialog->GetTitleFont()->GetSize());
    // The frame reports the general gadget kind, although its factory is found under the frame
    // kind.
    EXPECT_EQ(KX_KIND_GADGET, byDialog->GetKind());
    EXPECT_EQ(0, byDialog->Query(1));
    build.fontSize = 18;
    auto* own = static_cast<KxGadget_Frame*>(KxFindGadgetFactory(KX_KIND_FRAME)(build, error));
    ASSERT_NE(nullptr, own);
    EXPECT_EQ(18, own->GetTitleFont()->GetSize());
    EXPECT_EQ(own->GetTitleFont()->GetLineHeight() + 1, own->GetHeaderHeight());

    dialog->AddGadget(byDialog, KX_KIND_FRAME);
    dialog->AddGadget(own, KX_KIND_FRAME);
    // The bounds are recorded at 320 × 240, with both frames already added, and give the later
    // resize its base. Doubling the surface then turns 18 into 36 and 16 into 32.
    dialog->RecordRescaleBounds();
    Component().setSize(640, 480);  // the surface doubles: the dialog and its gadgets follow
    EXPECT_EQ(36, own->GetTitleFont()->GetSize());
    EXPECT_EQ(32, byDialog->GetTitleFont()->GetSize());
    EXPECT_EQ(own->GetTitleFont()->GetLineHeight() + 1, own->GetHeaderHeight());
    // Back at the first size the font is exactly 18 again, so resizing doesn't accumulate errors
    // here.
    Component().setSize(320, 240);
    EXPECT_EQ(18, own->GetTitleFont()->GetSize());
    dialogFont->Release();
}

// A widget under the frame that counts the presses reaching it.
class PressTarget : public KxWidget
{
public:
    explicit PressTarget(KxHostSurface* s) : KxWidget(s) {}
    bool OnMouseDown(KxMouseEvent*) override
    {
        // Counts the press and claims it by returning true.
        ++presses;
        return true;
    }
    int presses = 0;
};

TEST(FrameInput, ClicksReachTheGadgetBelowAndFocusSkipsIt)
{
    ToolkitFixture fx;
    RecordingSurface surface(320, 240);
    surface.Init(fx.adaptor);
    KxWidget* root = KxWidget::Create(&surface);
    surface.SetRoot(root, 320, 240);
    PressTarget* below = new PressTarget(&surface);
    below->Construct();
    // Added before the frame and filling the surface, so the frame lies on top of it at 10 to 209
    // by 10 to 109.
    root->AddChild(below, 0);
    below->SetBounds(0, 0, 320, 240);
    KxGadgetParams_Frame p;
    p.parent = root;
    p.text = "Over";
    p.fontSize = 12;
    p.x = 10;
    p.y = 10;
    p.width = 200;
    p.height = 100;
    KxGadget_Frame* frame = KxGadget_Frame::Create(&surface, &p);
    ASSERT_NE(nullptr, frame);
    // One point inside, then the top left corner and a point on the bottom row, 10 + 100 - 1 =
    // 109.
    for (auto [x, y] : {std::pair{50, 50}, std::pair{10, 10}, std::pair{100, 109}})
    {
        KxMouseEvent e;
        e.kind = KxMouseEvent::kDown;
        e.x = x;
        e.y = y;
        surface.OnMouseDown(&e);
    }
    EXPECT_EQ(3, below->presses) << "through the inside and the outline";
    surface.SetFocus(frame);
    EXPECT_NE(frame, surface.GetFocus());
    // The surface is a local variable, so the test takes it down before it and the fixture go out
    // of scope.
    surface.TearDown();
}

}  // namespace kx_gadget_frame_test
