/*
 * Sliders and knobs are tested on the recording surface, from plain value arithmetic to pointer
 * and key handling. Value tests convert between a step position and a logarithmic, linear or
 * curved value without any events. Pointer tests show the two ways of working: a wide slider or a
 * direct knob moves under the pointer, while a narrow slider or a default knob opens a popup
 * slider that edits its source. The popup sits on an underlay below the root, so tests find it
 * there and take its absence as proof that it closed.
 */
#include "toolkit/gadgets/controls/KxGadget_Slider.h"

#include <gtest/gtest.h>

#include "tests/toolkit/gadgets/controls/ControlTestSupport.h"
#include "toolkit/gadgets/controls/KxGadget_Knob.h"
#include "toolkit/gadgets/controls/MySliderUnderlay.h"

namespace
{
class SliderTest : public ControlFixture
{
protected:
    KxGadgetParams_Slider Params(int32_t x, int32_t y, int32_t w, int32_t h, int32_t steps = 100)
    {
        KxGadgetParams_Slider p;
        p.parent = root;
        p.x = x, p.y = y, p.width = w, p.height = h;
        p.steps = steps;
        return p;
    }
    KxGadget_Slider* MakeSlider(int32_t x, int32_t y, int32_t w, int32_t h, int32_t steps = 100)
    {
        const KxGadgetParams_Slider p = Params(x, y, w, h, steps);
        return KxGadget_Slider::Create(surface, &p);
    }
    KxGadget_Knob* MakeKnob(int32_t style, int32_t x = 100, int32_t y = 100, int32_t size = 101)
    {
        // Knobs take the slider's parameter record with equal width and height. With the defaults,
        // a 101 pixel square at 100,100 has its middle pixel at 150,150, and the pointer tests aim
        // around that point.
        KxGadgetParams_Slider p = Params(x, y, size, size);
        p.knobStyle = style;
        return KxGadget_Knob::Create(surface, &p);
    }
    // The popup slider over an underlay among the root's children, if any.
    KxGadget_Slider* FindPopup()
    {
        // The search goes down exactly two levels, from root to underlay to slider. Source sliders
        // are direct children of the root and are passed over, so they cannot be mistaken for the
        // popup.
        for (KxWidget* child : root->GetChildren())
            if (auto* underlay = dynamic_cast<MySliderUnderlay*>(child))
                for (KxWidget* c : underlay->GetChildren())
                    if (auto* popup = dynamic_cast<KxGadget_Slider*>(c)) return popup;
        return nullptr;
    }
};
}  // namespace

TEST_F(SliderTest, LogarithmicAndLinearValueMappings)
{
    KxGadget_Slider* s = MakeSlider(0, 0, 600, 40);
    ASSERT_NE(nullptr, s);
    // The bounds are given high first, yet 20 becomes the minimum.
    s->SetValueRange(100, 20000, 20, true);
    EXPECT_EQ(20, s->GetValueMinimum());
    struct Case
    {
        int32_t position;
        int32_t value;
    };
    // Each position multiplies by an equal factor: the value is 20 * 1000^(position / 100).
    // Position 50 gives 632.4 and 67 gives 2046.6, both cut to whole numbers.
    for (const Case& c : {Case{0, 20}, Case{50, 632}, Case{67, 2046}, Case{100, 20000}})
    {
        s->SetPosition(c.position, false);
        EXPECT_EQ(c.value, s->GetValue()) << "position " << c.position;
    }
    // The way back rounds: 2000 is 100 times the minimum, which lies at 66.7 and becomes 67. A
    // value below the range, such as -5, ends at position 0.
    for (const Case& c : {Case{67, 2000}, Case{100, 20000}, Case{0, 20}, Case{0, -5}})
    {
        s->SetValue(c.value);
        EXPECT_EQ(c.position, s->GetPosition()) << "value " << c.value;
    }
    s->SetValueRange(10, 0, 1000, false);
    s->SetPosition(3, false);
    EXPECT_EQ(300, s->GetValue());
    s->SetValue(700);
    EXPECT_EQ(7, s->GetPosition());
    s->SetValueRange(10, 0, 100, true);  // a logarithmic range from 0 counts from 1
    s->SetPosition(10, false);
    EXPECT_EQ(100, s->GetValue());
}

