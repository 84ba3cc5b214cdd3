// Lists drawn by the real JUCE surface: the drop-list face with and without
// its overlay image, the standard look's rows and scroll thumb.
#include "toolkit/gadgets/display/KxGadget_List.h"

#include "tests/toolkit/gadgets/display/DisplayGadgetTestSupport.h"
#include "toolkit/core/KxGuiEvent.h"
#include "toolkit/gadgets/KxGadgetFactory.h"

namespace kx_gadget_list_pixel_test
{

using namespace display_test;

namespace
{
// Has no SetUp that starts the host: each test calls Start itself, after mounting the images it
// needs.
class ListPixelTest : public DisplayJuceTest
{
protected:
    // Builds the list through its factory instead of creating it directly, because the item's name
    // matters: with equal sizes, "itemlist" becomes a drop list and "filelist" doesn't.
    KxGadget_List* MakeFromLayout(KxDialog* dialog, const char* name, int x, int y, int w, int h)
    {
        KxGadgetsSetUp();
        KxLayoutItem item;
        item.kind = KX_KIND_LIST;
        item.name = name;
        item.c4 = 0;
        KxGadgetBuildItem build;
        build.surface = Surface();
        build.dialog = dialog;
        build.item = &item;
        build.fontSize = 20;
        build.x = x;
        build.y = y;
        build.w = w;
        build.h = h;
        std::string error;
        auto* list = static_cast<KxGadget_List*>(KxFindGadgetFactory(KX_KIND_LIST)(build, error));
        EXPECT_NE(nullptr, list) << error;
        return list;
    }
};
}  // namespace

TEST_F(ListPixelTest, DropListShowsOneRowWithItsOverlayImage)
{
    struct Case
    {
        bool withImage;
        uint32_t mark;
    } cases[] = {{false, kRed}, {true, kGreen}};  // mounting last: the image stays mounted
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.withImage ? "overlay image" : "no image");
        if (c.withImage)
            fx.Mount({{"quenvar/brevlin/skins/generic/images/bvl_list_droplistoverlay.png",
                       SolidPng(24, 24, juce::Colour(kGreen))}});
        // Each case gets a new component in place of the previous one, so the render contains just
        // this case's list.
        Start(640, 920);
        KxDialog* dialog = AddDialog();
        KxGadget_List* list = MakeFromLayout(dialog, "itemlist", 100, 200, 400, 100);
        ASSERT_NE(nullptr, list);
        list->AddItem("Chosen row", KxGadget_List::kAppend);
        list->AddItem("Other row", KxGadget_List::kAppend);
        ASSERT_TRUE(list->IsDropList());
        const int s = list->GetRowHeight();
        EXPECT_EQ(s, list->GetHeight());
        const juce::Image image = Render();
        // The list was asked to be 100 high. White in the strip under its first row would mean
        // that it had kept that height.
        EXPECT_EQ(0, CountColour(image, {100, 200 + s, 400, 100 - s}, kWhite)) << "nothing below the one row";
        // The overlay image is inset by 15% of the row height on each side, rounded down. A row of
        // 30 gives a margin of 4 and a side of 22, so the image starts at x = 500 - 26 = 474.
        // Without an image the red mark fills the full row-high square at the right end.
        const int m = static_cast<int>(s * 0.15), side = s - 2 * m;
        if (c.withImage)
            EXPECT_EQ(side * side, CountColour(image, {100 + 400 - (side + m), 200 + m, side, side}, kGreen));
        else
            EXPECT_EQ(s * s, CountColour(image, {100 + 400 - s, 200, s, s}, kRed));
        // The other case's mark colour must not appear anywhere in the picture.
        EXPECT_EQ(0, CountColour(image, {0, 0, 640, 920}, c.withImage ? kRed : kGreen));
        EXPECT_GT(CountDark(image, {100, 200, 200, s}, 0x50), 20) << "the selected row's text";
    }
}

