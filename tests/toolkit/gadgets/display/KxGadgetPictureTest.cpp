/*
 * Checks how a picture description such as "img/red.png;stretch=1" is split into a path and two
 * flags, and where the resulting image lands on screen. The parser is tested alone on plain text.
 * The gadget tests mount small one-colour images, create the gadget on a grey surface and count
 * pixels in the rendered result. Each render covers the whole tree, so a gadget left visible by
 * one step shows up in the counts of the next unless it is hidden, removed or draws nothing.
 */
#include "toolkit/gadgets/display/KxGadget_Picture.h"

#include <cstring>

#include "tests/toolkit/gadgets/display/DisplayGadgetTestSupport.h"
#include "toolkit/gadgets/KxGadgetFactory.h"
#include "toolkit/gadgets/display/KxPictureDescription.h"

namespace kx_gadget_picture_test
{

using namespace display_test;

namespace
{
// Passes the length without the terminator, so text must not be null; the null case calls the
// parser directly.
KxPictureDescription Parse(const char* text) { return KxParsePictureDescription(text, std::strlen(text)); }
}  // namespace

TEST(PictureDescription, FieldsKeysAndNumbering)
{
    // Fields are split at ";" and the path comes from the first non-empty field or from a
    // non-empty "i=" value, which wins over it. For "a.png;i=b.png" field 0 gives "a.png", then
    // "i=" replaces it with "b.png". Flag names are case-sensitive, the value must read as exactly
    // 1, and a repeated key takes its last value, so "stretch=1;stretch=0" ends as false.
    struct Case
    {
        const char* text;
        const char* path;
        bool stretch, ratio;
    } cases[] = {
        {"a.png", "a.png", false, false},
        {"[skin]/generic/backgrounds/bvl_blank.png;stretch=1", "[skin]/generic/backgrounds/bvl_blank.png", true, false},
        {"[skin]/generic/icons/orange/solid-info.png;stretch=1;ratio=1;", "[skin]/generic/icons/orange/solid-info.png",
         true, true},
        {"a.png;ratio=1", "a.png", false, true},
        {"a.png;stretch=2", "a.png", false, false},
        {"a.png;Stretch=1", "a.png", false, false},
        {"a.png;stretch= 1", "a.png", true, false},   // decimal reading skips blanks
        {"a.png;stretch=1x", "a.png", true, false},   // and stops at the first other character
        {"a.png;stretch=", "a.png", false, false},
        {"i=b.png;stretch=1", "b.png", true, false},
        {"a.png;i=b.png", "b.png", false, false},
        {"a.png;i=", "a.png", false, false},          // an empty value does not replace
        {";a.png;stretch=1", "a.png", true, false},   // an empty field is not field 0
        {";;a.png;;stretch=1;;", "a.png", true, false},
        {"a.png;b.png", "a.png", false, false},       // later fields without "=" are ignored
        {"np=1;i=c.png;stretch=1;ratio=1", "c.png", true, true},
        {"np=1;stretch=1", "np=1;stretch=1", true, false},  // no usable path: the whole text
        {"=x;a.png", "=x;a.png", false, false},
        {"a.png;stretch=1;stretch=0", "a.png", false, false},
        {"", "", false, false},
    };
    for (const Case& c : cases)
    {
        const KxPictureDescription d = Parse(c.text);
        EXPECT_EQ(c.path, d.path) << c.text;
        EXPECT_EQ(c.stretch, d.stretch) << c.text;
        EXPECT_EQ(c.ratio, d.ratio) << c.text;
    }
}

TEST(PictureDescription, ReadsOnlyInsideItsBytes)
{
    // The array has no terminator and the given length of 13 ends right after "stretch". The "=1"
    // behind it is there to catch a parser that reads on: it would then report stretch as true.
    const char text[] = {'a', '.', 'p', 'n', 'g', ';', 's', 't', 'r', 'e', 't', 'c', 'h', '=', '1'};
    const KxPictureDescription d = KxParsePictureDescription(text, 13);  // "a.png;stretch"
    EXPECT_EQ("a.png", d.path);
    EXPECT_FALSE(d.stretch);
    // A null text gives an empty path even when the length says 5.
    EXPECT_EQ("", KxParsePictureDescription(nullptr, 5).path);
}

class PictureTest : public DisplayJuceTest
{
protected:
    // Counts pixels whose red exceeds their green by more than 16. Neutral colours have equal red
    // and green and do not count, while a red edge half blended into grey still does, which an
    // exact colour match would miss. The right and bottom edges are exclusive.
    static int CountReddish(const juce::Image& image, juce::Rectangle<int> area)
    {
        int n = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const juce::Colour c = image.getPixelAt(x, y);
                if (c.getRed() > c.getGreen() + 16) ++n;
            }
        return n;
    }
    // The bad image can be found but not decoded, which makes it a different failure from a path
    // that was not mounted.
    void SetUp() override
    {
        fx.Mount({{"img/red.png", SolidPng(40, 40, juce::Colour(kRed))},
                  {"img/blue.png", SolidPng(40, 40, juce::Colour(kBlue))},
                  {"img/bad.png", "not a png"}});
        Start(320, 200);
    }
    // Places each gadget at (10, 10), so gadget coordinates become surface coordinates by adding
    // 10 to both axes. The gadget is created under the root; a width and height of 0 ask for the
    // image's own size.
    KxGadget_Picture* Make(const char* description, uint32_t fill = 0, int w = 100, int h = 50)
    {
        KxGadgetParams_Picture p;
        p.parent = Root();
        p.description = description;
        p.fillColour = fill;
        p.x = 10;
        p.y = 10;
        p.width = w;
        p.height = h;
        return KxGadget_Picture::Create(Surface(), &p);
    }
};

