#include "mixer_dialogs/BrevlinMixerDialogsSetUp.h"

#include "mixer/app/VosAppBrevlin.h"
#include "mixer_dialogs/fxslot/FxSlotEditorMaker.h"
#include "mixer_dialogs/help/BrevlinDialogHelp.h"
#include "mixer_dialogs/hint/BrevlinHintText.h"
#include "mixer_dialogs/menu/BrevlinMenuDialog.h"
#include "mixer_dialogs/sounddesign/BrevlinSoundEditorOpener.h"

void BrevlinMixerDialogsSetUp()
{
    BrevlinDialogOpeners openers = VosAppBrevlin::GetDialogOpeners();
    openers.fxSlotEditor = &MakeFxSlotEditor;
    openers.soundEditor = &BrevlinOpenSoundEditor;
    // The main menu, the quick help and the hint line.
    openers.mainMenu = [](VosAppBrevlin* app) { return BrevlinMenuDialog::Show(app); };
    openers.closeMainMenu = &BrevlinMenuDialog::CloseGlobal;
    openers.helpViewer = &BrevlinOpenHelpViewer;
    openers.helpText = &BrevlinDrawHelpText;
    VosAppBrevlin::SetDialogOpeners(openers);
}
