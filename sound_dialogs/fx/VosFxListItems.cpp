#include "sound_dialogs/fx/VosFxListItems.h"

#include "toolkit/gadgets/display/KxGadgetParams_Display.h"
#include "sound_dialogs/base/VosSylbrinGadgets.h"

const char* VosFxSkipItemNumber(const char* text)
{
    if (!text) return text;
    while (*text >= '0' && *text <= '9') ++text;
    while (*text == ' ' || *text == '\t') ++text;
    while (*text == '-') ++text;
    while (*text == ' ' || *text == '\t') ++text;
    return text;
}

const char* VosFxItemDisplay(KxListPaintInfo* info, void*)
{
    return info ? VosFxSkipItemNumber(info->text) : nullptr;
}

void VosFxSetChoiceList(KxGadget* list)
{
    KxGadget_List* l = VosGadget::AsList(list);
    if (!l) return;
    l->SetItemCallback(&VosFxItemDisplay, nullptr);
    l->SetHighlightFollowsSelection(false);
    l->SetOption(KxGadget_List::kSetPassEnds, 0);
}
