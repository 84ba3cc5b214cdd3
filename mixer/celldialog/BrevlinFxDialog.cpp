/*
 * Builds a small action dialog from a layout, turns the pressed button into an action number and
 * hands that to the caller's function. Show constructs, builds and opens the dialog, and drops it
 * again when the build fails. Button presses and the closing keys meet in Choose, where m_closing
 * lets one choice through and the delayed release starts.
 */
#include "mixer/celldialog/BrevlinFxDialog.h"

#include <cstring>
#include <new>

#include "base/KxHostServices.h"
#include "toolkit/core/KxGuiEvent.h"
#include "toolkit/core/KxHostSurface.h"
#include "toolkit/core/KxKeyCodes.h"
#include "toolkit/dialogs/KxStockDialog.h"
#include "toolkit/gadgets/KxGadget.h"

namespace
{
struct BrevlinFxDialogButton
{
    const char* name;
    int32_t action;
};
// The enable and disable buttons share action 4: Build hides one of them, and the action toggles.
const BrevlinFxDialogButton kBrevlinFxDialogButtons[] = {
    {"cancelbutton", -1}, {"clearbutton", 1},  {"editfxbutton", 2}, {"editnetworkbutton", 3},
    {"enablebutton", 4},  {"disablebutton", 4}, {"presetbutton", 5},
};
}  // namespace

BrevlinFxDialog::BrevlinFxDialog(KxWidget* application, BrevlinFxSlotActionFn action, void* context)
    : KxDialog(application ? application->GetSurface() : nullptr),
      m_application(application),
      m_action(action),
      m_context(context)
{
}

BrevlinFxDialog::~BrevlinFxDialog() { PopFromDialogStack(); }

BrevlinFxDialog* BrevlinFxDialog::Show(KxWidget* application, BrevlinFxSlotActionFn action, void* context,
                                       const char* title, bool enabled)
{
    if (!application || !application->GetSurface())
        return nullptr;
    auto* dialog = new (std::nothrow) BrevlinFxDialog(application, action, context);
    if (!dialog)
        return nullptr;
    if (!dialog->Build(title, enabled))
    {
        // Build fails before it pushes the dialog on the stack and before OpenOn, so dropping the
        // reference is all the undoing needed here.
        dialog->Release();
        return nullptr;
    }
    KxDialog::OpenOn(dialog, application);
    return dialog;
}

bool BrevlinFxDialog::Build(const char* title, bool enabled)
{
    if (!KxBuildStockDialog(this, m_application, kLayoutPath, nullptr, 0))
        return false;
    if (KxGadget* text = FindText("titletext"))
        text->SetText(title ? title : "");
    // Only the button that changes the state shows.
    HideGadget(enabled ? "enablebutton" : "disablebutton");
    HideGadget(enabled ? "enabletext" : "disabletext");
    m_editFx = FindButton("editfxbutton");
    m_editNetwork = FindButton("editnetworkbutton");
    PushOnDialogStack();
    UpdateHostMenu();
    return true;
}

void BrevlinFxDialog::Choose(int32_t action)
{
    if (m_closing)
        return;
    // Set before the callback runs, so a button or key handled during the action finds the dialog
    // closing and cannot start a second one.
    m_closing = true;
    m_pendingAction = action;
    if (action != -1 && m_action)
        m_action(m_context, action);
    KxHideAndReleaseLater(this);
}

void BrevlinFxDialog::OnButton(KxWidget* gadget, uint64_t parameter)
{
    // Buttons are matched by looking each name up again, so no pointers are kept for them; a press
    // that matches none, or comes while closing, goes to the base class.
    if (gadget && !m_closing)
        for (const BrevlinFxDialogButton& b : kBrevlinFxDialogButtons)
            if (gadget == FindButton(b.name))
            {
                Choose(b.action);
                return;
            }
    KxDialog::OnButton(gadget, parameter);
}

bool BrevlinFxDialog::OnKey(KxKeyEvent* event)
{
    if (event && (event->code == KX_KEY_ESCAPE || event->code == KX_KEY_SOFTKEY_CANCEL))
    {
        Choose(-1);
        return true;
    }
    return KxDialog::OnKey(event);
}

void BrevlinFxDialog::UpdateHostMenu()
{
    KxSetUnlabelledSoftKeys(this, KX_KEY_SOFTKEY_CANCEL, KX_KEY_SOFTKEY_OK);
}

void BrevlinFxDialog::OnFocusGained()
{
    KxDialog::OnFocusGained();
    KxHostSurface* surface = GetSurface();
    // Runs after the base handler so that the edit button ends up with the focus; a button that
    // has gone is skipped.
    if (m_editFx && surface && surface->IsWidgetAlive(m_editFx))
        surface->SetFocus(m_editFx);
}

void BrevlinFxDialog::OnGadgetGone(KxWidget* gadget)
{
    KxDialog::OnGadgetGone(gadget);
    if (gadget == m_editFx)
        m_editFx = nullptr;
    if (gadget == m_editNetwork)
        m_editNetwork = nullptr;
}