TEST_F(SliderTest, CurvedMappingCoversOneFourFifteenAndEightyPercent)
{
    KxGadget_Slider* s = MakeSlider(0, 0, 600, 40);
    s->EnableCurve(0, 1000);
    EXPECT_EQ(100, s->GetSteps());
    struct Case
    {
        int32_t position, value;
    };
    // Each quarter of the travel covers its own share of the maximum, ending at 1, 5, 20 and 100
    // percent. For 1000 that gives 10, 50, 200 and 1000 at positions 25, 50, 75 and 100. Position
    // 24 is 24/25 of the first 10, or 9.6, and is cut to 9.
    for (const Case& c : {Case{0, 0}, Case{24, 9}, Case{25, 10}, Case{50, 50}, Case{75, 200}, Case{100, 1000}})
    {
        s->SetPosition(c.position, false);
        EXPECT_EQ(c.value, s->GetCurvedValue()) << "position " << c.position;
    }
    for (const Case& c : {Case{75, 200}, Case{50, 50}, Case{25, 10}, Case{100, 1000}, Case{0, -3}})
    {
        s->SetCurvedValue(c.value, false);
        EXPECT_EQ(c.position, s->GetPosition()) << "value " << c.value;
    }
}

TEST_F(SliderTest, StepsAndRangesRefuseOneStepOrFewer)
{
    KxGadget_Slider* s = MakeSlider(0, 0, 600, 40, 1);
    EXPECT_EQ(100, s->GetSteps()) << "a record step count of 1 means 100";
    s->SetPosition(80, false);
    EXPECT_FALSE(s->SetSteps(1));
    EXPECT_EQ(100, s->GetSteps());
    EXPECT_TRUE(s->SetSteps(50));
    EXPECT_EQ(50, s->GetPosition()) << "clamped to the new count";
    // A negative lower bound becomes the offset, so raw position 0 reads as -10. The positive
    // bound further down is not kept: 5 to 25 gives 20 steps with an offset of 0, and 5 to 6 is
    // refused for having a single step.
    EXPECT_TRUE(s->SetRange(-10, 10));
    EXPECT_EQ(-10, s->GetOffset());
    s->SetPosition(-10, false);
    EXPECT_EQ(0, s->GetRawPosition());
    EXPECT_EQ(-10, s->GetPosition());
    EXPECT_FALSE(s->SetRange(5, 6));
    EXPECT_TRUE(s->SetRange(5, 25));
    EXPECT_EQ(20, s->GetSteps());
    EXPECT_EQ(0, s->GetOffset());
}

TEST_F(SliderTest, MissingKnobImageOrZeroWidthFailsCreation)
{
    EXPECT_EQ(nullptr, MakeSlider(0, 0, 0, 40));
    // A second, separate toolkit is needed because the fixture's own has the knob images mounted.
    ToolkitFixture bare;  // no images mounted
    RecordingSurface* other = new RecordingSurface(640, 480);
    other->Init(bare.adaptor);
    bare.adaptor->SetSurface(other);
    KxWidget* otherRoot = KxWidget::Create(other);
    other->SetRoot(otherRoot, 640, 480);
    KxGadgetParams_Slider p;
    p.parent = otherRoot;
    p.width = 400, p.height = 40;
    EXPECT_EQ(nullptr, KxGadget_Slider::Create(other, &p));
    KxGadget_Knob* knob = KxGadget_Knob::Create(other, &p);
    ASSERT_NE(nullptr, knob) << "a knob without its image is created and draws nothing";
    EXPECT_FALSE(knob->HasImage());
    KxGraphicsContext ctx(nullptr, other, 640, 480);
    other->Clear();
    knob->Paint(&ctx);
    EXPECT_TRUE(other->calls.empty());
    // The one child is the knob, so the slider that failed just before left nothing attached to
    // its parent.
    EXPECT_EQ(1u, otherRoot->GetChildren().size());
    // The fixture's destructor covers its own surface only, so this one is taken down by hand
    // while bare still exists.
    other->TearDown();
    other->Release();
}

TEST_F(SliderTest, WideSliderDragsRelativeToThePressAndReportsChanges)
{
    KxGadget_Slider* s = MakeSlider(0, 100, 500, 40, 100);
    ASSERT_FALSE(s->IsVertical());
    s->SetPosition(10, false);
    ASSERT_TRUE(Down(250, 120));
    EXPECT_EQ(10, s->GetPosition()) << "a press does not jump";
    EXPECT_EQ(s, surface->GetFocus());
    Drag(350, 120);
    // A 500 pixel slider with 100 steps has 101 positions, so 100 pixels are 100 * 101 / 500 = 20
    // steps, counted from the 10 held at the press. The result is 30.
    EXPECT_EQ(10 + 100 * 101 / 500, s->GetPosition());
    // One report means that the drag alone was announced, and neither SetPosition with false nor
    // the press.
    ASSERT_EQ(1u, root->Count("slider"));
    EXPECT_EQ(s->GetPosition(), root->reports.back().a);
    Up(350, 120);
    EXPECT_EQ(nullptr, FindPopup());

    KxGadget_Slider* v = MakeSlider(0, 0, 420, 460, 100);
    ASSERT_TRUE(v->IsVertical());
    // Vertical drags are absolute, 0 at the bottom.
    ASSERT_TRUE(Down(10, 459));
    EXPECT_EQ(0, v->GetPosition());
    Drag(10, 0);
    EXPECT_EQ(100, v->GetPosition());
    Drag(10, 230);
    // Height 460 is divided among 101 positions, and 101 * 230 / 460 is cut from 50.5 to 50.
    EXPECT_EQ(101 * 230 / 460, v->GetPosition());
}

