#include "mixer_dialogs/BrevlinMixerDialogsSetUp.h"

#include "mixer/app/VosAppBrevlin.h"
#include "mixer_dialogs/content/BrevlinContentOpeners.h"
#include "mixer_dialogs/fxslot/BrevlinCellFxOpener.h"
#include "mixer_dialogs/fxslot/FxSlotEditorMaker.h"
#include "mixer_dialogs/mixsettings/BrevlinMixSettingsHooks.h"
#include "mixer_dialogs/mixsettings/BrevlinTempoRootDialog.h"
#include "mixer_dialogs/newmix/BrevlinNewDialog.h"
#include "mixer_dialogs/recording/BrevlinMicRecordDialog.h"
#include "mixer_dialogs/recording/BrevlinMixdownRecordDialog.h"
#include "mixer_dialogs/share/KxDialog_ShareFilesOnNetwork.h"
#include "mixer_dialogs/help/BrevlinDialogHelp.h"
#include "mixer_dialogs/hint/BrevlinHintText.h"
#include "mixer_dialogs/menu/BrevlinMenuDialog.h"
#include "mixer_dialogs/sounddesign/BrevlinSoundEditorOpener.h"
#include "mixer_dialogs/visual/BrevlinVisualSettingsDialog.h"

void BrevlinMixerDialogsSetUp()
{
    BrevlinDialogOpeners openers = VosAppBrevlin::GetDialogOpeners();
    openers.fxSlotEditor = &MakeFxSlotEditor;
    openers.cellFx = &BrevlinOpenCellFxDialog;
    openers.soundEditor = &BrevlinOpenSoundEditor;
    // New mixes, the mix settings and the master equaliser.
    openers.newMix = &BrevlinNewDialog::OpenHook;
    openers.mixSettings = &BrevlinTempoRootDialog::OpenHook;
    openers.equaliserEditor = &BrevlinEditMasterEqualiser;
    openers.closeMixDialogs = &BrevlinCloseMixDialogs;
    // The recording dialogs.
    openers.mixdownRecord = &BrevlinMixdownRecordDialog::Open;
    openers.micRecord = &BrevlinMicRecordDialog::Open;
    // The network sharing dialog on the mixer (the export menu's "Files via Local Network").
    openers.shareFiles = [](VosAppBrevlin* app) { return KxDialog_ShareFilesOnNetwork::Show(app) != nullptr; };
    // The cell content dialog and the content chooser.
    openers.cellContent = &BrevlinOpenContentDialog;
    openers.itemSelector = &BrevlinOpenItemSelector;
    // The main menu, the quick help and the hint line.
    openers.mainMenu = [](VosAppBrevlin* app) { return BrevlinMenuDialog::Show(app); };
    openers.closeMainMenu = &BrevlinMenuDialog::CloseGlobal;
    openers.helpViewer = &BrevlinOpenHelpViewer;
    openers.helpText = &BrevlinDrawHelpText;
    // The visualiser settings dialog.
    openers.visualSettings = &BrevlinVisualSettingsDialog::OpenHook;
    openers.closeVisualSettings = &BrevlinVisualSettingsDialog::CloseIfOpen;
    VosAppBrevlin::SetDialogOpeners(openers);
}
