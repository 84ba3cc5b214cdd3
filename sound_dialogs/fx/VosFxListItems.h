#pragma once
// What the unit dialogs' lists share: the item-text callback that shows an
// item without its leading number and dash ("4 - Notch" shows "Notch"), and
// the list set-up where only a choice (32050) selects an item and a key past
// either end goes on to the dialog. User-interface thread.
class KxGadget;
struct KxListPaintInfo;

// Skips leading digits, then blanks, then "-" characters, then blanks.
const char* VosFxSkipItemNumber(const char* text);
// The display callback over VosFxSkipItemNumber.
const char* VosFxItemDisplay(KxListPaintInfo* info, void* context);
// Highlight moves no longer select; list option 1025.
void VosFxSetChoiceList(KxGadget* list);
