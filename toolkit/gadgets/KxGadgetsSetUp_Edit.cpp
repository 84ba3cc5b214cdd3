// The edit family's factories for dialogs built from layouts.
#include "toolkit/gadgets/KxGadgetBuildRecords.h"
#include "toolkit/gadgets/edit/KxGadget_EditText.h"
#include "toolkit/gadgets/edit/KxGadget_TextArea.h"

namespace
{
// c1 text colour, c2 font size (0: the dialog font's), c3 background
// (with its presence bit; invisible otherwise).
KxGadget* MakeTextArea(const KxGadgetBuildItem& build, std::string& error)
{
    const KxLayoutItem* item = KxBuildLayoutItem(build, error);
    if (!item) return nullptr;
    // A layout's text area is never editable.
    KxGadgetParams_TextArea p;
    KxFillTextLikeRecord(p, build, *item, KX_GADGET_C1 | KX_GADGET_C3);
    p.fontSize = build.fontSize;
    p.background = static_cast<uint32_t>(item->c3);
    KxGadget_TextArea* gadget = KxGadget_TextArea::Create(build.surface, &p);
    if (!gadget) error = "the text area could not be initialised";
    return gadget;
}

// c1 text colour; the dialog font's size; the item's callback with the
// build's user value.
KxGadget* MakeEditText(const KxGadgetBuildItem& build, std::string& error)
{
    const KxLayoutItem* item = KxBuildLayoutItem(build, error);
    if (!item) return nullptr;
    KxGadgetParams_EditText p;
    KxFillTextLikeRecord(p, build, *item, KX_GADGET_C1);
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
