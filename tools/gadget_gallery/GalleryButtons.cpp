/*
 * Makes the gallery's plain buttons, one at a time or as a whole row, all with the same colours
 * and flags. A row finds its height on the page from the number of names already in rows, and
 * appends its own name only after its buttons are placed. A callback gets from the pressed button
 * back to the page through the button's real parent.
 */
#include "tools/gadget_gallery/GalleryButtons.h"

#include "toolkit/adaptor/KxFont.h"
#include "toolkit/adaptor/KxGuiAdaptor.h"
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

void AddGalleryButtonRow(KxWidget* page, int32_t top, int32_t step, int32_t rowHeight, std::vector<const char*>& rows,
                         const char* name, std::initializer_list<GalleryButtonSpec> buttons)
{
    // With top 40, step 60 and two names in rows, y is 160.
    const int32_t y = top + static_cast<int32_t>(rows.size()) * step;
    KxGuiAdaptor* adaptor = page->GetSurface()->GetGuiAdaptor();
    KxFont* font = adaptor ? adaptor->GetFont(16, true) : nullptr;
    for (const GalleryButtonSpec& b : buttons)
        AddGalleryButton(page, font, b.text, b.x, y + 10, b.width, rowHeight - 20, b.callback);
    if (font) font->Release();
    rows.push_back(name);
}
