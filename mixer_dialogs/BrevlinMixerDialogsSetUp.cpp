#include "mixer_dialogs/BrevlinMixerDialogsSetUp.h"

#include "mixer/app/VosAppBrevlin.h"
#include "mixer_dialogs/fxslot/FxSlotEditorMaker.h"
#include "mixer_dialogs/mixsettings/BrevlinMixSettingsHooks.h"
#include "mixer_dialogs/mixsettings/BrevlinTempoRootDialog.h"
#include "mixer_dialogs/newmix/BrevlinNewDialog.h"
#include "mixer_dialogs/sounddesign/BrevlinSoundEditorOpener.h"
#include "mixer_dialogs/visual/BrevlinVisualSettingsDialog.h"

void BrevlinMixerDialogsSetUp()
{
    BrevlinDialogOpeners openers = VosAppBrevlin::GetDialogOpeners();
    openers.fxSlotEditor = &MakeFxSlotEditor;
    openers.soundEditor = &BrevlinOpenSoundEditor;
    // New mixes, the mix settings and the master equaliser.
    openers.newMix = &BrevlinNewDialog::OpenHook;
    openers.mixSettings = &BrevlinTempoRootDialog::OpenHook;
    openers.equaliserEditor = &BrevlinEditMasterEqualiser;
    openers.closeMixDialogs = &BrevlinCloseMixDialogs;
    // The visualiser settings dialog.
    openers.visualSettings = &BrevlinVisualSettingsDialog::OpenHook;
    openers.closeVisualSettings = &BrevlinVisualSettingsDialog::CloseIfOpen;
    VosAppBrevlin::SetDialogOpeners(openers);
}
