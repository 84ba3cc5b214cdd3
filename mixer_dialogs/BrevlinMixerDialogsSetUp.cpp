#include "mixer_dialogs/BrevlinMixerDialogsSetUp.h"

#include "mixer/app/VosAppBrevlin.h"
#include "mixer_dialogs/fxslot/BrevlinCellFxOpener.h"
#include "mixer_dialogs/fxslot/FxSlotEditorMaker.h"
#include "mixer_dialogs/sounddesign/BrevlinSoundEditorOpener.h"

void BrevlinMixerDialogsSetUp()
{
    BrevlinDialogOpeners openers = VosAppBrevlin::GetDialogOpeners();
    openers.fxSlotEditor = &MakeFxSlotEditor;
    openers.cellFx = &BrevlinOpenCellFxDialog;
    openers.soundEditor = &BrevlinOpenSoundEditor;
    VosAppBrevlin::SetDialogOpeners(openers);
}
