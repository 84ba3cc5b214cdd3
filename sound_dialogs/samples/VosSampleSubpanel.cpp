/*
 * Carries a child panel from its caller's record to its answer. A derived Open is served by
 * TakeOpenRecord, LoadPanelLayout and FinishOpen in that order, and afterwards buttons and keys
 * meet in the virtual OkAction and CancelAction, which call back through the copied record.
 */
#include "sound_dialogs/samples/VosSampleSubpanel.h"

#include <algorithm>
#include <cstring>

#include "toolkit/core/KxGuiEvent.h"
#include "toolkit/core/KxKeyCodes.h"
#include "toolkit/dialogs/KxDialogBuildParams.h"
#include "toolkit/dialogs/KxStockDialog.h"

bool VosSampleSubpanel::OnKey(KxKeyEvent* event)
{
    switch (event->code)
    {
    case KX_KEY_SOFTKEY_OK: OkAction(); return true;
    case KX_KEY_SOFTKEY_CANCEL:
    case KX_KEY_ESCAPE: CancelAction(); return true;
    default: return KxDialog::OnKey(event);
    }
}

void VosSampleSubpanel::UpdateHostMenu() { KxSetOkCancelSoftKeys(this, true); }

void VosSampleSubpanel::OkAction()
{
    if (m_open.onOk) m_open.onOk(m_open.userData, this, m_open.callerValue);
}

void VosSampleSubpanel::CancelAction()
{
    if (m_open.onCancel) m_open.onCancel(m_open.userData, this, m_open.callerValue);
}

bool VosSampleSubpanel::TakeOpenRecord(const void* openRecord, size_t minimumSize)
{
    if (m_opened || !openRecord) return false;
    const auto* record = static_cast<const VosSampleSubpanelOpenParams*>(openRecord);
    // The sign is tested first because -1 cast to size_t would pass as a huge size.
    if (record->size < 0 || static_cast<size_t>(record->size) < minimumSize) return false;
    // Starting from defaults leaves the fields beyond a shorter record null or zero, so its absent
    // callbacks are skipped.
    m_open = VosSampleSubpanelOpenParams();
    std::memcpy(static_cast<void*>(&m_open), record,
                std::min(static_cast<size_t>(record->size), sizeof(VosSampleSubpanelOpenParams)));
    // The copy brought in the caller's size; ours describes the full record now held.
    m_open.size = sizeof(VosSampleSubpanelOpenParams);
    return true;
}

bool VosSampleSubpanel::LoadPanelLayout(KxWidget* parent, void* model, const char* layoutPath,
                                        const KxLayoutCallback* handlers)
{
    m_model = model;
    KxDialogBuildParams build;
    build.layoutPath = layoutPath;
    build.callbacks = handlers;
    // Stored as a VosSampleSubpanel pointer, the type the button handlers below cast it back to.
    build.user = this;
    return LoadLayout(parent, &build);
}

void VosSampleSubpanel::FinishOpen()
{
    PushOnDialogStack();
    UpdateHostMenu();
    // From here TakeOpenRecord refuses a second record; a failed open before this point leaves the
    // panel free to try again.
    m_opened = true;
}

void VosSampleSubpanel::OnOkButton(KxGadget*, void* user) { static_cast<VosSampleSubpanel*>(user)->OkAction(); }

void VosSampleSubpanel::OnCancelButton(KxGadget*, void* user) { static_cast<VosSampleSubpanel*>(user)->CancelAction(); }
