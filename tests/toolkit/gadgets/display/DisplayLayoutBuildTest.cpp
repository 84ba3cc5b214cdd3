// Pictures, frames and lists built by KxDialog::Build from a gui.xml on a
// real JUCE host, at the layout's size and at half of it.
#include "tests/toolkit/gadgets/display/DisplayGadgetTestSupport.h"
#include "toolkit/adaptor/KxFont.h"
#include "toolkit/core/KxGuiEvent.h"
#include "toolkit/gadgets/KxGadgetFactory.h"
#include "toolkit/gadgets/display/KxGadget_Frame.h"
#include "toolkit/gadgets/display/KxGadget_List.h"
#include "toolkit/gadgets/display/KxGadget_Picture.h"

namespace display_layout_build_test
{

using namespace display_test;

namespace
{
// String 1 is what the layout's first frame names with text="1", so its title proves the lookup.
const char kCatalogue[] =
    "CATALOG_START \"en\"\n"
    "CATALOG_STRING 1, \"Group\"\n"
    "CATALOG_END \"Unknown\"\n";

// Ten items, designed for 640 × 920. The pictures cover fitting, a placeholder, a fill colour, a
// missing file and the natural size. The item list and file list ask for the same size and differ
// in name and x, yet only the first becomes a drop list.
const char kLayout[] =
    "<?xml version=\"1.0\"?>\n<gui>\n"
    "<dialog sw=\"640\" sh=\"920\" dw=\"640\" dh=\"920\" cat=\"test/display/messages.asm\">\n"
    "<item type=\"picture\" name=\"logo\" x=\"10\" y=\"10\" w=\"100\" h=\"50\" "
    "text=\"[skin]/generic/test/red.png;stretch=1;ratio=1\"></item>\n"
    "<item type=\"picture\" name=\"placeholder\" x=\"120\" y=\"10\" w=\"100\" h=\"50\" c1=\"0xFFFFFFFF\"></item>\n"
    "<item type=\"picture\" name=\"white\" x=\"230\" y=\"10\" w=\"100\" h=\"50\" c1=\"0xFFFFFF\"></item>\n"
    "<item type=\"picture\" name=\"missing\" x=\"340\" y=\"10\" w=\"100\" h=\"50\" c1=\"0xFFFFFF\" "
    "text=\"[skin]/generic/test/missing.png\"></item>\n"
    "<item type=\"picture\" name=\"natural\" x=\"450\" y=\"10\" w=\"0\" h=\"0\" "
    "text=\"[skin]/generic/test/red.png\"></item>\n"
    "<item type=\"frame\" name=\"group\" x=\"10\" y=\"100\" w=\"300\" h=\"200\" text=\"1\" c2=\"18\"></item>\n"
    "<item type=\"frame\" name=\"plain\" x=\"320\" y=\"100\" w=\"300\" h=\"200\"></item>\n"
    "<item type=\"list\" name=\"itemlist\" x=\"10\" y=\"320\" w=\"300\" h=\"100\" c2=\"20\"></item>\n"
    "<item type=\"list\" name=\"filelist\" x=\"320\" y=\"320\" w=\"300\" h=\"100\" c2=\"20\"></item>\n"
    "<item type=\"list\" name=\"biglist\" x=\"10\" y=\"450\" w=\"300\" h=\"460\" c2=\"20\" c4=\"4\" "
    "litemdepth=\"30\" lbordercolour=\"0x0000FF\"></item>\n"
    "</dialog>\n</gui>\n";

class DisplayBuildTest : public DisplayJuceTest
{
protected:
    void SetUp() override
    {
        KxGadgetsSetUp();
        // The files have to be mounted before Build reads the layout, its catalogue and the
        // picture.
        fx.Mount({{"test/display/gui.xml", kLayout},
                  {"test/display/messages.asm", kCatalogue},
                  {"quenvar/brevlin/skins/generic/test/red.png", SolidPng(40, 40, juce::Colour(kRed))}});
    }
    // Starts a host of the given size, builds the layout on it and opens the dialog. The surface
    // must have its size first, since the layout is scaled to it: 640 × 920 is one to one, 320 ×
    // 460 is half. A failed build is recorded with its error text, but the dialog is still opened
    // and returned.
    KxDialog* Build(int w, int h)
    {
        Start(w, h);
        KxDialogBuildParams p;
        p.layoutPath = "test/display/gui.xml";
        p.fontSize = 16;
        KxDialog* dialog = new KxDialog(Surface());
        const bool built = KxDialog::Build(dialog, Root(), &p);
        EXPECT_TRUE(built) << dialog->GetBuildError();
        KxDialog::OpenOn(dialog, Root());
        return dialog;
    }
    // The cast is unchecked, so the name must belong to a list; a null result stays null.
    static KxGadget_List* List(KxDialog* d, const char* name) { return static_cast<KxGadget_List*>(d->FindList(name)); }
};
}  // namespace

TEST_F(DisplayBuildTest, EveryDisplayItemBuildsAtTheLayoutSize)
{
    KxDialog* d = Build(640, 920);
    EXPECT_EQ("", d->GetBuildError()) << "the failed picture still counts as built";
    ASSERT_EQ(10u, d->GetGadgets().size());
    auto* missing = static_cast<KxGadget_Picture*>(d->FindGadget("missing"));
    ASSERT_NE(nullptr, missing);
    EXPECT_TRUE(missing->HasFailedImage());
    EXPECT_EQ(d, missing->GetRealParent()) << "the dialog's tree releases it";
    EXPECT_EQ(40, d->FindGadget("natural")->GetWidth()) << "w = h = 0 takes the image's size";
    EXPECT_EQ(40, d->FindGadget("natural")->GetHeight()) << "not the font floor's one line";

    const juce::Image image = Render();
    // The square image fits the 100 × 50 item as 50 × 50, centred 25 pixels in, so it starts at x
    // = 10 + 25 = 35. Counting 49 × 49 leaves the last row and column out of the check.
    EXPECT_EQ(49 * 49, CountColour(image, {35, 10, 49, 49}, kRed)) << "fitted and centred from x = 25";
    EXPECT_EQ(0, CountColour(image, {10, 10, 25, 50}, kRed));
    // Colour 0xFFFFFF fills its item with white, while 0xFFFFFFFF on the placeholder leaves the
    // area as it was.
    EXPECT_EQ(100 * 50, CountColour(image, {230, 10, 100, 50}, kWhite));
    EXPECT_EQ(0, CountColour(image, {120, 10, 100, 50}, kWhite)) << "the placeholder draws nothing";
    EXPECT_EQ(0, CountColour(image, {340, 10, 100, 50}, kWhite)) << "nor does a failed picture";

    auto* group = static_cast<KxGadget_Frame*>(d->FindGadget("group"));
    auto* plain = static_cast<KxGadget_Frame*>(d->FindGadget("plain"));
    ASSERT_NE(nullptr, group);
    EXPECT_STREQ("Group", group->GetText()) << "through the dialog's catalogue";
    EXPECT_EQ(18, group->GetTitleFont()->GetSize());
    EXPECT_EQ(d->GetDialogFontSize(), plain->GetTitleFont()->GetSize()) << "c2 0: the dialog font's size";
    EXPECT_EQ(0u, plain->GetLineColour()) << "c4's default is not given: the line stays black";

    KxGadget_List* itemlist = List(d, "itemlist");
    KxGadget_List* filelist = List(d, "filelist");
    KxGadget_List* biglist = List(d, "biglist");
    ASSERT_TRUE(itemlist && filelist && biglist);
    EXPECT_TRUE(itemlist->IsDropList());
    // The layout asks for a height of 100, but a drop list shrinks to a single row. The file list
    // keeps its 100.
    EXPECT_EQ(itemlist->GetRowHeight(), itemlist->GetHeight());
    EXPECT_FALSE(filelist->IsDropList());
    EXPECT_EQ(100, filelist->GetHeight());
    EXPECT_EQ(30, biglist->GetRowHeight()) << "litemdepth";
    // The list's left edge is at x = 10, and 200 pixels below its top is well away from the
    // corners.
    EXPECT_EQ(0xFF0000FF, Pixel(image, 10, 450 + 200)) << "the border colour";
    // The pictures and frames come earlier in the layout but don't take the focus, so the first
    // list gets it.
    EXPECT_EQ(itemlist, d->GetRememberedFocus()) << "the first gadget that takes focus";
}

TEST_F(DisplayBuildTest, HalfTheLayoutSizeHalvesRowsAndFonts)
{
    KxDialog* d = Build(320, 460);
    KxGadget_List* biglist = List(d, "biglist");
    ASSERT_NE(nullptr, biglist);
    // The layout's row depth of 30 is halved, as is the width of 300 below.
    EXPECT_EQ(15, biglist->GetRowHeight());
    EXPECT_EQ(150, biglist->GetWidth());
    EXPECT_TRUE(List(d, "itemlist")->IsDropList());
    auto* group = static_cast<KxGadget_Frame*>(d->FindGadget("group"));
    EXPECT_EQ(10, group->GetTitleFont()->GetSize()) << "18 halved is 9; the host's fonts start at 10";
    const juce::Image image = Render();
    // The logo now occupies 50 × 25 at (5, 5), so the square is 25 high and starts about 12 pixels
    // in. Checking 24 × 24 allows for the rounding at its edge.
    EXPECT_EQ(24 * 24, CountColour(image, {5 + 12, 5, 24, 24}, kRed)) << "the logo fitted into 50 × 25";
}

TEST_F(DisplayBuildTest, WithSetting1025DownOnTheLastRowMovesTheFocusOn)
{
    KxDialog* d = Build(640, 920);
    KxGadget_List* filelist = List(d, "filelist");
    // Three rows make index 2 the last one, where Down has no further row to select.
    for (int i = 0; i < 3; ++i) filelist->AddItem("row", KxGadget_List::kAppend);
    filelist->SetOption(KxGadget_List::kSetPassEnds, 1);
    filelist->SetSelectedIndex(2);
    d->FocusGadget(filelist);
    // Without the focus on the list at this point, the later check that it has moved away would
    // prove nothing.
    ASSERT_EQ(filelist, Surface()->GetFocus());
    KxKeyEvent down;
    down.code = KX_KEY_DOWN;
    // The key counts as handled because the focus moved; the selection stays on the last row.
    EXPECT_TRUE(filelist->OnKey(&down));
    EXPECT_NE(filelist, Surface()->GetFocus()) << "the dialog moved the focus";
    EXPECT_EQ(2, filelist->GetSelectedIndex());
}

}  // namespace display_layout_build_test
