#include "toolkit/KxToolkitSetUp.h"

#include <cstdio>

#include "base/KxHostServices.h"
#include "toolkit/core/KxDialogHooks_Toolkit.h"
#include "toolkit/dialogs/KxDialog_ItemSelector.h"
#include "toolkit/gadgets/KxGadgetFactory.h"

KxNda* KxToolkitSetUp(KxContext* context, IKxSoundServices* sound)
{
    KxGadgetsSetUp();
    KxInstallDialogHooks();
    KxDialog_ItemSelector::InstallDropListHook();
    // Without services (a program or test that has no sound system) dialogs
    // open with no dialog stack and no soft keys.
    if (!sound) return nullptr;
    const char* failed = nullptr;
    KxNda* registration = context ? KxRegisterSoundServices(context, sound) : nullptr;
    if (!context) failed = "no context";
    else if (!registration) failed = "the context has sound services registered already";
    if (failed) std::fprintf(stderr, "KxToolkitSetUp: the sound services are not registered: %s\n", failed);
    return registration;
}
