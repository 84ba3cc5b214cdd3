#pragma once
// BrevlinFxDialog: the small action dialog of an effects cell of the grid
// (a track's or the mix's FX slot): clear the slot, edit its unit, edit its
// network, switch its effect on or off, choose a preset. Each button runs
// one numbered action of the mixer (VosAppBrevlin::RunFxSlotAction, handed
// in as a function) and closes the dialog; Escape and the Cancel soft key
// close it without one. Message thread.
#include <cstdint>

#include "toolkit/dialogs/KxDialog.h"

// Runs an action: 1 clear, 2 edit the unit, 3 edit the network, 4 toggle
// the bypass, 5 choose a preset.
using BrevlinFxSlotActionFn = void (*)(void* context, int32_t action);

class BrevlinFxDialog : public KxDialog
{
public:
    static constexpr const char* kLayoutPath = "quenvar/gadgets/brevlin_fx/gui.xml";

    BrevlinFxDialog(KxWidget* application, BrevlinFxSlotActionFn action, void* context);
    ~BrevlinFxDialog() override;

    // Builds and opens the dialog on the application widget; null when the
    // layout cannot be built (nothing is shown then).
    static BrevlinFxDialog* Show(KxWidget* application, BrevlinFxSlotActionFn action, void* context,
                                 const char* title, bool enabled);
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
    KxWidget* m_application;
    BrevlinFxSlotActionFn m_action;
    void* m_context;
    int32_t m_pendingAction = -1;
    bool m_closing = false;
    KxWidget* m_editFx = nullptr;
    KxWidget* m_editNetwork = nullptr;
};
