#include "tools/gadget_gallery/GalleryButtons.h"

#include "toolkit/core/KxHostSurface.h"
#include "toolkit/gadgets/controls/KxGadget_Button.h"

KxGadget_Button* AddGalleryButton(KxWidget* page, KxFont* font, const char* text, int32_t x, int32_t y, int32_t w,
                                  int32_t h, KxGadgetCallback callback)
{
    KxGadgetParams_Button p;
    p.parent = page;
    p.text = text;
    p.font = font;
    p.colourFlags = KX_GADGET_C1 | KX_GADGET_C3;
    p.textColour = 0x202020;
    p.backgroundColour = 0xE8ECF0;
    p.x = x, p.y = y, p.width = w, p.height = h;
    p.callback = callback;
    return KxGadget_Button::Create(page->GetSurface(), &p);
}

KxWidget* GalleryPageOf(KxGadget* button) { return button ? button->GetRealParent() : nullptr; }