TEST_F(SliderTest, NarrowSliderOpensThePopupWhichWritesBackAndClosesOnAPressOutside)
{
    KxGadget_Slider* s = MakeSlider(10, 10, 200, 40, 100);
    s->SetPosition(30, false);
    KxWidget* before = root;
    // The focus is put on the root first, so that the last check can tell whether closing the
    // popup gave it back.
    surface->SetFocus(before);
    ASSERT_TRUE(Down(100, 30));
    EXPECT_EQ(30, s->GetPosition()) << "the press does not move the slider";
    KxGadget_Slider* popup = FindPopup();
    ASSERT_NE(nullptr, popup);
    EXPECT_TRUE(popup->IsPopup());
    EXPECT_EQ(popup, surface->GetFocus());
    EXPECT_EQ(5, popup->GetAbsolutePosition().x) << "the skin's indent, 5 by default";
    EXPECT_EQ(640 - 10, popup->GetWidth());
    EXPECT_EQ(480 - 50, popup->GetAbsolutePosition().y);
    EXPECT_EQ(30, popup->GetPosition());

    // Dragging the popup writes back into the source and reports the source.
    root->reports.clear();
    ASSERT_TRUE(Down(320, 450));
    // The popup is 630 pixels wide, so 63 pixels make 63 * 101 / 630 = 10 steps and take it from
    // 30 to 40. The pointer is at y 450 because the popup starts at 430.
    Drag(320 + 63, 450);
    EXPECT_EQ(40, popup->GetPosition());
    EXPECT_EQ(40, s->GetPosition());
    ASSERT_EQ(1u, root->Count("slider"));
    EXPECT_EQ(s, root->reports.back().gadget);
    EXPECT_EQ(40, root->reports.back().a);

    // A press outside the popup lands on the underlay, which goes with the popup.
    Down(300, 200);
    EXPECT_EQ(nullptr, FindPopup());
    EXPECT_EQ(1u, root->GetChildren().size());
    EXPECT_EQ(before, surface->GetFocus()) << "the focus goes back";
}

TEST_F(SliderTest, PopupClosesOnReleaseEscapeAndAfterTwoAndAHalfIdleSeconds)
{
    KxGadget_Slider* s = MakeSlider(10, 10, 200, 40, 100);
    // Released on the popup: it closes a moment later.
    ASSERT_TRUE(Down(100, 30));
    ASSERT_NE(nullptr, FindPopup());
    // The first press opened the popup from the source slider. This one lands on the popup itself,
    // and its release is what closes it.
    ASSERT_TRUE(Down(320, 450));
    Up(320, 450);
    Advance(11);
    EXPECT_EQ(nullptr, FindPopup());

    // Escape.
    ASSERT_TRUE(Down(100, 30));
    ASSERT_NE(nullptr, FindPopup());
    EXPECT_TRUE(Key(KX_KEY_ESCAPE));
    Advance(11);
    EXPECT_EQ(nullptr, FindPopup());

    // Idle: the 200 ms tick keeps it while activity is recent.
    ASSERT_TRUE(Down(100, 30));
    // Each step of 201 ms goes just past one 200 ms tick. Twelve make 2412 ms, still under the
    // 2500 ms limit, and three more make 3015 ms, which is beyond it.
    for (int i = 0; i < 12; ++i) Advance(201);
    EXPECT_NE(nullptr, FindPopup()) << "2412 ms idle";
    for (int i = 0; i < 3; ++i) Advance(201);
    EXPECT_EQ(nullptr, FindPopup());
    EXPECT_TRUE(Alive(s));
}

