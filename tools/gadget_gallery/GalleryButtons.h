#pragma once
#include <cstdint>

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
