/*
 * Drives check boxes, radio buttons and the two-axis pad on a recording surface and checks their
 * state together with the reports they send. Gadgets are created from a parameter record whose
 * parent is a receiver widget, so each flip, pad move or passed-on key lands in that receiver's
 * report list, where the tests count it. Input goes in through the surface with presses, drags and
 * keys, or straight into the pad's handler where a point lies outside its bounds. The last test
 * instead starts from layout items and checks what the factories copy into each gadget.
 */
#include <gtest/gtest.h>

#include "tests/toolkit/gadgets/controls/ControlTestSupport.h"
#include "toolkit/dialogs/KxDialog.h"
#include "toolkit/dialogs/KxDialogLayout.h"
#include "toolkit/gadgets/KxGadgetFactory.h"
#include "toolkit/gadgets/controls/KxGadget_Button.h"
#include "toolkit/gadgets/controls/KxGadget_Knob.h"
#include "toolkit/gadgets/controls/KxGadget_Slider.h"
#include "toolkit/gadgets/controls/KxGadget_Toggle.h"
#include "toolkit/gadgets/controls/KxGadget_Xy.h"

namespace kx_gadget_toggle_xy_test
{

namespace
{
class ToggleXyTest : public ControlFixture
{
protected:
    // The box covers x 10 to 129 and y 10 to 29, so a press at (15, 15) lands on it. Callers keep
    // the record and change y or text to create further gadgets from it.
    KxGadgetParams_Toggle ToggleParams(KxWidget* parent, const char* text)
    {
        KxGadgetParams_Toggle p;
        p.parent = parent;
        p.text = text;
        p.fontSize = 12;
        p.x = 10, p.y = 10, p.width = 120, p.height = 20;
        return p;
    }
    // The pad sits at the root's origin, so surface and local coordinates agree. At 200 × 100, two
    // pixels across or one pixel down make one unit of position. A refused creation comes back as
    // null, which the description test relies on.
    KxGadget_Xy* MakePad(const char* background = "[skin]/images/pad.png", const char* handle = nullptr)
    {
        KxGadgetParams_Xy p;
        p.parent = root;
        p.background = background;
        p.handle = handle;
        p.x = 0, p.y = 0, p.width = 200, p.height = 100;
        return KxGadget_Xy::Create(surface, &p);
    }
    // Keys straight to the pad (the pad has the focus).
    std::vector<Report> Reports(const char* what)
    {
        // Reports of other kinds, such as keys, are left out here, and the remaining ones keep
        // their order of arrival.
        std::vector<Report> out;
        for (const Report& r : root->reports)
            if (r.what == what) out.push_back(r);
        return out;
    }
};
}  // namespace

TEST_F(ToggleXyTest, APressFlipsAndReportsOnceAndSetCheckedReportsNothing)
{
    KxGadgetParams_Toggle p = ToggleParams(root, "Loop");
    KxGadget_Checkbox* box = KxGadget_Checkbox::Create(surface, &p);
    ASSERT_NE(nullptr, box);
    EXPECT_TRUE(box->HasImages());
    ASSERT_TRUE(Down(15, 15));
    EXPECT_TRUE(box->IsChecked());
    EXPECT_EQ(1u, root->Count("button"));
    // No release comes between the two presses: the flip and its report belong to the press
    // itself.
    ASSERT_TRUE(Down(15, 15));
    EXPECT_FALSE(box->IsChecked());
    EXPECT_EQ(2u, root->Count("button"));
    box->SetChecked(true);
    EXPECT_TRUE(box->IsChecked());
    EXPECT_EQ(2u, root->Count("button"));

    // Two radio buttons can both be on: the receiver keeps groups.
    p.y = 40;
    // The shared record is moved to y 40 and then y 70. With a height of 20 the two gadgets don't
    // overlap, so the presses at 45 and 75 each hit one.
    KxGadget_Radio* a = KxGadget_Radio::Create(surface, &p);
    p.y = 70;
    KxGadget_Radio* b = KxGadget_Radio::Create(surface, &p);
    ASSERT_TRUE(Down(15, 45));
    ASSERT_TRUE(Down(15, 75));
    EXPECT_TRUE(a->IsChecked());
    EXPECT_TRUE(b->IsChecked());
    EXPECT_FALSE(a->HasImages()) << "no radio images mounted: drawn with ellipses";
    // Dropping the calls recorded so far makes the ellipse count below cover this one Paint.
    surface->Clear();
    KxGraphicsContext ctx(nullptr, surface, 640, 480);
    a->Paint(&ctx);
    EXPECT_EQ(2u, surface->Calls("fillellipse").size()) << "background and dot";

    // A null text is refused both when creating and when changing the text.
    p.text = nullptr;
    EXPECT_EQ(nullptr, KxGadget_Checkbox::Create(surface, &p));
    EXPECT_FALSE(a->SetText(nullptr));
}

TEST_F(ToggleXyTest, SelectFlipsAndTheKeyStillReachesTheListener)
{
    ReceiverWidget* dialog = new ReceiverWidget(surface, true);
    dialog->Construct();
    // The dialog is the box's parent, so the button and key reports are counted on it and not on
    // the root.
    root->AddChild(dialog, 0);
    dialog->SetBounds(0, 0, 640, 480);
    KxGadgetParams_Toggle p = ToggleParams(dialog, "Sync");
    KxGadget_Checkbox* box = KxGadget_Checkbox::Create(surface, &p);
    surface->SetFocus(box);
    EXPECT_TRUE(Key(KX_KEY_SELECT));
    EXPECT_TRUE(box->IsChecked());
    // One Select key yields two reports: the flip as a button report and the key itself.
    EXPECT_EQ(1u, dialog->Count("button"));
    EXPECT_EQ(1u, dialog->Count("key"));
    // The box has no use for 'x', so the listener's answer, now false, decides what Key returns.
    dialog->keyAnswer = false;
    EXPECT_FALSE(Key('x'));
    EXPECT_TRUE(box->IsChecked());

    box->SetEnabled(false);
    // Key returns true here even though the dialog answers false, so its result doesn't tell
    // whether the box acted. The unchanged check state does.
    EXPECT_TRUE(Key(KX_KEY_SELECT));
    EXPECT_TRUE(box->IsChecked()) << "a disabled check box ignores keys";
}

TEST_F(ToggleXyTest, PadReportsClampedPointerPositions)
{
    KxGadget_Xy* pad = MakePad();
    ASSERT_NE(nullptr, pad);
    ASSERT_NE(nullptr, pad->GetBackgroundImage());
    struct Case
    {
        int32_t x, y, px, py;
    };
    // Positions are the local point scaled to the pad: 150 of 200 gives 75 and 25 of 100 gives 25.
    // Points past the right or bottom edge stop at 99, points before the left or top edge at 0.
    for (const Case& c : {Case{150, 25, 75, 25}, Case{250, 120, 99, 99}, Case{-5, -5, 0, 0}})
    {
        root->reports.clear();
        KxMouseEvent e;
        e.kind = KxMouseEvent::kDown;
        e.localX = c.x, e.localY = c.y;
        // The event goes directly to the pad because two of the points lie outside it.
        pad->OnMouseDown(&e);
        ASSERT_EQ(1u, root->Count("xy"));
        EXPECT_EQ(c.px, root->reports.back().a);
        EXPECT_EQ(c.py, root->reports.back().b);
    }
    // The pointer drags; the release reports (-1, -1).
    root->reports.clear();
    // Press, drag and release make reports one, two and three, although the pointer stays at (20,
    // 20).
    ASSERT_TRUE(Down(20, 20));
    Drag(20, 20);
    EXPECT_EQ(2u, root->Count("xy")) << "reported also when unchanged";
    Up(20, 20);
    EXPECT_EQ(3u, root->Count("xy"));
    EXPECT_EQ(-1, root->reports.back().a);
    EXPECT_EQ(-1, root->reports.back().b);
    EXPECT_FALSE(pad->IsDragging());
}

TEST_F(ToggleXyTest, PadKeysMoveInKeyModeAndDigitsAlways)
{
    KxGadget_Xy* pad = MakePad();
    KxGadget::SetListener(pad, root);
    surface->SetFocus(pad);
    // Setting the position from code reports nothing, as the zero count after Select confirms. The
    // expected moves below start from this point.
    pad->SetPosition(50, 50);
    EXPECT_TRUE(Key(KX_KEY_SELECT));
    EXPECT_EQ(0u, root->Count("xy")) << "switching key mode on reports nothing";
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(Key(KX_KEY_UP));
    EXPECT_TRUE(Key(KX_KEY_SELECT));
    const auto reports = Reports("xy");
    ASSERT_EQ(4u, reports.size());
    // Up lowers y by one each time, from 50 to 47. The second Select leaves key mode and reports
    // (-1, -1), just as a pointer release does.
    const int32_t expected[4][2] = {{50, 49}, {50, 48}, {50, 47}, {-1, -1}};
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(expected[i][0], reports[i].a) << i;
        EXPECT_EQ(expected[i][1], reports[i].b) << i;
    }
    // The two Select keys that switch the mode add no key report; the three moves account for the
    // whole count.
    EXPECT_EQ(3u, root->Count("key")) << "each move also reaches the listener";

