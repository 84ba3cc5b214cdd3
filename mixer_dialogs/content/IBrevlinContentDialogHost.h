#pragma once
// What the cell content dialog needs of the mixer: the selected cell's
// composer values and its actions, besides the cell composer dialog's
// operations. The mixer's form is BrevlinContentDialogMixerHost; tests hand
// a recording fake. Message thread.
#include <cstdint>

#include "mixer/celldialog/IBrevlinCellComposerHost.h"

class GemvaneRule;

class IBrevlinContentDialogHost : public IBrevlinCellComposerHost
{
public:
    // The selected cell's composer values; null without a selected cell.
    virtual const GemvaneRule* GetSelectedCellRule() = 0;
    // The selected cell plays a composer document.
    virtual bool SelectedCellHasComposer() = 0;
    // The dialog has closed: the exchange values go into the cell, then the
    // action of the code runs (-1 none).
    virtual void OnCellContentDialogClosed(int32_t code) = 0;
    // The composer document's parameters, the synth's voice network and its
    // effects for the selected cell.
    virtual void EditCellDocument() = 0;
    virtual void EditCellFxms() = 0;
    virtual void EditCellEffects() = 0;
};
