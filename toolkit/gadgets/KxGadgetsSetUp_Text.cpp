// The text family's factories for dialogs built from layouts.
#include "toolkit/dialogs/KxDialog.h"
#include "toolkit/dialogs/KxDialogLayout.h"
#include "toolkit/gadgets/KxGadgetFactory.h"
#include "toolkit/gadgets/KxGadget_Text.h"

namespace
{
// c1 text colour, c2 font size (0: the dialog font's), c5 alignment (0: middle), c3, c4.
KxGadget* MakeText(const KxGadgetBuildItem& build, std::string& error)
{
    if (!build.item)
    {
        error = "no layout item";
        return nullptr;
    }
    const KxLayoutItem& item = *build.item;
    KxGadgetParams_Text p;
    p.colourFlags = static_cast<uint32_t>(item.presence) & KX_GADGET_C1;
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
    KxGadget_Text* gadget = KxGadget_Text::Create(build.surface, &p);
    if (!gadget) error = "the text gadget could not be initialised";
    return gadget;
}
}  // namespace

void KxRegisterTextGadgets() { KxRegisterGadgetFactory(KX_KIND_TEXT, &MakeText); }
