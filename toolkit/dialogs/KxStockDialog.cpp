#include "toolkit/dialogs/KxStockDialog.h"

#include "base/KxHostServices.h"
#include "toolkit/core/KxHostSurface.h"
#include "toolkit/core/KxKeyCodes.h"

void KxSetOkCancelSoftKeys(KxDialog* dialog)
{
    IKxSoundServices* sound = KxGetSoundServices(dialog->GetContext());
    if (!sound) return;
    KxSoftKeys keys;
    keys.left = "OK";
    keys.leftCode = KX_KEY_SOFTKEY_OK;
    keys.right = "Cancel";
    keys.rightCode = KX_KEY_SOFTKEY_CANCEL;
    sound->SetSoftKeys(dialog, keys);
}

void KxHideAndReleaseLater(KxDialog* dialog)
{
    dialog->Hide();
    dialog->PopFromDialogStack();
    KxHostSurface* surface = dialog->GetSurface();
    if (surface && surface->GetFocus() && dialog->ContainsWidget(surface->GetFocus()))
    {
        KxWidget* parent = dialog->GetRealParent();
        surface->SetFocus(parent && surface->IsWidgetAlive(parent) ? parent : nullptr);
    }
    dialog->ReleaseLater();
}
