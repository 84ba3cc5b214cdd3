/*
 * Narrows a gadget to its list, toggle or slider class by the kind it reports, then forwards the
 * call, so a null or wrong-kind gadget ends in a neutral answer instead of a bad cast. Nothing is
 * kept between calls; the state lives in the gadgets. SetText needs no narrowing, and the slider
 * calls hand the narrowed pointer, null included, to the slider operations.
 */
#include "sound_dialogs/base/VosSylbrinGadgets.h"

#include "toolkit/core/KxGraphicsContext.h"
#include "toolkit/core/KxKeyCodes.h"
#include "toolkit/gadgets/KxSliderOperations.h"
#include "toolkit/gadgets/controls/KxGadget_Slider_Base.h"
#include "toolkit/gadgets/controls/KxGadget_Toggle.h"

namespace VosGadget
{
namespace
{
KxGadget_Toggle* AsToggle(KxGadget* g)
{
    // The kind test is what makes the unchecked static_cast valid; a toggle of a kind not listed
    // here is passed over by SetChecked and IsChecked.
    return g && (g->GetKind() == KX_KIND_CHECKBOX || g->GetKind() == KX_KIND_RADIO) ? static_cast<KxGadget_Toggle*>(g)
                                                                                      : nullptr;
}

KxGadget_Slider_Base* AsSlider(KxGadget* g)
{
    return g && (g->GetKind() == KX_KIND_SLIDER || g->GetKind() == KX_KIND_KNOB)
               ? static_cast<KxGadget_Slider_Base*>(g)
               : nullptr;
}
}  // namespace

KxGadget_List* AsList(KxGadget* gadget)
{
    return gadget && gadget->GetKind() == KX_KIND_LIST ? static_cast<KxGadget_List*>(gadget) : nullptr;
}

bool SetText(KxGadget* gadget, const char* text)
{
    // A null text leaves the gadget's present text alone; an empty one is passed on.
    if (!gadget || !text) return false;
    const bool set = gadget->SetText(text);
    gadget->Repaint();
    return set;
}

void SetChecked(KxGadget* checkbox, bool on)
{
    if (KxGadget_Toggle* t = AsToggle(checkbox)) t->SetChecked(on);
}

bool IsChecked(KxGadget* checkbox)
{
    KxGadget_Toggle* t = AsToggle(checkbox);
    // False means either unticked or not a toggle; the caller cannot tell which.
    return t && t->IsChecked();
}

int32_t AddItem(KxGadget* list, const char* text) { return AddItemAt(list, text, 0); }

int32_t AddItemAt(KxGadget* list, const char* text, int32_t index)
{
    KxGadget_List* l = AsList(list);
    if (!l) return -1;
    // The list takes the item to insert after, hence the minus one: index 3 passes 2, index 1
    // passes 0, and 0 or a negative index appends.
    const int32_t at = l->AddItem(text, index <= 0 ? KxGadget_List::kAppend : index - 1);
    l->Repaint();
    return at;
}

int32_t DeleteItem(KxGadget* list, int32_t index)
{
    KxGadget_List* l = AsList(list);
    if (!l) return -1;
    const int32_t r = l->DeleteItem(index);
    l->Repaint();
    return r;
}

void Clear(KxGadget* list)
{
    if (KxGadget_List* l = AsList(list))
    {
        l->Clear();
        l->Repaint();
    }
}

int32_t Select(KxGadget* list, int32_t index)
{
    KxGadget_List* l = AsList(list);
    return l ? l->SetSelectedIndex(index) : -1;
}

int32_t GetSelected(KxGadget* list)
{
    KxGadget_List* l = AsList(list);
    return l ? l->GetSelectedIndex() : -1;
}

const char* GetSelectedText(KxGadget* list)
{
    KxGadget_List* l = AsList(list);
    return l ? l->GetSelectedText() : nullptr;
}

const char* GetItemText(KxGadget* list, int32_t index)
{
    KxGadget_List* l = AsList(list);
    return l ? l->GetItemText(index) : nullptr;
}

int32_t FindItem(KxGadget* list, const char* text, int32_t length)
{
    KxGadget_List* l = AsList(list);
    return l && text ? l->FindItem(text, length, false) : -1;
}

int32_t GetCount(KxGadget* list)
{
    KxGadget_List* l = AsList(list);
    // Zero rather than -1, so a loop up to the count simply does not run.
    return l ? l->GetCount() : 0;
}

void Sort(KxGadget* list, KxGadget_List::CompareFn compare, void* context)
{
    if (KxGadget_List* l = AsList(list)) l->SortWith(compare, context);
}

void SetDisplayCallback(KxGadget* list, KxGadget_List::DisplayTextFn function, void* context)
{
    if (KxGadget_List* l = AsList(list))
    {
        // A new callback can change what the rows show while the items stay the same, hence the
        // repaint.
        l->SetItemCallback(function, context);
        l->Repaint();
    }
}

bool SetRange(KxGadget* slider, int32_t first, int32_t last)
{
    return SliderSetPositionRange(AsSlider(slider), first, last);
}

void SetPosition(KxGadget* slider, int32_t position) { SliderSetPosition(AsSlider(slider), position); }

int32_t GetPosition(KxGadget* slider) { return SliderGetPosition(AsSlider(slider)); }

void DrawRect(KxGraphicsContext* ctx, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour)
{
    // The context takes the colour before width and height, unlike this function's own order.
    if (ctx) ctx->DrawRect(x, y, colour, w, h, 1);
}
}  // namespace VosGadget
