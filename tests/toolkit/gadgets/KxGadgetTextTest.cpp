/*
 * Checks the text gadget on a recording surface: how a parameter record becomes bounds, colour,
 * alignment and font, and how handlers, a dialog parent and the owner override change what it
 * does. Each test starts from the record that Params fills in, changes the fields it cares about
 * and creates a gadget from it. PaintText then turns one paint into a list of draws, so that text,
 * position and colour can be compared without real pixels.
 */
#include "toolkit/gadgets/KxGadget_Text.h"

#include <gtest/gtest.h>

#include "tests/toolkit/ToolkitTestSupport.h"
#include "toolkit/core/KxGuiEvent.h"

namespace
{
// A parent that counts as a dialog and consumes each key it gets, so the count shows whether a
// gadget passed its key on.
class DialogWidget : public KxWidget
{
public:
    using KxWidget::KxWidget;
    bool IsDialog() const override { return true; }
    bool OnKey(KxKeyEvent*) override
    {
        ++keys;
        return true;
    }
    int keys = 0;
};

class TextGadgetTest : public ::testing::Test
{
protected:
    TextGadgetTest()
    {
        surface->Init(fx.adaptor);
        fx.adaptor->SetSurface(surface);
        root = KxWidget::Create(surface);
        surface->SetRoot(root, 640, 480);
    }
    ~TextGadgetTest() override
    {
        surface->TearDown();
        surface->Release();
    }
    KxGadgetParams_Text Params(const char* text)
    {
        KxGadgetParams_Text p;
        p.parent = root;
        p.text = text;
        p.textColour = 0x112233;
        p.colourFlags = KX_GADGET_C1;
        p.x = 10;
        p.y = 20;
        p.width = 201;
        // One more than 40 because the text is centred in height − 1, which gives a whole (40 −
        // 12) / 2 = 14 as the expected y.
        p.height = 41;
        p.fontSize = 12;
        return p;
    }
    // What the gadget's font drew when the gadget painted.
    std::vector<FakeFont::Draw> PaintText(KxGadget_Text* g)
    {
        FakeFont* font = static_cast<FakeFont*>(g->GetFont());
        // Drops what earlier paints recorded, so the returned list holds this paint alone. The
        // cast above relies on the fixture's adaptor handing out FakeFont objects.
        font->draws.clear();
        KxGraphicsContext ctx(nullptr, surface, 640, 480);
        g->Paint(&ctx);
        return font->draws;
    }