TEST_F(ListPixelTest, AFileListOfTheSameHeightShowsItsRows)
{
    Start(640, 920);
    KxDialog* dialog = AddDialog();
    KxGadget_List* list = MakeFromLayout(dialog, "filelist", 100, 200, 400, 100);
    ASSERT_NE(nullptr, list);
    for (int i = 0; i < 20; ++i) list->AddItem(("file " + std::to_string(i)).c_str(), KxGadget_List::kAppend);
    EXPECT_FALSE(list->IsDropList());
    EXPECT_EQ(100, list->GetHeight());
    // Selecting row 1 leaves row 0 unhighlighted, so both looks are checked in one render.
    list->SetSelectedIndex(1);
    const int rh = list->GetRowHeight();
    const juce::Image image = Render();
    // The highlighted row is filled with the text colour, the others white.
    EXPECT_GT(CountColour(image, {100, 200 + rh, 300, rh}, kBlack), 300 * rh / 2);
    // The text takes up part of the row, so more than half of the pixels is asked for, not all.
    // The area ends 100 pixels before the right edge, clear of the scroll thumb.
    EXPECT_GT(CountColour(image, {100, 200, 300, rh}, kWhite), 300 * rh / 2);
    EXPECT_GT(CountDark(image, {100, 200, 200, rh}, 0x50), 10) << "row 0's text";
    // Twenty rows overflow: the thumb (0xD5D5D5) is drawn at the right end.
    EXPECT_GT(CountColour(image, {100 + 400 - 20, 200, 20, 100}, 0xFFD5D5D5), 20);
    // The list covers y 200 to 299, so this strip begins right below it.
    EXPECT_EQ(0, CountColour(image, {100, 300, 400, 20}, kWhite)) << "nothing below the list";
}

namespace
{
// Which row bands of a list are drawn highlighted (mostly black).
std::vector<int> BlackBands(const juce::Image& image, const KxGadget_List* list, int x, int y)
{
    std::vector<int> bands;
    const int rh = list->GetRowHeight();
    // Only rows that fit completely are looked at. With a height of 280 and rows of 30 that is
    // nine bands, and the last 10 pixels are ignored. Bands are counted from the top of the list,
    // so the result means visible slots, not item indices.
    for (int top = 0; top + rh <= list->GetHeight(); top += rh)
    {
        int black = 0;
        for (int yy = top; yy < top + rh; ++yy)
            for (int xx = 0; xx < 200; ++xx)
                if (image.getPixelAt(x + xx, y + yy).getARGB() == kBlack) ++black;
        // A highlighted row isn't black throughout because of its text, so more than half of the
        // sampled pixels decides. Black text on a white row stays below that.
        if (black > 200 * rh / 2) bands.push_back(top / rh);
    }
    return bands;
}
}  // namespace

// Row operations and keys, seen as the band the highlighted row fills.
TEST_F(ListPixelTest, OperationsMoveTheHighlightedBand)
{
    Start(640, 920);
    KxDialog* dialog = AddDialog();
    struct Case
    {
        const char* what;
        // The actions are plain function pointers, so the lambdas can't capture and receive the
        // list as their argument.
        void (*act)(KxGadget_List*);
        std::vector<int> bands;  // visible row slots drawn highlighted
        int32_t selected;
    } cases[] = {
        {"three appended rows", [](KxGadget_List*) {}, {0}, 0},
        {"a row added at 0 goes below row 0", [](KxGadget_List* l) { EXPECT_EQ(1, l->AddItem("new", 0)); }, {0}, 0},
        {"deleting the selected row", [](KxGadget_List* l) { l->DeleteItem(0); }, {}, -1},
        {"deleting a row above: the selection moves up, the highlight keeps its index",
         [](KxGadget_List* l) {
             // The fourth row keeps slot 2 occupied after the deletion. Rows a, b, c, d become b,
             // c, d: the selected index drops from 2 to 1, while the band drawn highlighted is
             // still slot 2.
             l->AddItem("row d", KxGadget_List::kAppend);
             l->SetSelectedIndex(2);
             l->DeleteItem(0);
         },
         {2}, 1},
        {"Page Down three times from row 0 with 30 rows",
         [](KxGadget_List* l) {
             // Three rows exist already, so counting from 3 gives 30 in all and a last index of
             // 29. The third Page Down must end there and not run past it.
             for (int i = 3; i < 30; ++i) l->AddItem("more", KxGadget_List::kAppend);
             KxKeyEvent e;
             e.code = KX_KEY_PAGEDOWN;
             for (int i = 0; i < 3; ++i) l->OnKey(&e);
         },
         {}, 29},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Two columns 310 apart and rows 300 apart keep the 300 × 280 lists from overlapping. The
        // fifth starts at (20, 620) and ends at y = 900, still within the surface.
        KxGadget_List* list = MakeFromLayout(dialog, "filelist", 20 + (n % 2) * 310, 20 + (n / 2) * 300, 300, 280);
        ++n;
        for (const char* t : {"row a", "row b", "row c"}) list->AddItem(t, KxGadget_List::kAppend);
        c.act(list);
        EXPECT_EQ(c.selected, list->GetSelectedIndex());
        const juce::Image image = Render();
        const KxPoint at = list->GetPosition();
        if (c.selected == 29)
        {
            // The last row sits at the bottom of the list.
            const int rh = list->GetRowHeight();
            // After scrolling, rows needn't line up with the top of the list, so slots can't be
            // used. The last row is measured from the bottom instead: its middle is black, and a
            // pixel 2 above its top edge belongs to the row before and isn't.
            EXPECT_EQ(kBlack, Pixel(image, at.x + 100, at.y + 279 - rh / 2));
            EXPECT_NE(kBlack, Pixel(image, at.x + 100, at.y + 279 - rh - 2));
        }
        else
            EXPECT_EQ(c.bands, BlackBands(image, list, at.x, at.y));
        list->Hide();
    }
}