    root->reports.clear();
    pad->SetPosition(98, 98);
    // Key mode is off again, yet the digit moves the pad diagonally. Keys can reach 100 on both
    // axes, while the pointer stops at 99.
    EXPECT_TRUE(Key('9'));
    ASSERT_EQ(1u, root->Count("xy"));
    EXPECT_EQ(100, Reports("xy")[0].a);
    EXPECT_EQ(100, Reports("xy")[0].b);
    // At (100, 100) this direction has no room left, so there is no report and the key counts as
    // unhandled.
    EXPECT_FALSE(Key(KX_KEY_PAD9)) << "nothing moved: not handled";
    EXPECT_EQ(1u, root->Count("xy"));
    // With key mode set through the option, an arrow key works without a Select first: Left takes
    // x from 100 to 99.
    EXPECT_EQ(0, pad->SetOption(KxGadget_Xy::kQueryKeyMode, 1));
    EXPECT_TRUE(pad->IsKeyMode());
    EXPECT_TRUE(Key(KX_KEY_LEFT));
    EXPECT_EQ(99, pad->GetX());
}

TEST_F(ToggleXyTest, PadDescriptionsAreParsedAndBounded)
{
    struct Case
    {
        const char* desc;
        bool ok;
        const char* path;
        bool stretch, plain;
    };
    // Option names match in either case, an option set to 0 stays off, and a semicolon at the very
    // start belongs to the path. An empty description fails.
    const Case cases[] = {
        {"pad.png", true, "pad.png", false, false},
        {"pad.png;STRETCH=1;transc=0xFF00FF;Ap=1", true, "pad.png", true, true},
        {"pad.png;stretch=0", true, "pad.png", false, false},
        {";x.png;stretch=1", true, ";x.png", true, false},
        {"", false, "", false, false},
    };
    for (const Case& c : cases)
    {
        KxXyDesc s;
        EXPECT_EQ(c.ok, KxParseXyDesc(c.desc, 259, s)) << c.desc;
        EXPECT_EQ(c.path, s.path) << c.desc;
        EXPECT_EQ(c.stretch, s.stretch) << c.desc;
        EXPECT_EQ(c.plain, s.plainPath) << c.desc;
    }
    KxXyDesc s;
    ASSERT_TRUE(KxParseXyDesc("a;transc=0xFF00FF", 259, s));
    EXPECT_EQ(0xFF00FFu, s.transparentColour);

    // These two lengths sit on either side of the limit: 259 characters are accepted, 260 are not.
    const std::string fits(259, 'p'), tooLong(260, 'p');
    EXPECT_NE(nullptr, MakePad(fits.c_str()));
    EXPECT_EQ(nullptr, MakePad(tooLong.c_str())) << "refused, not cut";
    EXPECT_EQ(nullptr, MakePad(""));
    EXPECT_EQ(nullptr, MakePad(nullptr));
    // The handle has a tighter limit than the background: 256 characters are already too many.
    EXPECT_EQ(nullptr, MakePad("pad.png", std::string(256, 'h').c_str()));
    KxGadget_Xy* handled = MakePad("[skin]/images/pad.png;stretch=1", "[skin]/images/dot.png");
    ASSERT_NE(nullptr, handled);
    ASSERT_NE(nullptr, handled->GetHandleImage());
    handled->SetPosition(50, 50);
    surface->Clear();
    KxGraphicsContext ctx(nullptr, surface, 640, 480);
    handled->Paint(&ctx);
    const auto images = surface->Calls("image");
    ASSERT_EQ(2u, images.size());
    // The background is drawn first, stretched over the whole pad, so that the handle lies on top
    // of it.
    EXPECT_EQ((std::vector<int64_t>{0, 0, 200, 100}), images[0].v);
    // Position 50 maps to x = 100 and y = 50 on the 200 × 100 pad. The 6 × 6 handle is centred
    // there, which puts its corner at (97, 47).
    EXPECT_EQ((std::vector<int64_t>{97, 47, 6, 6}), images[1].v);
}