// The 100 × 50 gadget at (10, 10) with a 40 × 40 red image: where red lands.
TEST_F(PictureTest, ImagePlacementOnAHundredByFiftyGadget)
{
    // Without stretch the image keeps its 40 × 40 size at the top left, and ratio alone changes
    // nothing. With both flags the scale is the smaller of 100/40 and 50/40, which is 1.25: the
    // image becomes 50 × 50 and is centred at x = (100 - 50) / 2 = 25.
    struct Case
    {
        const char* description;
        juce::Rectangle<int> red;  // in gadget coordinates
    } cases[] = {
        {"img/red.png", {0, 0, 40, 40}},
        {"img/red.png;stretch=1", {0, 0, 100, 50}},
        {"img/red.png;stretch=1;ratio=1", {25, 0, 50, 50}},
        {"img/red.png;ratio=1", {0, 0, 40, 40}},
        {"img/red.png;stretch=2", {0, 0, 40, 40}},
        {"img/red.png;Stretch=1", {0, 0, 40, 40}},
        {"img/blue.png;i=img/red.png", {0, 0, 40, 40}},
        {"i=img/red.png;stretch=1", {0, 0, 100, 50}},
        {";img/red.png;;stretch=1", {0, 0, 100, 50}},
        {"np=1;i=img/red.png;stretch=1;ratio=1", {25, 0, 50, 50}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.description);
        KxGadget_Picture* picture = Make(c.description);
        ASSERT_NE(nullptr, picture);
        ASSERT_NE(nullptr, picture->GetImage());
        const juce::Image image = Render();
        const juce::Rectangle<int> red = c.red.translated(10, 10);
        // Resampling may soften the last row and column of a stretched image.
        const juce::Rectangle<int> inner = red.withTrimmedRight(1).withTrimmedBottom(1);
        // An exact match over the inner area proves the image is filled without gaps. For the 50 ×
        // 50 case that is 49 × 49 = 2401 pixels.
        EXPECT_EQ(inner.getWidth() * inner.getHeight(), CountColour(image, inner, kRed)) << "all of the image's area";
        // The surface's total minus the count inside the rectangle leaves the reddish pixels
        // outside it, soft edges included.
        EXPECT_EQ(0, CountReddish(image, {0, 0, 320, 200}) - CountReddish(image, red)) << "nothing beyond";
        // The pixels just left, right and below must still be grey. In the centred case the left
        // and right ones, x = 34 and x = 85, lie inside the gadget, so the uncovered sides show
        // what is behind it.
        EXPECT_EQ(kGrey, Pixel(image, red.getX() - 1, red.getY()));
        EXPECT_EQ(kGrey, Pixel(image, red.getRight(), red.getY()));
        EXPECT_EQ(kGrey, Pixel(image, red.getX(), red.getBottom()));
        // The next case counts red over the whole surface, so a picture left in the tree would be
        // counted as paint beyond its area.
        picture->Hide();
        Root()->RemoveChild(picture);
        picture->Release();
    }
}

