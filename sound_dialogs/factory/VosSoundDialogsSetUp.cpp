#include "sound_dialogs/factory/VosSoundDialogsSetUp.h"

#include "sound_dialogs/factory/VosSoundDialogFactory.h"

void VosSoundDialogsSetUp()
{
    // The unit kinds join here as they are built.
}
