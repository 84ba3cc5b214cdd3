/*
 * Tests the slider pointer once in each function and passes the call on to the slider's own
 * method, keeping no state here.
 */
#include "toolkit/gadgets/KxSliderOperations.h"

#include "toolkit/gadgets/controls/KxGadget_Slider_Base.h"

int32_t SliderSetPosition(KxGadget_Slider_Base* slider, int32_t position)
{
    // The result is 0 with or without a slider, so it does not tell the caller whether a position
    // was set.
    if (slider) slider->SetPosition(position, false);
    return 0;
}

bool SliderSetSteps(KxGadget_Slider_Base* slider, int32_t steps) { return slider && slider->SetSteps(steps); }

bool SliderSetPositionRange(KxGadget_Slider_Base* slider, int32_t first, int32_t last)
{
    return slider && slider->SetRange(first, last);
}

int32_t SliderGetPosition(const KxGadget_Slider_Base* slider) { return slider ? slider->GetPosition() : 0; }

bool SliderSetValueRange(KxGadget_Slider_Base* slider, int32_t steps, int32_t minimum, int32_t maximum,
                         int32_t logarithmic)
{
    if (!slider) return false;
    // Exactly 1 selects the logarithmic mapping; 0, 2 or -1 all pass false.
    slider->SetValueRange(steps, minimum, maximum, logarithmic == 1);
    return true;
}

int32_t SliderGetValue(const KxGadget_Slider_Base* slider) { return slider ? slider->GetValue() : 0; }

int32_t SliderSetValue(KxGadget_Slider_Base* slider, int32_t value)
{
    if (slider) slider->SetValue(value);
    return 0;
}