// Check images drawn by the standard row painter: tapped on the image a
// checked row turns unchecked; a dimmed row keeps its state and is faded.
TEST_F(ListPixelTest, CheckImagesOnTheRows)
{
    fx.Mount({{"quenvar/brevlin/skins/generic/images/cb_checked.png", SolidPng(32, 32, juce::Colour(kGreen))},
              {"quenvar/brevlin/skins/generic/images/cb_unchecked.png", SolidPng(32, 32, juce::Colour(kBlue))}});
    Start(640, 920);
    KxDialog* dialog = AddDialog();
    KxGadget_List* list = MakeFromLayout(dialog, "filelist", 20, 20, 300, 400);
    for (const char* t : {"checked", "dimmed", "none"}) list->AddItem(t, KxGadget_List::kAppend);
    list->SetCheckState(0, KxGadget_List::kChecked);
    list->SetCheckState(1, KxGadget_List::kCheckedDimmed);
    // The selection goes to the third row so that the first two have a white background, which the
    // blended colour below depends on.
    list->SetSelectedIndex(2);
    const int rh = list->GetRowHeight();
    // Renders afresh on each call, so it shows the state after the presses too. The sample point
    // is 5 pixels in from the list's left edge, at half the row's height.
    auto imageAt = [&](int row) { return Pixel(Render(), 20 + 2 + 3, 20 + row * rh + rh / 2); };
    EXPECT_EQ(kGreen, imageAt(0));
    const juce::Colour faded(imageAt(1));
    // Green has no red of its own, so the red channel is the white showing through: 255 × 77 / 127
    // is about 154. The green channel is 255 in both colours and stays there.
    EXPECT_NEAR(77 * 255 / 127, faded.getRed(), 3) << "green at 50/127 over white";
    EXPECT_EQ(255, faded.getGreen());
    for (int row : {0, 1})
    {
        KxMouseEvent e;
        // A press and a release at the same point on the image make up the tap. Row 0 gets its
        // state switched by it, row 1 doesn't.
        e.localX = 3;
        e.localY = row * rh + rh / 2;
        list->OnMouseDown(&e);
        list->OnMouseUp(&e);
    }
    EXPECT_EQ(kBlue, imageAt(0)) << "unchecked now";
    EXPECT_EQ(KxGadget_List::kCheckedDimmed, list->GetCheckState(1));
    EXPECT_EQ(kWhite, Pixel(Render(), 20 + 5, 20 + 2 * rh + rh / 2)) << "no image without a check state";
}

}  // namespace kx_gadget_list_pixel_test
