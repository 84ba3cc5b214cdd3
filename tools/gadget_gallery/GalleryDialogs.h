#pragma once
#include <cstdint>
#include <vector>

class KxWidget;

// The gallery's row of stock dialogs: one button opens an information alert,
// one a Yes/No question, one the item selector (with coloured rows). The
// row is placed at top + row index × step and its name appended.
void AddDialogGalleryRow(KxWidget* page, int32_t top, int32_t step, int32_t rowHeight,
                         std::vector<const char*>& rows);
