#include "mixer_dialogs/BrevlinMixerDialogsSetUp.h"

#include "mixer/app/VosAppBrevlin.h"
#include "mixer_dialogs/fxslot/FxSlotEditorMaker.h"
#include "mixer_dialogs/recording/BrevlinMicRecordDialog.h"
#include "mixer_dialogs/recording/BrevlinMixdownRecordDialog.h"
#include "mixer_dialogs/sounddesign/BrevlinSoundEditorOpener.h"

void BrevlinMixerDialogsSetUp()
{
    BrevlinDialogOpeners openers = VosAppBrevlin::GetDialogOpeners();
    openers.fxSlotEditor = &MakeFxSlotEditor;
    openers.soundEditor = &BrevlinOpenSoundEditor;
    // The recording dialogs.
    openers.mixdownRecord = &BrevlinMixdownRecordDialog::Open;
    openers.micRecord = &BrevlinMicRecordDialog::Open;
    VosAppBrevlin::SetDialogOpeners(openers);
}
