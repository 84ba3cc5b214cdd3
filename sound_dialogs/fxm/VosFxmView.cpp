#include "sound_dialogs/fxm/VosFxmView.h"

#include <algorithm>
#include <cmath>

#include "base/KxString.h"

void VosFxmScaleBox(int32_t baseW, int32_t baseH, int32_t nowW, int32_t nowH, int32_t builtW, int32_t builtH,
                    int32_t* boxW, int32_t* boxH)
{
    *boxW = builtW > 0 ? static_cast<int32_t>(int64_t(baseW) * nowW / builtW) : baseW;
    *boxH = builtH > 0 ? static_cast<int32_t>(int64_t(baseH) * nowH / builtH) : baseH;
}

std::vector<VosFxmBox> VosFxmLayoutBoxes(int32_t viewW, int32_t viewH, int32_t boxW, int32_t boxH,
                                         const std::vector<int32_t>& controlRate)
{
    std::vector<VosFxmBox> boxes;
    const int32_t n = static_cast<int32_t>(controlRate.size());
    if (n < 1)
        return boxes;
    // Audio boxes stand around a quarter of the height, control boxes around
    // three quarters: a box taller than half the view (a scaled skin cell in
    // a short view) would leave it at the top or bottom, so it shrinks to
    // fit, keeping its proportions.
    const int32_t fit = std::max(viewH / 2 - 4, 10);
    if (boxH > fit)
    {
        boxW = std::max(static_cast<int32_t>(int64_t(boxW) * fit / boxH), 10);
        boxH = fit;
    }
    const int32_t step = (viewW - 20) / n;
    const int32_t w = step < boxW ? std::max(step - 10, 10) : boxW;
    boxes.reserve(controlRate.size());
    for (int32_t k = 0; k < n; ++k)
    {
        VosFxmBox box;
        box.w = w;
        box.h = boxH;
        box.x = 10 + k * step + step / 2 - w / 2;
        box.y = controlRate[static_cast<size_t>(k)] ? 3 * viewH / 4 + boxH / 2 - boxH : viewH / 4 - boxH / 2;
        boxes.push_back(box);
    }
    return boxes;
}

int32_t VosFxmKnobToValue(int32_t position)
{
    // Single precision, truncated: -2.0 .. 2.0 in steps of 0.001.
    const float value = static_cast<float>(position - 2000) * 0.001f * 16777216.0f;
    return static_cast<int32_t>(value);
}

int32_t VosFxmValueToKnob(int32_t value)
{
    // Rounded: truncating put a value just below a step (0.001 is 16777.216
    // in 8.24, stored as 16777) one position lower each time the knob was set.
    const long position = std::lround(value / 16777216.0 * 1000.0) + 2000;
    return static_cast<int32_t>(std::clamp<long>(position, 0, kVosFxmKnobPositions));
}

std::string VosFxmKnobLabel(int32_t value)
{
    KxString text;
    text.Format("%0.3f", value / 16777216.0);  // "." whatever the locale
    return text.GetText();
}
