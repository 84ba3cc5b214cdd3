// The display family's factories for dialogs built from layouts: picture,
// frame and list.
#include <algorithm>
#include <cmath>

#include "toolkit/dialogs/KxDialog.h"
#include "toolkit/dialogs/KxDialogLayout.h"
#include "toolkit/gadgets/KxGadgetFactory.h"
#include "toolkit/gadgets/KxGadgetParams.h"
#include "toolkit/gadgets/display/KxGadget_Frame.h"
#include "toolkit/gadgets/display/KxGadget_List.h"
#include "toolkit/gadgets/display/KxGadget_Picture.h"

namespace
{
bool NeedsItem(const KxGadgetBuildItem& build, std::string& error)
{
    if (build.item) return true;
    error = "no layout item";
    return false;
}

// Translated text as the description, c1 as the fill colour.
KxGadget* MakePicture(const KxGadgetBuildItem& build, std::string& error)
{
    if (!NeedsItem(build, error)) return nullptr;
    KxGadgetParams_Picture p;
    p.parent = build.dialog;
    p.description = build.text.c_str();
    p.font = build.font;
    p.fillColour = static_cast<uint32_t>(build.item->c1);
    p.x = build.x;
    p.y = build.y;
    // A size of 0 in the file means the image's own; the dialog font's floor
    // would otherwise turn a height of 0 into one line.
    p.width = build.item->w == 0 ? 0 : build.w;
    p.height = build.item->h == 0 ? 0 : build.h;
    KxGadget_Picture* gadget = KxGadget_Picture::Create(build.surface, &p);
    if (!gadget) error = "the picture could not be initialised";
    return gadget;
}

// Title, c1 title colour, c2 title font size (0: the dialog font's), c4 line colour.
KxGadget* MakeFrame(const KxGadgetBuildItem& build, std::string& error)
{
    if (!NeedsItem(build, error)) return nullptr;
    const KxLayoutItem& item = *build.item;
    KxGadgetParams_Frame p;
    p.parent = build.dialog;
    p.text = item.hasText ? build.text.c_str() : nullptr;
    p.font = build.font;
    p.colourFlags = static_cast<uint32_t>(item.presence) & (KX_GADGET_C1 | KX_GADGET_C4);
    p.titleColour = static_cast<uint32_t>(item.c1);
    p.fontSize = build.fontSize;
    p.c3 = item.c3;
    p.lineColour = static_cast<uint32_t>(item.c4);
    p.value = item.value;
    p.x = build.x;
    p.y = build.y;
    p.width = build.w;
    p.height = build.h;
    KxGadget_Frame* gadget = KxGadget_Frame::Create(build.surface, &p);
    if (!gadget) error = "the frame could not be initialised";
    return gadget;
}

// Mode 1, or 5 with c4 as the extra row spacing; c2 font size; litemdepth
// as the row height, scaled like a font size; separator and border.
KxGadget* MakeList(const KxGadgetBuildItem& build, std::string& error)
{
    if (!NeedsItem(build, error)) return nullptr;
    const KxLayoutItem& item = *build.item;
    KxGadgetParams_List p;
    p.mode = KxGadgetParams_List::kModeStandard;
    if (item.c4 != 0)
    {
        p.mode |= KxGadgetParams_List::kModeExtraSpacing;
        p.extraSpacing = item.c4;
    }
    p.font = build.font;
    p.fontSize = build.fontSize;
    p.rowHeight = item.litemdepth;
    if (p.rowHeight > 0 && build.scaleY != 1.0)
        p.rowHeight = std::max(7, static_cast<int32_t>(std::min(p.rowHeight * build.scaleY, 1e9)));
    p.separator = item.lseparatorflag;
    p.separatorColour = static_cast<uint32_t>(item.lseparatorcolour);
    p.borderColour = static_cast<uint32_t>(item.lbordercolour);
    p.parent = build.dialog;
    p.x = build.x;
    p.y = build.y;
    p.width = build.w;
    p.height = build.h;
    p.layoutCallback = build.callback;
    p.layoutUser = build.user;
    p.fileList = item.name == "filelist" || item.name == "folderlist" || item.name == "newpaklist";
    KxGadget_List* gadget = KxGadget_List::Create(build.surface, &p);
    if (!gadget) error = "the list could not be initialised";
    return gadget;
}
}  // namespace

void KxRegisterDisplayGadgets()
{
    KxRegisterGadgetFactory(KX_KIND_PICTURE, &MakePicture);
    KxRegisterGadgetFactory(KX_KIND_FRAME, &MakeFrame);
    KxRegisterGadgetFactory(KX_KIND_LIST, &MakeList);
}
