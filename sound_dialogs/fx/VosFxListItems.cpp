/*
 * Handles choice lists whose item texts begin with a number that is hidden on display. The sync
 * list uses that number as its code, so codes are turned into item positions by searching the
 * texts, and back by parsing the chosen text.
 */
#include "sound_dialogs/fx/VosFxListItems.h"

#include <cstdio>
#include <cstdlib>

#include "toolkit/gadgets/display/KxGadgetParams_Display.h"
#include "sound_dialogs/base/VosSylbrinGadgets.h"

const char* VosFxSkipItemNumber(const char* text)
{
    if (!text) return text;
    while (*text >= '0' && *text <= '9') ++text;
    while (*text == ' ' || *text == '\t') ++text;
    while (*text == '-') ++text;
    while (*text == ' ' || *text == '\t') ++text;
    // "02-BPM x 2" comes out as "BPM x 2", a pointer into the same text.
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

int32_t VosFxChosenItem(KxGadget* list)
{
    KxGadget_List* l = VosGadget::AsList(list);
    // Any other notification, such as a mere highlight move, yields -1 and leaves the selection
    // alone.
    if (!l || l->GetLastNotification() != KX_NOTIFY_LIST_CHOSEN) return -1;
    const int32_t index = l->GetHighlightedIndex();
    if (index < 0 || index >= l->GetCount()) return -1;
    VosGadget::Select(list, index);
    return index;
}

int32_t VosFxSyncItem(KxGadget* list, int32_t code)
{
    KxGadget_List* l = VosGadget::AsList(list);
    if (!l) return 0;
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "%02d-", code);
    // Two digits and the hyphen make the 3 characters compared: code 14 looks for "14-", which is
    // item 4 of the sync list.
    const int32_t index = l->FindItem(prefix, 3, true);
    // An unknown code falls back to the first item.
    return index < 0 ? 0 : index;
}

void VosFxFillSyncList(KxGadget* list)
{
    static const char* const kItems[] = {
        "00-Default",  "01-BPM",     "02-BPM x 2",  "04-BPM / 2",  "14-BPM x 3",  "06-BPM / 3",
        "03-BPM x 4",  "05-BPM / 4", "15-BPM x 5",  "07-BPM / 5",  "17-BPM x 7",  "08-BPM / 7",
        "18-BPM x 8",  "09-BPM / 8", "19-BPM x 9",  "10-BPM / 9",  "20-BPM x 11", "11-BPM / 11",
        "21-BPM x 16", "12-BPM / 16", "22-BPM x 32", "13-BPM / 32",
    };
    VosGadget::SetDisplayCallback(list, &VosFxItemDisplay, nullptr);
    VosGadget::Clear(list);
    for (const char* item : kItems) VosGadget::AddItem(list, item);
}

bool VosFxChosenSyncCode(KxGadget* list, int32_t* code)
{
    const int32_t item = VosFxChosenItem(list);
    if (item < 0 || !code) return false;
    // Parsing stops at the hyphen, so "14-BPM x 3" gives 14.
    const char* text = VosGadget::GetItemText(list, item);
    *code = text ? std::atoi(text) : 0;
    return true;
}
