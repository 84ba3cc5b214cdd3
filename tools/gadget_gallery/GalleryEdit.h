#pragma once
#include <cstdint>
#include <vector>

class KxWidget;

// The gallery's rows of the edit family: an edit field beside an editable
// text area (either opens the text entry dialog: a double click or
// shift+Return on the field, a press on the area), and a scrolling panel
// over a larger striped content. Each row is placed at top + row index ×
// step on the page, and its name appended.
void AddEditGalleryRows(KxWidget* page, int32_t top, int32_t step, int32_t rowHeight, std::vector<const char*>& rows);
