#include "toolkit/gadgets/KxSliderOperations.h"

#include <gtest/gtest.h>

#include "tests/toolkit/gadgets/controls/ControlTestSupport.h"
#include "toolkit/gadgets/controls/KxGadget_Knob.h"
#include "toolkit/gadgets/controls/KxGadget_Slider.h"

namespace
{
class SliderOperations : public ControlFixture
{
protected:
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
        EXPECT_EQ(0, SliderSetPosition(s, 40));
        EXPECT_EQ(40, SliderGetPosition(s));
        EXPECT_TRUE(SliderSetSteps(s, 50));
        EXPECT_FALSE(SliderSetSteps(s, 1)) << "one step is refused";
        EXPECT_EQ(50, s->GetSteps());
        EXPECT_TRUE(SliderSetPositionRange(s, -10, 20));
        EXPECT_FALSE(SliderSetPositionRange(s, 5, 6));
        EXPECT_TRUE(SliderSetValueRange(s, 100, 20000, 20, 1));
        EXPECT_TRUE(s->IsLogarithmic());
        EXPECT_EQ(0, SliderSetValue(s, 20000));
        EXPECT_EQ(20000, SliderGetValue(s));
        EXPECT_TRUE(SliderSetValueRange(s, 100, 0, 100, 0));
        EXPECT_FALSE(s->IsLogarithmic());
        SliderSetPosition(s, 25);
        EXPECT_EQ(25, SliderGetValue(s));
        EXPECT_EQ(0u, root->Count("slider")) << "knob " << knob;
    }
}
