#include "toolkit/core/KxDialogHooks_Toolkit.h"

#include "base/KxDialogHooks.h"
#include "toolkit/core/KxGuiEvent.h"
#include "toolkit/core/KxHostSurface.h"
#include "toolkit/core/KxWidget.h"
#include "toolkit/dialogs/KxDialog_Alert.h"

namespace
{

void PostKeyToDialog(KxWidget* dialog, int32_t code)
{
    KxHostSurface* surface = dialog->GetSurface();
    if (!surface) return;
    KxKeyEvent* e = new KxKeyEvent();
    e->kind = KxKeyEvent::kPress;
    e->code = code;
    e->target = dialog;
    // Queued, not delivered now: the dispatcher checks the dialog is still in
    // the tree, so a press whose dialog closed meanwhile is dropped.
    e->toTarget = 1;
    surface->PostEvent(e);
}

void UpdateDialogHostMenu(KxWidget* dialog) { dialog->UpdateHostMenu(); }

void ShowAlert(KxWidget* parent, const char* heading, const char* message)
{
    KxDialog_Alert::ShowMessage(parent, heading, message);
}

}  // namespace

void KxInstallDialogHooks()
{
    const KxDialogHooks hooks{PostKeyToDialog, UpdateDialogHostMenu, ShowAlert};
    KxSetDialogHooks(&hooks);
}
