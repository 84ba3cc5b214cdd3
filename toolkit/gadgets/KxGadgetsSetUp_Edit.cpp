// The edit family's factories for dialogs built from layouts.
#include "toolkit/dialogs/KxDialog.h"
#include "toolkit/dialogs/KxDialogLayout.h"
#include "toolkit/gadgets/KxGadgetFactory.h"
#include "toolkit/gadgets/edit/KxGadget_EditText.h"
#include "toolkit/gadgets/edit/KxGadget_TextArea.h"

namespace
{
// c1 text colour, c2 font size (0: the dialog font's), c3 background
// (with its presence bit; invisible otherwise).
KxGadget* MakeTextArea(const KxGadgetBuildItem& build, std::string& error)
{
    if (!build.item)
    {
        error = "no layout item";
        return nullptr;
    }
    const KxLayoutItem& item = *build.item;
    KxGadgetParams_Text p;
    p.colourFlags = static_cast<uint32_t>(item.presence) & (KX_GADGET_C1 | KX_GADGET_C3);
    p.parent = build.dialog;
    p.text = build.text.c_str();
    p.font = build.font;
    p.textColour = static_cast<uint32_t>(item.c1);
    p.x = build.x;
    p.y = build.y;
    p.width = build.w;
    p.height = build.h;
    p.fontSize = build.fontSize;
    p.style = item.c5;
    p.c3 = item.c3;
    p.c4 = item.c4;
    KxGadget_TextArea* gadget = KxGadget_TextArea::Create(build.surface, &p);
    if (!gadget) error = "the text area could not be initialised";
    return gadget;
}

// c1 text colour; the dialog font's size; the item's callback with the
// build's user value.
KxGadget* MakeEditText(const KxGadgetBuildItem& build, std::string& error)
{
    if (!build.item)
    {
        error = "no layout item";
        return nullptr;
    }
    const KxLayoutItem& item = *build.item;
    KxGadgetParams_EditText p;
    p.colourFlags = static_cast<uint32_t>(item.presence) & KX_GADGET_C1;
    p.parent = build.dialog;
    p.text = build.text.c_str();
    p.font = build.font;
    p.textColour = static_cast<uint32_t>(item.c1);
    p.x = build.x;
    p.y = build.y;
    p.width = build.w;
    p.height = build.h;
    p.plainCallback = build.callback;
    p.context = build.user;
    KxGadget_EditText* gadget = KxGadget_EditText::Create(build.surface, &p);
    if (!gadget) error = "the edit field could not be initialised";
    return gadget;
}
}  // namespace

void KxRegisterEditGadgets()
{
    KxRegisterGadgetFactory(KX_KIND_TEXTAREA, &MakeTextArea);
    KxRegisterGadgetFactory(KX_KIND_EDITTEXT, &MakeEditText);
}