    ToolkitFixture fx;
    RecordingSurface* surface = new RecordingSurface(640, 480);
    KxWidget* root;
};

TEST_F(TextGadgetTest, WithoutAStyleTheTextSitsMiddleLeftInTheTextColour)
{
    KxGadgetParams_Text p = Params("Hi");
    KxGadget_Text* g = KxGadget_Text::Create(surface, &p);
    ASSERT_NE(nullptr, g);
    EXPECT_EQ(root, g->GetRealParent());
    EXPECT_EQ(10, g->GetPosition().x);
    EXPECT_EQ(201, g->GetWidth());
    EXPECT_EQ(KxWidget::kAlignMiddle, g->GetAlignment());
    const auto draws = PaintText(g);
    ASSERT_EQ(1u, draws.size());
    EXPECT_EQ("Hi", draws[0].text);
    EXPECT_EQ(0, draws[0].x);
    EXPECT_EQ((40 - 12) / 2, draws[0].y) << "centred in height − 1";
    EXPECT_EQ(0x112233u, draws[0].colour);
}

TEST_F(TextGadgetTest, ColourAndAlignmentComeFromTheRecord)
{
    struct Case
    {
        uint32_t flags;
        int32_t style;
        uint32_t colour;
        uint32_t alignment;
    };
    // C0 and C1 both let the record's text colour through, while C3 alone leaves it black. A style
    // of 0 falls back to the middle alignment, and the other styles are taken as the alignment
    // itself.
    const Case cases[] = {
        {KX_GADGET_C0, 0, 0x112233, KxWidget::kAlignMiddle},
        {KX_GADGET_C1, KxWidget::kAlignCentre, 0x112233, KxWidget::kAlignCentre},
        {KX_GADGET_C3, KxWidget::kAlignRight, 0, KxWidget::kAlignRight},  // no presence bit: black
    };
    for (const Case& c : cases)
    {
        KxGadgetParams_Text p = Params("x");
        p.colourFlags = c.flags;
        p.style = c.style;
        KxGadget_Text* g = KxGadget_Text::Create(surface, &p);
        ASSERT_NE(nullptr, g);
        EXPECT_EQ(c.colour, g->GetTextColour());
        EXPECT_EQ(c.alignment, g->GetAlignment());
    }
}

TEST_F(TextGadgetTest, ADisabledGadgetDrawsGreyAndAMissingTextDrawsNothing)
{
    KxGadgetParams_Text p = Params("Off");
    KxGadget_Text* g = KxGadget_Text::Create(surface, &p);
    g->SetEnabled(false);
    const auto draws = PaintText(g);
    ASSERT_EQ(1u, draws.size());
    EXPECT_EQ(0x666666u, draws[0].colour);

    // A record without text still makes a gadget. Its text reads as an empty string and not as
    // null, and painting it never reaches the font.
    KxGadgetParams_Text none = Params(nullptr);
    KxGadget_Text* empty = KxGadget_Text::Create(surface, &none);
    ASSERT_NE(nullptr, empty);
    EXPECT_STREQ("", empty->GetText());
    EXPECT_TRUE(PaintText(empty).empty());
    // Null is refused whether or not there is a text to keep, so a false result means that the
    // text is unchanged.
    EXPECT_FALSE(empty->SetText(nullptr));
    EXPECT_TRUE(empty->SetText("now"));
    EXPECT_STREQ("now", empty->GetText());
    EXPECT_FALSE(empty->SetText(nullptr)) << "null keeps the old text";
    EXPECT_STREQ("now", empty->GetText());
}

TEST_F(TextGadgetTest, QueryAnswersTheItemsValues)
{
    KxGadgetParams_Text p = Params("q");
    p.fontSize = 17;
    p.style = 0;
    p.c3 = 333;
    p.c4 = 444;
    KxGadget_Text* g = KxGadget_Text::Create(surface, &p);
    g->SetSize(402, 82);  // rescaling must not change what the item said
    // Each pair is an attribute and its expected answer. Attribute 2 gives the text colour, 4 and
    // 64 both give the font size of 17, 8 gives c3 and 16 gives c4; the others are expected to be
    // 0.
    const std::pair<int32_t, int32_t> cases[] = {{2, 0x112233}, {4, 17}, {64, 17}, {8, 333},
                                                 {16, 444},     {32, 0}, {1, 0},   {128, 0}};
    for (const auto& c : cases) EXPECT_EQ(c.second, g->Query(c.first)) << "attribute " << c.first;
    EXPECT_EQ(KX_KIND_TEXT, g->GetKind());
    EXPECT_STREQ("KxGadget", g->GetName());
    g->SetName("titletext");
    EXPECT_STREQ("titletext", g->GetName());
}

TEST_F(TextGadgetTest, HandlersReplacePaintingAndPointerHandling)
{
    KxGadgetParams_Text p = Params(nullptr);
    KxGadget_Text* g = KxGadget_Text::Create(surface, &p);
    int painted = 0;
    // A lambda without captures converts to a plain function pointer, so the counter has to travel
    // through the user pointer. It must stay alive as long as the gadget can call the handler.
    g->SetPaintHandler(
        [](KxGraphicsContext*, KxGadget_Text*, void* c) -> int64_t {
            ++*static_cast<int*>(c);
            return 1;
        },
        &painted);
    KxGraphicsContext ctx(nullptr, surface, 640, 480);
    g->Paint(&ctx);
    EXPECT_EQ(1, painted) << "an empty text does not stop the handler";

    KxMouseEvent e;
    // Without a handler the press is declined. Once one is set, its own return value becomes the
    // answer.
    EXPECT_FALSE(g->OnMouseDown(&e));
    int pressed = 0;
    g->SetMouseDownHandler(
        [](KxMouseEvent*, KxGadget_Text*, void* c) {
            ++*static_cast<int*>(c);
            return true;
        },
        &pressed);
    EXPECT_TRUE(g->OnMouseDown(&e));
    EXPECT_EQ(1, pressed);
}

TEST_F(TextGadgetTest, InADialogTheDialogListensAndScalesTheFont)
{
    DialogWidget* dialog = new DialogWidget(surface);
    dialog->Construct();
    root->AddChild(dialog, 0);
    dialog->SetSize(400, 300);
    // Size and design size are equal here, so the dialog's scale is 1. Growing it to 800 by 600
    // makes the scale 2 and turns the font size of 10 into 20.
    dialog->SetDesignSize(400, 300);
    KxGadgetParams_Text p = Params("d");
    p.parent = dialog;
    p.fontSize = 10;
    KxGadget_Text* g = KxGadget_Text::Create(surface, &p);
    ASSERT_NE(nullptr, g);
    EXPECT_EQ(dialog, g->GetListener());
    EXPECT_EQ(dialog, g->GetOwnerDialog());
    EXPECT_EQ(dialog, g->GetParent());
    dialog->SetSize(800, 600);
    // The gadget shrinks to 10 by 10 while the dialog doubles, so a font that still grows must be
    // following the dialog and not the gadget's own size.
    g->SetSize(10, 10);
    EXPECT_EQ(20, g->GetFont()->GetSize()) << "the design size at the dialog's scale";
    KxKeyEvent key;
    EXPECT_TRUE(g->OnKey(&key));
    EXPECT_EQ(1, dialog->keys);
    // The owner override comes first.
    g->SetOwner(root);
    // GetParent answered the dialog before, so this shows that the override wins without the
    // gadget being added to another parent.
    EXPECT_EQ(root, g->GetParent());
}

TEST_F(TextGadgetTest, RecordsSmallerThanTheirFormAreRefused)
{
    KxGadgetParams_Text p = Params("x");
    // A size below the full record makes Create return null, the same answer as for no record at
    // all, so callers have to check the result.
    p.size = 8;
    EXPECT_EQ(nullptr, KxGadget_Text::Create(surface, &p));
    EXPECT_EQ(nullptr, KxGadget_Text::Create(surface, nullptr));
    // A gadget outside a dialog passes keys to nobody.
    KxGadgetParams_Text ok = Params("x");
    KxGadget_Text* g = KxGadget_Text::Create(surface, &ok);
    KxKeyEvent key;
    EXPECT_FALSE(g->OnKey(&key));
    EXPECT_EQ(nullptr, g->GetOwnerDialog());
}
}  // namespace