TEST_F(ToggleXyTest, FactoriesMapLayoutItemsOntoTheRecords)
{
    KxGadgetsSetUp();
    KxDialog* dialog = new KxDialog(surface);
    dialog->Construct();
    root->AddChild(dialog, 0);
    dialog->SetBounds(0, 0, 640, 480);
    KxFont* font = fx.adaptor->GetFont(16, true);
    // Runs one layout item through the factory registered for its kind. The item is taken by
    // reference because the build record points at it. A failed build adds a test failure with the
    // factory's error text and returns null, which the caller's ASSERT on the cast then catches.
    auto build = [&](int32_t kind, KxLayoutItem& item, const char* text) {
        item.kind = kind;
        KxGadgetBuildItem b;
        b.surface = surface;
        b.dialog = dialog;
        b.item = &item;
        b.text = text;
        b.x = 10, b.y = 10, b.w = 200, b.h = 30;
        b.font = kind == KX_KIND_SLIDER || kind == KX_KIND_KNOB ? nullptr : font;
        b.fontSize = item.c2;
        std::string error;
        KxGadgetFactoryFn factory = KxFindGadgetFactory(kind);
        EXPECT_NE(nullptr, factory) << kind;
        KxGadget* g = factory ? factory(b, error) : nullptr;
        if (!g) ADD_FAILURE() << kind << ": " << error;
        return g;
    };

    KxLayoutItem button;
    // The presence bits tell the factory which colour fields count; a value without its bit is
    // ignored.
    button.presence = KX_ITEM_HAS_C1 | KX_ITEM_HAS_C3;
    button.c1 = 0x112233;
    button.c3 = 0x445566;
    auto* b = dynamic_cast<KxGadget_Button*>(build(KX_KIND_BUTTON, button, "Go"));
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(0x112233u, b->GetTextColour());
    EXPECT_EQ(0x445566u, b->GetBackgroundColour());
    EXPECT_EQ(dialog, b->GetListener());

    // A check box with c2 but no c1 keeps the default text colour 0.
    KxLayoutItem box;
    box.presence = KX_ITEM_HAS_C2;
    box.c1 = 0xFF0000;
    box.c2 = 20;
    auto* cb = dynamic_cast<KxGadget_Checkbox*>(build(KX_KIND_CHECKBOX, box, "Box"));
    ASSERT_NE(nullptr, cb);
    EXPECT_EQ(0u, cb->GetTextColour());
    EXPECT_EQ(20, cb->GetFontSize());
    // The colour value was in the item all along. Setting its bit is the one change that makes it
    // reach the radio button.
    box.presence |= KX_ITEM_HAS_C1;
    auto* rb = dynamic_cast<KxGadget_Radio*>(build(KX_KIND_RADIO, box, "Radio"));
    ASSERT_NE(nullptr, rb);
    EXPECT_EQ(0xFF0000u, rb->GetTextColour());

    KxLayoutItem slider;
    slider.value = 1;
    slider.sliderbackgroundcolour = 0x223344;
    auto* s = dynamic_cast<KxGadget_Slider*>(build(KX_KIND_SLIDER, slider, ""));
    ASSERT_NE(nullptr, s);
    // A slider value of 1 yields 100 steps, whereas the knob below takes its 48 as it is.
    EXPECT_EQ(100, s->GetSteps());
    EXPECT_EQ(0x223344u, s->GetBackgroundColour());
    KxLayoutItem knob;
    knob.value = 48;
    knob.style = 1;
    auto* k = dynamic_cast<KxGadget_Knob*>(build(KX_KIND_KNOB, knob, ""));
    ASSERT_NE(nullptr, k);
    EXPECT_EQ(48, k->GetSteps());
    EXPECT_TRUE(k->IsDirect());

    KxLayoutItem xy;
    xy.presence = KX_ITEM_HAS_C1;
    xy.c1 = 0x00FF00;
    // For a pad the item's text is the background description, options included, so stretch=1 is
    // parsed out of it.
    auto* pad = dynamic_cast<KxGadget_Xy*>(build(KX_KIND_XYPAD, xy, "[skin]/images/pad.png;stretch=1"));
    ASSERT_NE(nullptr, pad);
    EXPECT_TRUE(pad->GetBackgroundDesc().stretch);
    EXPECT_EQ(0x00FF00u, pad->GetFirstColour());
    // Gives back the reference obtained from GetFont, after the last build that uses the font.
    font->Release();
}

}  // namespace kx_gadget_toggle_xy_test
