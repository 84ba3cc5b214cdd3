/*
 * Supplies the factories for buttons, sliders, knobs, check boxes, radio buttons and XY pads, and
 * registers them by kind. Each fills a creation record on the stack, hands it to the gadget's
 * Create and passes the result through Fail, which turns null into an error text. Check box and
 * radio button share one record builder, slider and knob another. The records borrow pointers from
 * the build item, so it must outlive them.
 */
#include "toolkit/dialogs/KxDialog.h"
#include "toolkit/dialogs/KxDialogLayout.h"
#include "toolkit/gadgets/KxGadgetFactory.h"
#include "toolkit/gadgets/controls/KxGadget_Button.h"
#include "toolkit/gadgets/controls/KxGadget_Knob.h"
#include "toolkit/gadgets/controls/KxGadget_Slider.h"
#include "toolkit/gadgets/controls/KxGadget_Toggle.h"
#include "toolkit/gadgets/controls/KxGadget_Xy.h"

// Layout items onto the control gadgets' creation records. Every gadget
// gets the dialog as its parent; the item's presence bits say which colours
// it takes.
namespace
{
// A build without a layout item gets a default one here, so these factories go on with default
// values where the other families refuse. The default is static because a reference to it is
// returned.
const KxLayoutItem& Item(const KxGadgetBuildItem& b)
{
    static const KxLayoutItem empty;
    return b.item ? *b.item : empty;
}

// Answers the gadget unchanged so a factory can return the call directly; error is written only on
// failure.
KxGadget* Fail(KxGadget* gadget, const char* what, std::string& error)
{
    if (!gadget) error = std::string("cannot create the ") + what;
    return gadget;
}

KxGadget* MakeButton(const KxGadgetBuildItem& b, std::string& error)
{
    const KxLayoutItem& item = Item(b);
    KxGadgetParams_Button p;
    p.colourFlags = static_cast<uint32_t>(item.presence);
    p.parent = b.dialog;
    p.text = b.text.c_str();
    p.font = b.font;
    p.textColour = static_cast<uint32_t>(item.c1);
    // For a button c2 is a colour and is read raw from the item; the scaled font size made from c2
    // is not used.
    p.secondColour = static_cast<uint32_t>(item.c2);
    p.backgroundColour = static_cast<uint32_t>(item.c3);
    p.x = b.x, p.y = b.y, p.width = b.w, p.height = b.h;
    p.callback = b.callback;
    p.context = b.user;
    p.listener = b.dialog;
    return Fail(KxGadget_Button::Create(b.surface, &p), "button", error);
}

// The returned record's text points into b.text, so b must stay alive and unchanged until Create
// has read it.
KxGadgetParams_Toggle ToggleParams(const KxGadgetBuildItem& b)
{
    const KxLayoutItem& item = Item(b);
    KxGadgetParams_Toggle p;
    p.colourFlags = static_cast<uint32_t>(item.presence);
    p.parent = b.dialog;
    p.text = b.text.c_str();
    p.font = b.font;
    p.fontSize = b.fontSize;  // c2, scaled; 0: the dialog font's size
    p.textColour = static_cast<uint32_t>(item.c1);
    p.frameColour = static_cast<uint32_t>(item.c4);
    p.backgroundColour = static_cast<uint32_t>(item.c3);
    p.x = b.x, p.y = b.y, p.width = b.w, p.height = b.h;
    p.callback = b.callback;
    p.context = b.user;
    return p;
}

KxGadget* MakeCheckbox(const KxGadgetBuildItem& b, std::string& error)
{
    const KxGadgetParams_Toggle p = ToggleParams(b);
    return Fail(KxGadget_Checkbox::Create(b.surface, &p), "check box", error);
}

KxGadget* MakeRadio(const KxGadgetBuildItem& b, std::string& error)
{
    const KxGadgetParams_Toggle p = ToggleParams(b);
    return Fail(KxGadget_Radio::Create(b.surface, &p), "radio button", error);
}

KxGadgetParams_Slider SliderParams(const KxGadgetBuildItem& b)
{
    const KxLayoutItem& item = Item(b);
    KxGadgetParams_Slider p;
    p.colourFlags = static_cast<uint32_t>(item.presence);
    p.parent = b.dialog;
    p.firstColour = static_cast<uint32_t>(item.c1);
    p.x = b.x, p.y = b.y, p.width = b.w, p.height = b.h;
    // Values of 1 and below, including an unset 0, become 100 steps; 2 stays 2 and 128 stays 128.
    p.steps = item.value <= 1 ? 100 : item.value;
    p.plainCallback = b.callback;
    p.context = b.user;
    p.position = 0;
    // Only style 1 selects knob style 1; any other number, such as 2, falls back to 0.
    p.knobStyle = item.style == 1 ? 1 : 0;
    // Comes from the item's own slider background field, not from c3 as for buttons and toggles.
    p.backgroundColour = static_cast<uint32_t>(item.sliderbackgroundcolour);
    return p;
}

KxGadget* MakeSlider(const KxGadgetBuildItem& b, std::string& error)
{
    const KxGadgetParams_Slider p = SliderParams(b);
    return Fail(KxGadget_Slider::Create(b.surface, &p), "slider (are its knob images missing?)", error);
}

KxGadget* MakeKnob(const KxGadgetBuildItem& b, std::string& error)
{
    const KxGadgetParams_Slider p = SliderParams(b);
    return Fail(KxGadget_Knob::Create(b.surface, &p), "knob", error);
}

KxGadget* MakeXy(const KxGadgetBuildItem& b, std::string& error)
{
    const KxLayoutItem& item = Item(b);
    KxGadgetParams_Xy p;
    p.parent = b.dialog;
    // The item's text serves as the background's image description here, not as a label.
    p.background = b.text.c_str();
    p.handle = nullptr;
    p.firstColour = static_cast<uint32_t>(item.c1);
    p.x = b.x, p.y = b.y, p.width = b.w, p.height = b.h;
    // Passed on unchanged, without the replacement by 100 that the slider record applies to small
    // values.
    p.value = item.value;
    p.plainCallback = b.callback;
    p.context = b.user;
    p.colourFlags = static_cast<uint32_t>(item.presence);
    return Fail(KxGadget_Xy::Create(b.surface, &p), "XY pad (is its image description empty or too long?)", error);
}
}  // namespace

// Running this again stores the same functions under the same kinds, so a repeated set-up changes
// nothing unless another factory had replaced one of them; that one is then overwritten.
void KxRegisterControlGadgets()
{
    KxRegisterGadgetFactory(KX_KIND_BUTTON, &MakeButton);
    KxRegisterGadgetFactory(KX_KIND_SLIDER, &MakeSlider);
    KxRegisterGadgetFactory(KX_KIND_KNOB, &MakeKnob);
    KxRegisterGadgetFactory(KX_KIND_CHECKBOX, &MakeCheckbox);
    KxRegisterGadgetFactory(KX_KIND_RADIO, &MakeRadio);
    KxRegisterGadgetFactory(KX_KIND_XYPAD, &MakeXy);
}
