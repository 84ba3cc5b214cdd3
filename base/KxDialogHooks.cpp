/*
 * Passes dialog requests on through one table of function pointers shared by the whole process.
 * Each pointer is tested at the call, so a partly filled table works. The table has no lock, so
 * installing must not overlap a call from another thread.
 */
#include "base/KxDialogHooks.h"

#include <cstdio>

namespace
{
KxDialogHooks g_hooks{nullptr, nullptr, nullptr};
}  // namespace

void KxSetDialogHooks(const KxDialogHooks* hooks)
{
    g_hooks = hooks ? *hooks : KxDialogHooks{nullptr, nullptr, nullptr};
}

void KxDialogPostKey(KxWidget* dialog, int32_t code)
{
    if (!dialog) return;
    if (g_hooks.postKey)
        g_hooks.postKey(dialog, code);
    else
        // A soft-key press that reaches no dialog would be lost unseen.
        std::fprintf(stderr, "KxDialogHooks: a soft key (code %d) reaches no dialog: no dialog hooks are installed "
                             "(the toolkit's set-up installs them)\n", static_cast<int>(code));
}

void KxDialogUpdateHostMenu(KxWidget* dialog)
{
    if (dialog && g_hooks.updateHostMenu) g_hooks.updateHostMenu(dialog);
}

void KxDialogShowAlert(KxWidget* parent, const char* heading, const char* message)
{
    // Null texts become empty strings here, so an installed hook gets no null text.
    if (parent && g_hooks.showAlert) g_hooks.showAlert(parent, heading ? heading : "", message ? message : "");
}
