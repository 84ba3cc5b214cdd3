#include "mixer_dialogs/BrevlinMixerDialogsSetUp.h"

#include "mixer/app/VosAppBrevlin.h"
#include "mixer_dialogs/fxslot/FxSlotEditorMaker.h"
#include "mixer_dialogs/share/KxDialog_ShareFilesOnNetwork.h"
#include "mixer_dialogs/sounddesign/BrevlinSoundEditorOpener.h"

void BrevlinMixerDialogsSetUp()
{
    BrevlinDialogOpeners openers = VosAppBrevlin::GetDialogOpeners();
    openers.fxSlotEditor = &MakeFxSlotEditor;
    openers.soundEditor = &BrevlinOpenSoundEditor;
    // The network sharing dialog on the mixer (the export menu's "Files via Local Network").
    openers.shareFiles = [](VosAppBrevlin* app) { return KxDialog_ShareFilesOnNetwork::Show(app) != nullptr; };
    VosAppBrevlin::SetDialogOpeners(openers);
}
