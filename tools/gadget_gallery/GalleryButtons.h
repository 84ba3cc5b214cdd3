#pragma once
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "toolkit/gadgets/controls/KxControlParams.h"

class KxFont;
class KxGadget;
class KxGadget_Button;
class KxWidget;

// The gallery's plain button on page: dark text on a light face, calling
// callback (if any) when pressed. Null when it could not be made.
KxGadget_Button* AddGalleryButton(KxWidget* page, KxFont* font, const char* text, int32_t x, int32_t y, int32_t w,
                                  int32_t h, KxGadgetCallback callback = nullptr);

// The page a gallery button sits on; null for null.
KxWidget* GalleryPageOf(KxGadget* button);

// One button of a button row: its text, left edge, width and callback.
struct GalleryButtonSpec
{
    const char* text;
    int32_t x;
    int32_t width;
    KxGadgetCallback callback;
};

// A row of plain buttons in the 16-point bold font, placed at top + row
// index × step, 10 pixels in from the row's top and bottom; name is appended.
void AddGalleryButtonRow(KxWidget* page, int32_t top, int32_t step, int32_t rowHeight, std::vector<const char*>& rows,
                         const char* name, std::initializer_list<GalleryButtonSpec> buttons);
