#pragma once
// What the unit dialogs' lists share: the item-text callback that shows an
// item without its leading number and dash ("4 - Notch" shows "Notch"), and
// the list set-up where only a choice (32050) selects an item and a key past
// either end goes on to the dialog. User-interface thread.
#include <cstdint>

class KxGadget;
struct KxListPaintInfo;

// Skips leading digits, then blanks, then "-" characters, then blanks.
const char* VosFxSkipItemNumber(const char* text);
// The display callback over VosFxSkipItemNumber.
const char* VosFxItemDisplay(KxListPaintInfo* info, void* context);
// Highlight moves no longer select; list option 1025.
void VosFxSetChoiceList(KxGadget* list);
// A list handler's first step: on a choice (32050) the chosen item is
// selected and its index answered; -1 for any other notification, no chosen
// item or no list.
int32_t VosFxChosenItem(KxGadget* list);
// A beat-sync list's handler: on a choice, the code at the start of the
// chosen item's text into *code and true; false otherwise.
bool VosFxChosenSyncCode(KxGadget* list, int32_t* code);
// The item whose text begins with the beat-sync code printed "%02d-"
// (without regard to case), else item 0.
int32_t VosFxSyncItem(KxGadget* list, int32_t code);

// The beat-sync list of the delay and the LFO: 22 items "NN-text" (NN the
// code the unit reads) in musical order, shown from the text after the dash.
void VosFxFillSyncList(KxGadget* list);
