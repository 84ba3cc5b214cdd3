#pragma once
// The mixer dialogs' soft keys: the Cancel and OK codes with no labels, so
// neither key shows. Message thread.
#include "base/KxHostServices.h"
#include "toolkit/core/KxKeyCodes.h"
#include "toolkit/core/KxWidget.h"

inline void BrevlinSetUnlabelledSoftKeys(KxWidget* dialog)
{
    IKxSoundServices* sound = dialog ? KxGetSoundServices(dialog->GetContext()) : nullptr;
    if (!sound)
        return;
    KxSoftKeys keys;
    keys.leftCode = KX_KEY_SOFTKEY_CANCEL;
    keys.rightCode = KX_KEY_SOFTKEY_OK;
    sound->SetSoftKeys(dialog, keys);
}
