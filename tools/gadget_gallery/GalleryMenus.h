#pragma once
#include <cstdint>
#include <vector>

class KxWidget;

// The gallery's row of the popup menu, the file dialog and the folder
// selector: one button opens a menu with a submenu, one a file dialog on the
// documents folder, one the folder selector over "quenvar". Each
// choice is printed. The row is placed at top + row index × step and its
// name appended.
void AddMenuDialogGalleryRow(KxWidget* page, int32_t top, int32_t step, int32_t rowHeight,
                             std::vector<const char*>& rows);
