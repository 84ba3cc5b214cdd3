#include "mixer_dialogs/BrevlinMixerDialogsSetUp.h"

#include "mixer/app/VosAppBrevlin.h"
#include "mixer_dialogs/content/BrevlinContentOpeners.h"
#include "mixer_dialogs/fxslot/FxSlotEditorMaker.h"
#include "mixer_dialogs/sounddesign/BrevlinSoundEditorOpener.h"

void BrevlinMixerDialogsSetUp()
{
    BrevlinDialogOpeners openers = VosAppBrevlin::GetDialogOpeners();
    openers.fxSlotEditor = &MakeFxSlotEditor;
    openers.soundEditor = &BrevlinOpenSoundEditor;
    // The cell content dialog and the content chooser.
    openers.cellContent = &BrevlinOpenContentDialog;
    openers.itemSelector = &BrevlinOpenItemSelector;
    VosAppBrevlin::SetDialogOpeners(openers);
}
