#pragma once
// The effect-network editor's view arithmetic, without a window: where the
// unit boxes stand and how the gain and scale knobs map to 8.24 values.
// Any thread.
#include <cstdint>
#include <string>
#include <vector>

// One unit's box in view coordinates.
struct VosFxmBox
{
    int32_t x = 0, y = 0, w = 0, h = 0;
    bool operator==(const VosFxmBox& o) const { return x == o.x && y == o.y && w == o.w && h == o.h; }
};

// The base box size scaled by the dialog's size now over its size when its
// layout was built (each product truncated); the base size unchanged when
// the built size is not known.
void VosFxmScaleBox(int32_t baseW, int32_t baseH, int32_t nowW, int32_t nowH, int32_t builtW, int32_t builtH,
                    int32_t* boxW, int32_t* boxH);

// The boxes of the units in a view of viewW x viewH: one per entry of
// controlRate (1 for a control-rate unit), in a row spread over the width;
// audio-rate units around a quarter of the height, control-rate ones around
// three quarters. A box taller than half the view less 4 shrinks to that
// height, its width in proportion, so every box stays inside the view.
// Empty without units.
std::vector<VosFxmBox> VosFxmLayoutBoxes(int32_t viewW, int32_t viewH, int32_t boxW, int32_t boxH,
                                         const std::vector<int32_t>& controlRate);

// The knob's range, positions for -2.0 .. 2.0 in steps of 0.001.
constexpr int32_t kVosFxmKnobPositions = 4000;
// The 8.24 value of a knob position.
int32_t VosFxmKnobToValue(int32_t position);
// The knob position of an 8.24 value, rounded and held to the knob's range.
int32_t VosFxmValueToKnob(int32_t value);
// The knob's label: the value with three places ("0.000", "-2.000").
std::string VosFxmKnobLabel(int32_t value);
