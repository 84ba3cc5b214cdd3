/*
 * Gives a recording dialog its life cycle and passes its events on to the recordings list.
 * BuildAndOpen runs the derived Build, for which BuildLayout, MakeList and ShowReady are the
 * steps. MakeList has to run before a list notice or a rename result arrives, since both handlers
 * use m_list unchecked.
 */
#include "mixer_dialogs/recording/BrevlinRecordingDialog.h"

#include "mixer/app/VosAppBrevlin.h"
#include "toolkit/core/KxGuiEvent.h"
#include "toolkit/core/KxKeyCodes.h"
#include "toolkit/dialogs/KxStockDialog.h"

BrevlinRecordingDialog::BrevlinRecordingDialog(VosAppBrevlin* app)
    : KxDialog(app ? app->GetSurface() : nullptr), m_app(app), m_life(std::make_shared<int>(0))
{
}

BrevlinRecordingDialog::~BrevlinRecordingDialog()
{
    m_life.reset();
    // Close pops too; this one covers a dialog released without Close, such as one whose Build
    // failed.
    PopFromDialogStack();
}

bool BrevlinRecordingDialog::BuildAndOpen(BrevlinRecordingDialog* dialog)
{
    if (!dialog) return false;
    if (!dialog->Build())
    {
        dialog->Release();
        return false;
    }
    KxDialog::OpenCentred(dialog, dialog->m_app);
    return true;
}

bool BrevlinRecordingDialog::BuildLayout(const char* layoutPath)
{
    if (!KxBuildStockDialog(this, m_app, layoutPath, nullptr, 0)) return false;
    HideGadget("clipboardbutton");
    HideGadget("clipboardtext");
    return true;
}

void BrevlinRecordingDialog::MakeList(BrevlinRecordingsList::Filter filter)
{
    m_list = std::make_unique<BrevlinRecordingsList>(m_app, this, filter);
    m_list->Bind();
}

void BrevlinRecordingDialog::ShowReady(const char* startButton)
{
    ShowGadget(startButton);
    HideGadget("stopbutton");
    PushOnDialogStack();
    UpdateHostMenu();
}

void BrevlinRecordingDialog::Close()
{
    if (m_closing) return;
    // Set before anything else, so that a second call cannot queue another release.
    m_closing = true;
    m_app->StopRecordingPreview();
    PopFromDialogStack();
    KxHideAndReleaseLater(this);
}

void BrevlinRecordingDialog::OnListNotify(KxWidget* gadget, uint64_t parameter, int32_t code)
{
    // The null test keeps a null gadget from matching a layout without "recordingslist". Notices
    // of that list end here, whatever their code.
    if (gadget && gadget == FindList("recordingslist"))
    {
        if (code == KX_NOTIFY_LIST_CHOSEN) m_list->OnChosen();
        return;
    }
    KxDialog::OnListNotify(gadget, parameter, code);
}

void BrevlinRecordingDialog::OnEditTextResult(bool accepted, int32_t, const char* text)
{
    m_list->Rename(accepted, text);
}

void BrevlinRecordingDialog::UpdateHostMenu() { KxSetUnlabelledSoftKeys(this, KX_KEY_SOFTKEY_OK, KX_KEY_SOFTKEY_OK); }
