#pragma once
// The FX slot editor's maker, declared apart from the class so that the
// mixer's headers and the sound-design dialogs' never meet in one file.
#include "mixer/app/BrevlinFxSlots.h"

// A new editor that has opened its dialog (GetResult 0) or failed (the
// caller deletes it); null when out of memory.
IBrevlinFxSlotEditor* MakeFxSlotEditor(IBrevlinFxSlotHost* host, KxWidget* parent, int32_t column, int32_t row,
                                       KxBase** explicitHolder, KxString* explicitText);
