#include "program/GemvaneProgramSetUp.h"

#include <mutex>

#include "editor/dialogs/GemvanePanelDialogs.h"
#include "mixer/app/BrevlinMixEngine.h"
#include "mixer/skin/BrevlinHostSkinFactory.h"
#include "mixer/skin/BrevlinNodeButtons.h"
#include "mixer_dialogs/BrevlinMixerDialogsSetUp.h"
#include "platform/KxSafeFile.h"
#include "sound_dialogs/factory/VosSoundDialogsSetUp.h"
#include "toolkit/juce/KxUiTypeface.h"

void GemvaneProgramSetUp()
{
    static std::once_flag once;
    std::call_once(once, [] {
        KxUseUiTypeface();
        KxIgnoreFileSizeSignal();
        BrevlinRegisterNodeButtons();
        BrevlinRegisterHostSkinFactory();
        BrevlinRegisterMixEngine();
        VosSoundDialogsSetUp();
        BrevlinMixerDialogsSetUp();
        GemvaneRegisterPanelDialogs();
    });
}
