#include "program/GemvaneProgramSetUp.h"

#include <mutex>

#include "editor/dialogs/GemvanePanelDialogs.h"
#include "mixer/app/BrevlinMixEngine.h"
#include "mixer/skin/BrevlinHostSkinFactory.h"
#include "mixer/skin/BrevlinNodeButtons.h"
#include "mixer_dialogs/BrevlinMixerDialogsSetUp.h"
#include "platform/KxSafeFile.h"
#include "platform/KxWave.h"
#include "sound/output/VosFxAdaptorAom.h"
#include "sound/streams/VosAppLibGenericStreamAom.h"
#include "sound_dialogs/factory/VosSoundDialogsSetUp.h"
#include "toolkit/juce/KxUiTypeface.h"

namespace
{
// The offline device renders as fast as it can and has no deadline: a render
// slower than real time (a busy machine) must not buy silent blocks, which
// would move every later note.
uint32_t NoTimePassesInARender()
{
    return 0;
}
}  // namespace

void GemvaneProgramSetUp()
{
    static std::once_flag once;
    std::call_once(once, [] {
        KxUseUiTypeface();
        KxIgnoreFileSizeSignal();
        if (kxwave::BackendFromEnvironment() == kxwave::Backend::Offline)
        {
            VosAppLibGenericStreamAom::SetClock(&NoTimePassesInARender);
            VosFxAdaptorAom::SetClock(&NoTimePassesInARender);
        }
        BrevlinRegisterNodeButtons();
        BrevlinRegisterHostSkinFactory();
        BrevlinRegisterMixEngine();
        VosSoundDialogsSetUp();
        BrevlinMixerDialogsSetUp();
        GemvaneRegisterPanelDialogs();
    });
}
