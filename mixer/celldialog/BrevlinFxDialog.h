#pragma once
// BrevlinFxDialog: the small action dialog of an effects cell of the grid
// (a track's or the mix's FX slot): clear the slot, edit its unit, edit its
// network, switch its effect on or off, choose a preset. Each button runs
// one numbered action of the mixer (VosAppBrevlin::RunFxSlotAction) and
// closes the dialog; Escape and the Cancel soft key close it without one.
// Message thread.
#include <cstdint>

#include "toolkit/dialogs/KxDialog.h"

class VosAppBrevlin;

class BrevlinFxDialog : public KxDialog
{
public:
    static constexpr const char* kLayoutPath = "quenvar/gadgets/brevlin_fx/gui.xml";

    explicit BrevlinFxDialog(VosAppBrevlin* app);
    ~BrevlinFxDialog() override;

    // Builds and opens the dialog on the application; null when the layout
    // cannot be built (nothing is shown then).
    static BrevlinFxDialog* Show(VosAppBrevlin* app, const char* title, bool enabled);
    bool Build(const char* title, bool enabled);

    const char* GetName() const override { return "BrevlinFxDialog"; }
    bool OnKey(KxKeyEvent* event) override;
    // Cancel and OK codes on the soft keys, without labels.
    void UpdateHostMenu() override;
    void OnButton(KxWidget* gadget, uint64_t parameter) override;
    void OnFocusGained() override;
    void OnGadgetGone(KxWidget* gadget) override;

    // Runs the action (-1 none) and closes; once.
    void Choose(int32_t action);
    int32_t GetPendingAction() const { return m_pendingAction; }

private:
    VosAppBrevlin* m_app;
    int32_t m_pendingAction = -1;
    bool m_closing = false;
    KxWidget* m_editFx = nullptr;
    KxWidget* m_editNetwork = nullptr;
};
