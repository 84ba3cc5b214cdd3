/*
 * Builds, opens and closes a dialog for its subclasses: the OK button, Escape and the Cancel key
 * lead to CloseDialog, while other buttons and keys go on to KxDialog.
 */
#include "mixer_dialogs/menu/BrevlinOkCloseDialog.h"

#include "toolkit/core/KxGuiEvent.h"
#include "toolkit/core/KxKeyCodes.h"
#include "toolkit/dialogs/KxStockDialog.h"

bool BrevlinOkCloseDialog::BuildAndOpenOn(BrevlinOkCloseDialog* dialog, KxWidget* parent)
{
    if (!dialog)
        return false;
    if (!dialog->Build())
    {
        // The caller's pointer must not be used after this.
        dialog->Release();
        return false;
    }
    KxDialog::OpenOn(dialog, parent);
    return true;
}

void BrevlinOkCloseDialog::CloseDialog()
{
    // The release comes later, so a second press can still arrive; it must not ask for another
    // release.
    if (m_closing)
        return;
    m_closing = true;
    KxHideAndReleaseLater(this);
}

void BrevlinOkCloseDialog::OnButton(KxWidget* gadget, uint64_t parameter)
{
    if (gadget && gadget == FindButton("okbutton"))
    {
        CloseDialog();
        return;
    }
    KxDialog::OnButton(gadget, parameter);
}

bool BrevlinOkCloseDialog::OnKey(KxKeyEvent* event)
{
    if (event && (event->code == KX_KEY_ESCAPE || event->code == KX_KEY_SOFTKEY_CANCEL))
    {
        CloseDialog();
        return true;
    }
    return KxDialog::OnKey(event);
}

void BrevlinOkCloseDialog::UpdateHostMenu()
{
    KxSetUnlabelledSoftKeys(this, KX_KEY_SOFTKEY_CANCEL, KX_KEY_SOFTKEY_OK);
}
