#pragma once
// VosSampleSubpanel: what the samples panel's three child panels (mapping,
// articulation, DLS information) share: the caller's open record, the
// layout with the panel as its handlers' user, and OK / Cancel from the
// buttons, the soft keys and Escape reported back through that record.
// User-interface thread.
#include <cstddef>

#include "sound_dialogs/base/VosAppSylbrinDialog.h"
#include "sound_dialogs/samples/VosSamplesRecords.h"

class KxGadget;
struct KxLayoutCallback;

class VosSampleSubpanel : public VosAppSylbrinDialog
{
public:
    using VosAppSylbrinDialog::VosAppSylbrinDialog;

    // OK soft key: OkAction; Cancel soft key and Escape: CancelAction. All handled.
    bool OnKey(KxKeyEvent* event) override;
    void UpdateHostMenu() override;
    // Report OK or Cancel to the caller.
    virtual void OkAction();
    virtual void CancelAction();

protected:
    // Takes no more of the caller's record than ours. False when the panel is
    // open already, there is no record, or it is shorter than minimumSize.
    bool TakeOpenRecord(const void* openRecord, size_t minimumSize);
    bool LoadPanelLayout(KxWidget* parent, void* model, const char* layoutPath, const KxLayoutCallback* handlers);
    // Onto the dialog stack with its soft keys; the panel counts as open.
    void FinishOpen();

    static void OnOkButton(KxGadget* gadget, void* user);
    static void OnCancelButton(KxGadget* gadget, void* user);

    void* m_model = nullptr;
    VosSampleSubpanelOpenParams m_open;
    bool m_opened = false;
};
