/*
 * Fills the gallery page with rows of control gadgets, some put into a state that otherwise needs
 * a user, such as a pressed button or a moved pad handle. Each row takes its y from the number of
 * names in rows, so a row's gadgets are placed first and its name is pushed last. The 16-point
 * font is fetched once for the buttons and released at the end.
 */
#include "tools/gadget_gallery/GalleryControls.h"

#include "toolkit/adaptor/KxFont.h"
#include "toolkit/adaptor/KxGuiAdaptor.h"
#include "toolkit/core/KxGuiEvent.h"
#include "toolkit/core/KxHostSurface.h"
#include "toolkit/gadgets/controls/KxGadget_Button.h"
#include "toolkit/gadgets/controls/KxGadget_Knob.h"
#include "toolkit/gadgets/controls/KxGadget_Slider.h"
#include "toolkit/gadgets/controls/KxGadget_Toggle.h"
#include "toolkit/gadgets/controls/KxGadget_Xy.h"
#include "tools/gadget_gallery/GalleryButtons.h"

namespace
{
// Both kinds take the same parameters. The cast gives the two arms of the conditional the common
// base type, through which the checked state is set.
KxGadget_Toggle* Toggle(KxWidget* page, bool radio, const char* text, bool checked, int32_t x, int32_t y, int32_t h)
{
    KxGadgetParams_Toggle p;
    p.parent = page;
    p.text = text;
    p.fontSize = 16;
    p.colourFlags = KX_GADGET_C1;
    p.textColour = 0x202040;
    p.x = x, p.y = y, p.width = 130, p.height = h;
    KxGadget_Toggle* t = radio ? static_cast<KxGadget_Toggle*>(KxGadget_Radio::Create(page->GetSurface(), &p))
                               : KxGadget_Checkbox::Create(page->GetSurface(), &p);
    if (t) t->SetChecked(checked);
    return t;
}
}  // namespace

void AddControlGalleryRows(KxWidget* page, int32_t top, int32_t step, int32_t rowHeight,
                           std::vector<const char*>& rows)
{
    KxHostSurface* surface = page->GetSurface();
    // Counts rows at each call, so it must be called again after every push_back; y keeps the old
    // row's value until then.
    auto rowY = [&] { return top + static_cast<int32_t>(rows.size()) * step; };
    KxGuiAdaptor* adaptor = surface->GetGuiAdaptor();
    KxFont* font = adaptor ? adaptor->GetFont(16, true) : nullptr;

    // Plain, pressed plain, a stock image pair and a nine-slice frame.
    int32_t y = rowY();
    AddGalleryButton(page, font, "Plain", 180, y + 10, 90, rowHeight - 20);
    if (KxGadget_Button* pressed = AddGalleryButton(page, font, "Pressed", 280, y + 10, 90, rowHeight - 20))
    {
        // A mouse-down is fed in by hand with no mouse-up after it, to show the button held down.
        // Creation can fail, hence the test for null.
        KxMouseEvent down;
        down.kind = KxMouseEvent::kDown;
        pressed->OnMouseDown(&down);
    }
    // A square button: in a row of 60 pixels its side is 48, 6 pixels in from top and bottom.
    AddGalleryButton(page, font, "OK", 380, y + 6, rowHeight - 12, rowHeight - 12);
    AddGalleryButton(page, font, "np=1;m=Apply;f=16;c=0xFFFFFF;t=2", 450, y + 8, 150, rowHeight - 16);
    rows.push_back("KxGadget_Button");

    y = rowY();
    KxGadgetParams_Slider slider;
    slider.parent = page;
    slider.x = 180, slider.y = y + 5, slider.width = 330, slider.height = rowHeight - 10;
    slider.position = 60;
    KxGadget_Slider::Create(surface, &slider);
    // The knob starts as a copy of the slider's parameters, so the parent carries over while
    // place, size, style and position are replaced. Anything added to slider above this line
    // reaches the knob too.
    KxGadgetParams_Slider knob = slider;
    knob.x = 540, knob.width = rowHeight - 6, knob.height = rowHeight - 6, knob.y = y + 3;
    knob.knobStyle = 1;
    knob.position = 30;
    KxGadget_Knob::Create(surface, &knob);
    rows.push_back("Slider, knob");

    y = rowY();
    Toggle(page, false, "Loop", true, 180, y + 18, 24);
    Toggle(page, false, "Shuffle", false, 320, y + 18, 24);
    Toggle(page, true, "Sync", true, 460, y + 18, 24);
    rows.push_back("Check box, radio");

    y = rowY();
    KxGadgetParams_Xy pad;
    pad.parent = page;
    pad.background = "[skin]/generic/images/xy_bg.png;stretch=1";
    pad.handle = "[skin]/generic/images/xy_handle.png";
    pad.x = 180, pad.y = y + 2, pad.width = 420, pad.height = rowHeight - 4;
    // The position is set on the finished pad, as it is not among the parameters filled in here.
    if (KxGadget_Xy* xy = KxGadget_Xy::Create(surface, &pad)) xy->SetPosition(70, 40);
    rows.push_back("KxGadget_Xy");

    if (font) font->Release();
}
