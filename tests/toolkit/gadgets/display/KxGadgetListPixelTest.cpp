// Lists drawn by the real JUCE surface: the drop-list face with and without
// its overlay image, the standard look's rows and scroll thumb.
#include "toolkit/gadgets/display/KxGadget_List.h"

#include "tests/toolkit/gadgets/display/DisplayGadgetTestSupport.h"
#include "toolkit/gadgets/KxGadgetFactory.h"

using namespace display_test;

namespace
{
class ListPixelTest : public DisplayJuceTest
{
protected:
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
        EXPECT_EQ(0, CountColour(image, {100, 200 + s, 400, 100 - s}, kWhite)) << "nothing below the one row";
        const int m = static_cast<int>(s * 0.15), side = s - 2 * m;
        if (c.withImage)
            EXPECT_EQ(side * side, CountColour(image, {100 + 400 - (side + m), 200 + m, side, side}, kGreen));
        else
            EXPECT_EQ(s * s, CountColour(image, {100 + 400 - s, 200, s, s}, kRed));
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
    list->SetSelectedIndex(1);
    const int rh = list->GetRowHeight();
    const juce::Image image = Render();
    // The highlighted row is filled with the text colour, the others white.
    EXPECT_GT(CountColour(image, {100, 200 + rh, 300, rh}, kBlack), 300 * rh / 2);
    EXPECT_GT(CountColour(image, {100, 200, 300, rh}, kWhite), 300 * rh / 2);
    EXPECT_GT(CountDark(image, {100, 200, 200, rh}, 0x50), 10) << "row 0's text";
    // Twenty rows overflow: the thumb (0xD5D5D5) is drawn at the right end.
    EXPECT_GT(CountColour(image, {100 + 400 - 20, 200, 20, 100}, 0xFFD5D5D5), 20);
    EXPECT_EQ(0, CountColour(image, {100, 300, 400, 20}, kWhite)) << "nothing below the list";
}