TEST_F(SliderTest, KnobDigitKeysAndKeyAdjustSteps)
{
    KxGadget_Knob* k = MakeKnob(1);
    ASSERT_NE(nullptr, k);
    KxGadget::SetListener(k, root);
    surface->SetFocus(k);
    k->SetPosition(95, false);
    // A step that would pass the end is refused whole instead of being cut to 100: the position
    // stays at 95, the last step keeps its value of 1 and the key is answered with false. From 90
    // the same key fits exactly.
    EXPECT_FALSE(Key('6')) << "105 is past the step count";
    EXPECT_EQ(95, k->GetPosition());
    EXPECT_EQ(1, k->GetLastStep());
    k->SetPosition(90, false);
    root->keyAnswer = true;
    EXPECT_TRUE(Key('6'));
    EXPECT_EQ(100, k->GetPosition());
    EXPECT_EQ(10, k->GetLastStep());
    EXPECT_EQ(1u, root->Count("slider"));

    EXPECT_TRUE(Key(KX_KEY_SELECT));
    EXPECT_TRUE(k->IsKeyAdjustMode());
    k->SetPosition(50, false);
    EXPECT_TRUE(Key(KX_KEY_UP));
    EXPECT_EQ(60, k->GetPosition());
    EXPECT_TRUE(Key(KX_KEY_LEFT));
    EXPECT_EQ(50, k->GetPosition());

    struct Case
    {
        int32_t key, from, to, last;
    };
    // The keys 1, End, 2 and pad 8 jump to 0, 100 or the middle and leave a last step of 10
    // however far they went, as from 50 to 0. The others move by a signed step, and the last step
    // then equals that move.
    const Case cases[] = {{'1', 50, 0, 10},        {KX_KEY_END, 50, 100, 10}, {'2', 10, 50, 10},
                          {KX_KEY_PAD8, 10, 50, 10}, {'7', 50, 45, -5},       {'9', 50, 55, 5},
                          {'4', 50, 40, -10},      {'*', 50, 49, -1},        {KX_KEY_PAGEUP, 50, 51, 1}};
    for (const Case& c : cases)
    {
        k->SetPosition(c.from, false);
        EXPECT_TRUE(Key(c.key));
        EXPECT_EQ(c.to, k->GetPosition()) << c.key;
        EXPECT_EQ(c.last, k->GetLastStep()) << c.key;
    }
    // A second Select leaves key adjust mode again, so the same Up key that moved the knob by 10
    // before now passes through to the listener.
    EXPECT_TRUE(Key(KX_KEY_SELECT));
    k->SetPosition(50, false);
    root->reports.clear();
    EXPECT_TRUE(Key(KX_KEY_UP)) << "outside key adjust mode the arrows go to the listener";
    EXPECT_EQ(50, k->GetPosition());
    EXPECT_EQ(1u, root->Count("key"));
}

TEST_F(SliderTest, DirectKnobFollowsThePointer)
{
    KxGadget_Knob* k = MakeKnob(1, 100, 100, 101);
    // Grip at (g, g), g = (101 − 5) / 2 − 1 = 47; centre (50, 50).
    k->SetPosition(30, false);
    ASSERT_TRUE(Down(100 + 48, 100 + 48));
    EXPECT_TRUE(k->IsDragMode());
    // The press near the grip started a drag that keeps the position of 30. In this mode 10 pixels
    // upwards add 10 steps, giving 40.
    Drag(148, 138);
    EXPECT_EQ(40, k->GetPosition());
    Up(148, 138);
    EXPECT_FALSE(k->IsDragMode());

    struct Case
    {
        int32_t x, y, position;
    };
    // Away from the grip a press jumps to the angle around 150,150, running clockwise from the
    // bottom: straight below is 0, left 25, above 50 and right 75. The position is set to 40
    // before each press so that every jump is visible.
    const Case cases[] = {{100, 150, 25}, {100, 149, 18}, {150, 100, 50}, {150, 180, 0}, {190, 150, 75}};
    for (const Case& c : cases)
    {
        k->SetPosition(40, false);
        ASSERT_TRUE(Down(c.x, c.y));
        EXPECT_EQ(c.position, k->GetPosition()) << c.x << "," << c.y;
        Up(c.x, c.y);
    }

    // Across the bottom from one end to the other: the jump is ignored.
    k->SetPosition(0, false);
    ASSERT_TRUE(Down(110, 190));
    // The start is read after the press, because the press itself may already have moved the knob.
    // The drag then goes from the low end to the high end across the gap at the bottom.
    const int32_t start = k->GetPosition();
    Drag(190, 190);
    EXPECT_EQ(start, k->GetPosition());
}

TEST_F(SliderTest, DefaultKnobOpensThePopupWithoutMoving)
{
    KxGadget_Knob* k = MakeKnob(0);
    k->SetPosition(70, false);
    ASSERT_TRUE(Down(150, 150));
    EXPECT_EQ(70, k->GetPosition());
    KxGadget_Slider* popup = FindPopup();
    ASSERT_NE(nullptr, popup);
    EXPECT_EQ(70, popup->GetPosition());
    // The popup has taken over the key input from the knob, and digits that would step a knob
    // leave this slider where it is.
    Key('3');
    EXPECT_EQ(70, popup->GetPosition()) << "the popup slider does not step by keys";
}
