// The text family's factories for dialogs built from layouts.
#include "toolkit/gadgets/KxGadgetBuildRecords.h"
#include "toolkit/gadgets/KxGadget_Text.h"

namespace
{
// c1 text colour, c2 font size (0: the dialog font's), c5 alignment (0: middle), c3, c4.
KxGadget* MakeText(const KxGadgetBuildItem& build, std::string& error)
{
    const KxLayoutItem* item = KxBuildLayoutItem(build, error);
    if (!item) return nullptr;
    KxGadgetParams_Text p = KxTextRecord(build, *item, KX_GADGET_C1);
    KxGadget_Text* gadget = KxGadget_Text::Create(build.surface, &p);
    if (!gadget) error = "the text gadget could not be initialised";
    return gadget;
}
}  // namespace

void KxRegisterTextGadgets() { KxRegisterGadgetFactory(KX_KIND_TEXT, &MakeText); }
