#include "mixer_dialogs/BrevlinMixerDialogsSetUp.h"

#include "mixer/app/VosAppBrevlin.h"
#include "mixer_dialogs/fxslot/FxSlotEditorMaker.h"

void BrevlinMixerDialogsSetUp()
{
    BrevlinDialogOpeners openers = VosAppBrevlin::GetDialogOpeners();
    openers.fxSlotEditor = &MakeFxSlotEditor;
    VosAppBrevlin::SetDialogOpeners(openers);
}
