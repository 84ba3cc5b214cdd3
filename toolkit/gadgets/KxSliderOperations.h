#pragma once
#include <cstdint>

class KxGadget_Slider_Base;

// Null-safe forms of the slider and knob value operations, for dialogs whose
// sliders may be missing from a layout. A null slider changes nothing and
// gets the answer in each comment's "null" part. JUCE message thread.

// Sets the position without a change report. 0 (null: 0).
int32_t SliderSetPosition(KxGadget_Slider_Base* slider, int32_t position);
// True when the step count was accepted (null: false).
bool SliderSetSteps(KxGadget_Slider_Base* slider, int32_t steps);
// True when the range was accepted (null: false).
bool SliderSetPositionRange(KxGadget_Slider_Base* slider, int32_t first, int32_t last);
// The position (null: 0).
int32_t SliderGetPosition(const KxGadget_Slider_Base* slider);
// Sets the value mapping; logarithmic 1 maps logarithmically. True once set
// (null: false).
bool SliderSetValueRange(KxGadget_Slider_Base* slider, int32_t steps, int32_t minimum, int32_t maximum,
                         int32_t logarithmic);
// The position mapped into the value range (null: 0).
int32_t SliderGetValue(const KxGadget_Slider_Base* slider);
// Sets the value without a change report. 0 (null: 0).
int32_t SliderSetValue(KxGadget_Slider_Base* slider, int32_t value);