TEST_F(PictureTest, PlainAreasAndImageSizes)
{
    // Empty description: c1 0xFFFFFFFF is an invisible placeholder, 0xFFFFFF white.
    KxGadget_Picture* invisible = Make("", 0xFFFFFFFF);
    ASSERT_NE(nullptr, invisible);
    EXPECT_EQ(nullptr, invisible->GetImage());
    juce::Image image = Render();
    EXPECT_EQ(100 * 50, CountColour(image, {10, 10, 100, 50}, kGrey));
    invisible->Hide();

    // A null description acts like an empty one. The fill differs from the placeholder value above
    // only in its top byte, yet it is painted.
    KxGadget_Picture* white = Make(nullptr, 0xFFFFFF);
    image = Render();
    EXPECT_EQ(100 * 50, CountColour(image, {10, 10, 100, 50}, kWhite));
    // The same 5000 pixels over the whole surface show that the fill stops at the gadget's edges.
    EXPECT_EQ(100 * 50, CountColour(image, {0, 0, 320, 200}, kWhite));
    white->Hide();

    // w = h = 0 takes the image's size; a given size is kept.
    KxGadget_Picture* sized = Make("img/red.png;stretch=1", 0, 0, 0);
    EXPECT_EQ(40, sized->GetWidth());
    EXPECT_EQ(40, sized->GetHeight());
    image = Render();
    EXPECT_EQ(40 * 40, CountColour(image, {0, 0, 320, 200}, kRed));
    EXPECT_FALSE(sized->WantsMouse());
    EXPECT_EQ(0, sized->Query(1)) << "never takes focus";
    EXPECT_EQ(KX_KIND_PICTURE, sized->GetKind());
}

// A picture whose image fails still belongs to its parent, draws nothing and
// goes with the tree (ASan's leak check covers the release).
TEST_F(PictureTest, AFailedImageIsKeptInTheTreeAndNeverDrawn)
{
    // Three ways to fail: no such file, a file that does not decode, and a description without a
    // path, whose whole text is then tried as the path.
    for (const char* description : {"img/missing.png", "img/bad.png;stretch=1", "np=1;stretch=1"})
    {
        SCOPED_TRACE(description);
        // The white fill makes the check below meaningful, since a fallback to the plain fill
        // would turn the area white.
        KxGadget_Picture* picture = Make(description, 0xFFFFFF);
        ASSERT_NE(nullptr, picture) << "counts as created";
        EXPECT_TRUE(picture->HasFailedImage());
        EXPECT_EQ(nullptr, picture->GetImage());
        EXPECT_EQ(Root(), picture->GetRealParent()) << "the tree releases it";
        const juce::Image image = Render();
        EXPECT_EQ(100 * 50, CountColour(image, {10, 10, 100, 50}, kGrey)) << "not even the fill colour";
    }
    // Replacing the image releases the one held before.
    KxGadget_Picture* picture = Make("img/red.png");
    ASSERT_NE(nullptr, picture->GetImage());
    // A failed replacement reports false and also drops the red image, so the old picture does not
    // linger. The gadget stays usable: the next description loads and sets its stretch flag.
    EXPECT_FALSE(picture->SetDescription("img/missing.png"));
    EXPECT_EQ(nullptr, picture->GetImage());
    EXPECT_TRUE(picture->SetDescription("img/blue.png;stretch=1"));
    EXPECT_TRUE(picture->IsStretched());
}

TEST_F(PictureTest, TheLayoutFactoryTakesTextColourAndRectangle)
{
    KxGadgetsSetUp();
    KxDialog* dialog = AddDialog();
    KxLayoutItem item;
    item.kind = KX_KIND_PICTURE;
    item.c1 = 0x0000FF;
    item.w = 60;
    item.h = 10;  // raised by the font floor
    // The rectangle to use is in the build record, with the height already raised to 20, while the
    // item keeps the 10 of the layout. The blue area of 60 × 20 shows that the build record's size
    // is the one taken.
    KxGadgetBuildItem build;
    build.surface = Surface();
    build.dialog = dialog;
    build.item = &item;
    build.x = 20;
    build.y = 30;
    build.w = 60;
    build.h = 20;
    std::string error;
    KxGadget* blue = KxFindGadgetFactory(KX_KIND_PICTURE)(build, error);
    ASSERT_NE(nullptr, blue) << error;
    EXPECT_EQ(dialog, blue->GetListener());
    EXPECT_EQ(60 * 20, CountColour(Render(), {20, 30, 60, 20}, kBlue));
    build.text = "img/red.png";
    // The build record holds a pointer to the item, so this change reaches the second call. Its
    // own w and h are still 60 and 20; the resulting 40 × 40 shows that the zeros are looked up in
    // the item.
    item.w = item.h = 0;  // the image's size, whatever the floor made of the height
    KxGadget* red = KxFindGadgetFactory(KX_KIND_PICTURE)(build, error);
    ASSERT_NE(nullptr, red);
    EXPECT_EQ(40, red->GetWidth());
    EXPECT_EQ(40, red->GetHeight());
}

}  // namespace kx_gadget_picture_test
