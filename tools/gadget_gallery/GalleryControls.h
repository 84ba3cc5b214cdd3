#pragma once
#include <cstdint>
#include <vector>

class KxWidget;

// The gallery's rows of control gadgets (buttons, slider and knob, check box
// and radio buttons, the XY pad). Each row is placed at top + row index ×
// step on the page, and its name appended.
void AddControlGalleryRows(KxWidget* page, int32_t top, int32_t step, int32_t rowHeight,
                           std::vector<const char*>& rows);
