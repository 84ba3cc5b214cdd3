#pragma once
#include <cstdint>
#include <string>

#include "toolkit/dialogs/KxDialog.h"
#include "toolkit/dialogs/KxDialogLayout.h"
#include "toolkit/gadgets/KxGadgetFactory.h"
#include "toolkit/gadgets/KxGadgetParams.h"

// What the factories of the text-like kinds (text, text area, edit field)
// read alike from a build item.

// The build's layout item; null, with the reason in error, when it has none.
inline const KxLayoutItem* KxBuildLayoutItem(const KxGadgetBuildItem& build, std::string& error)
{
    if (!build.item) error = "no layout item";
    return build.item;
}

// The fields the text-like records share: the dialog as parent, the
// translated text, the dialog font, c1 as the text colour (with those of the
// item's presence bits that colourBits admits) and the scaled rectangle.
template <class Record>
void KxFillTextLikeRecord(Record& p, const KxGadgetBuildItem& build, const KxLayoutItem& item, uint32_t colourBits)
{
    p.colourFlags = static_cast<uint32_t>(item.presence) & colourBits;
    p.parent = build.dialog;
    p.text = build.text.c_str();
    p.font = build.font;
    p.textColour = static_cast<uint32_t>(item.c1);
    p.x = build.x;
    p.y = build.y;
    p.width = build.w;
    p.height = build.h;
}

// The text record (text gadget, text area): the shared fields, then c2 as
// the scaled font size, c5 as the style, c3 and c4.
inline KxGadgetParams_Text KxTextRecord(const KxGadgetBuildItem& build, const KxLayoutItem& item, uint32_t colourBits)
{
    KxGadgetParams_Text p;
    KxFillTextLikeRecord(p, build, item, colourBits);
    p.fontSize = build.fontSize;
    p.style = item.c5;
    p.c3 = item.c3;
    p.c4 = item.c4;
    return p;
}
