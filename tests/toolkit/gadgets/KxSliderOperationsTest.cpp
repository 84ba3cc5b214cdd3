/*
 * Drives sliders and knobs through the free slider functions, then shows their values in a text
 * gadget. The tests cover the answers for a null slider, the step counts and ranges that are
 * accepted or refused, and the rule that driving a slider this way sends no change report to the
 * root. The last test compares the shown text with the position of a linear slider or the value of
 * a logarithmic one, plus an offset.
 */
#include "toolkit/gadgets/KxSliderOperations.h"

#include <gtest/gtest.h>

#include "tests/toolkit/gadgets/controls/ControlTestSupport.h"
#include "toolkit/gadgets/KxGadget_Text.h"
#include "toolkit/gadgets/controls/KxGadget_Knob.h"
#include "toolkit/gadgets/controls/KxGadget_Slider.h"

namespace
{
class SliderOperations : public ControlFixture
{
protected:
    // Returns the shared base type, so that a test can loop over both kinds with the same calls.
    // Only the bounds differ: 101 by 101 for a knob, 600 by 40 for a slider.
    KxGadget_Slider_Base* Make(bool knob)
    {
        KxGadgetParams_Slider p;
        p.parent = root;
        p.x = 10, p.y = 10, p.width = knob ? 101 : 600, p.height = knob ? 101 : 40;
        if (knob) return KxGadget_Knob::Create(surface, &p);
        return KxGadget_Slider::Create(surface, &p);
    }
};
}  // namespace

TEST_F(SliderOperations, ANullSliderAnswersTheStockValuesAndReportsNothing)
{
    EXPECT_EQ(0, SliderSetPosition(nullptr, 40));
    EXPECT_FALSE(SliderSetSteps(nullptr, 50));
    EXPECT_FALSE(SliderSetPositionRange(nullptr, 10, 20));
    EXPECT_EQ(0, SliderGetPosition(nullptr));
    EXPECT_FALSE(SliderSetValueRange(nullptr, 100, 20, 20000, 1));
    EXPECT_EQ(0, SliderGetValue(nullptr));
    EXPECT_EQ(0, SliderSetValue(nullptr, 440));
    EXPECT_TRUE(root->reports.empty());
}

TEST_F(SliderOperations, ASliderOrKnobIsDrivenWithoutChangeReports)
{
    for (bool knob : {false, true})
    {
        KxGadget_Slider_Base* s = Make(knob);
        ASSERT_NE(nullptr, s) << "knob " << knob;
        // The result is 0 here just as it is for a null slider, so only reading the position back
        // shows that the call took effect.
        EXPECT_EQ(0, SliderSetPosition(s, 40));
        EXPECT_EQ(40, SliderGetPosition(s));
        EXPECT_TRUE(SliderSetSteps(s, 50));
        // The refused call must also leave the earlier count of 50 in place, which the next check
        // confirms.
        EXPECT_FALSE(SliderSetSteps(s, 1)) << "one step is refused";
        EXPECT_EQ(50, s->GetSteps());
        EXPECT_TRUE(SliderSetPositionRange(s, -10, 20));
        EXPECT_FALSE(SliderSetPositionRange(s, 5, 6));
        // The two ends are given in falling order, 20000 before 20, and are still accepted.
        EXPECT_TRUE(SliderSetValueRange(s, 100, 20000, 20, 1));
        EXPECT_TRUE(s->IsLogarithmic());
        EXPECT_EQ(0, SliderSetValue(s, 20000));
        EXPECT_EQ(20000, SliderGetValue(s));
        // Under this linear mapping value and position agree, so a position of 25 reads back as
        // the value 25.
        EXPECT_TRUE(SliderSetValueRange(s, 100, 0, 100, 0));
        EXPECT_FALSE(s->IsLogarithmic());
        SliderSetPosition(s, 25);
        EXPECT_EQ(25, SliderGetValue(s));
        EXPECT_EQ(0u, root->Count("slider")) << "knob " << knob;
    }
}

TEST_F(SliderOperations, ATextShowsTheSliderPositionOrItsLogarithmicValuePlusAnOffset)
{
    KxGadgetParams_Text tp;
    tp.parent = root;
    tp.text = "before";
    tp.width = 100, tp.height = 20;
    KxGadget_Text* text = KxGadget_Text::Create(surface, &tp);
    ASSERT_NE(nullptr, text);

    text->ShowSliderValue(nullptr, 5);
    EXPECT_STREQ("before", text->GetText()) << "a null slider leaves the text";

    struct Case
    {
        const char* what;
        bool logarithmic;
        int32_t rangeFirst, rangeSecond;  // SetRange, linear only
        int32_t set;                      // position (linear) or value (logarithmic)
        int32_t offset;
        const char* shown;  // null: the slider's mapped value plus the offset
    };
    const Case cases[] = {
        {"linear", false, 0, 100, 40, 0, "40"},
        {"linear plus offset", false, 0, 100, 40, 12, "52"},
        {"linear with a negative range", false, -10, 20, -4, 0, "-4"},
        {"linear, negative offset", false, 0, 100, 3, -10, "-7"},
        {"logarithmic", true, 0, 0, 440, 0, nullptr},
        {"logarithmic plus offset", true, 0, 0, 20000, 1, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        for (bool knob : {false, true})
        {
            KxGadget_Slider_Base* s = Make(knob);
            if (c.logarithmic)
            {
                s->SetValueRange(100, 20, 20000, true);
                s->SetValue(c.set);
                // A logarithmic slider need not land exactly on the value set, so a tenth is
                // allowed: 44 for 440, 2000 for 20000. That is why these rows leave the shown text
                // null and build it from GetValue.
                ASSERT_NEAR(c.set, s->GetValue(), c.set / 10);
                // If position and value were equal, the text could show the wrong one of the two
                // and still pass.
                ASSERT_NE(s->GetPosition(), s->GetValue());
            }
            else
            {
                if (c.rangeSecond) { ASSERT_TRUE(s->SetRange(c.rangeFirst, c.rangeSecond)); }
                s->SetPosition(c.set, false);
                ASSERT_EQ(c.set, s->GetPosition());
            }
            // The offset is simply added, and the sum may fall below zero: 40 with 12 shows 52,
            // and 3 with −10 shows −7.
            text->ShowSliderValue(s, c.offset);
            const std::string shown = c.shown ? c.shown : std::to_string(s->GetValue() + c.offset);
            EXPECT_EQ(shown, text->GetText()) << (knob ? "knob" : "slider");
        }
    }
    // A linear slider with a value mapping still shows its position.
    KxGadget_Slider_Base* mapped = Make(false);
    // The values run from 20 to 20000 while the position is 50, so the text tells which of the two
    // was used.
    mapped->SetValueRange(100, 20, 20000, false);
    mapped->SetPosition(50, false);
    text->ShowSliderValue(mapped, 0);
    EXPECT_STREQ("50", text->GetText());
}
