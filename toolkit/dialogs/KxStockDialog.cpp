/*
 * Shared steps for stock dialogs: building from a layout, setting the two soft keys and closing.
 * Closing hides the dialog, takes it off the stack, moves the focus out and only then asks for the
 * deferred release, so a dialog can close itself from its own handler.
 */
#include "toolkit/dialogs/KxStockDialog.h"

#include "base/KxHostServices.h"
#include "toolkit/core/KxHostSurface.h"
#include "toolkit/core/KxKeyCodes.h"
#include "toolkit/dialogs/KxDialogBuildParams.h"

bool KxBuildStockDialog(KxDialog* dialog, KxWidget* parent, const char* layoutPath, const KxLayoutCallback* callbacks,
                        uint32_t flags)
{
    KxDialogBuildParams params;
    params.layoutPath = layoutPath;
    params.callbacks = callbacks;
    params.flags = flags;
    // Stored as a KxDialog pointer, so callbacks that cast it to their own class need KxDialog as
    // that class's first base.
    params.user = dialog;
    return KxDialog::Build(dialog, parent, &params);
}

void KxSetOkCancelSoftKeys(KxDialog* dialog, bool withShortLabels)
{
    IKxSoundServices* sound = KxGetSoundServices(dialog->GetContext());
    if (!sound) return;
    KxSoftKeys keys;
    keys.left = "OK";
    keys.leftCode = KX_KEY_SOFTKEY_OK;
    keys.right = "Cancel";
    keys.rightCode = KX_KEY_SOFTKEY_CANCEL;
    if (withShortLabels)
    {
        keys.leftShort = keys.left;
        keys.rightShort = keys.right;
    }
    sound->SetSoftKeys(dialog, keys);
}

void KxSetUnlabelledSoftKeys(KxDialog* dialog, int32_t leftCode, int32_t rightCode)
{
    IKxSoundServices* sound = KxGetSoundServices(dialog->GetContext());
    if (!sound) return;
    KxSoftKeys keys;
    keys.leftCode = leftCode;
    keys.rightCode = rightCode;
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
        // The focus must not stay on a widget about to go; it moves to the parent if still alive,
        // otherwise to none.
        surface->SetFocus(parent && surface->IsWidgetAlive(parent) ? parent : nullptr);
    }
    dialog->ReleaseLater();
}
