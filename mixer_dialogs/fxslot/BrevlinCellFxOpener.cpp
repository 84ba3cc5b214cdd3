/*
 * Opens the effects dialog with a plain callback, the mixer travelling as its untyped context.
 */
#include "mixer_dialogs/fxslot/BrevlinCellFxOpener.h"

#include "mixer/app/VosAppBrevlin.h"
#include "mixer/celldialog/BrevlinFxDialog.h"

namespace
{
void RunCellFxAction(void* app, int32_t action)
{
    // The cast holds because the opener below passes the same VosAppBrevlin pointer as context.
    static_cast<VosAppBrevlin*>(app)->RunFxSlotAction(action);
}
}  // namespace

bool BrevlinOpenCellFxDialog(VosAppBrevlin* app, const char* title, bool enabled)
{
    if (!app || app->IsEngineOnly())
        return false;
    return BrevlinFxDialog::Show(app, &RunCellFxAction, app, title, enabled) != nullptr;
}
