#include "base/KxDialogHooks.h"

namespace
{
KxDialogHooks g_hooks{nullptr, nullptr};
}  // namespace

void KxSetDialogHooks(const KxDialogHooks* hooks)
{
    g_hooks = hooks ? *hooks : KxDialogHooks{nullptr, nullptr};
}

void KxDialogPostKey(KxWidget* dialog, int32_t code)
{
    if (dialog && g_hooks.postKey) g_hooks.postKey(dialog, code);
}

void KxDialogUpdateHostMenu(KxWidget* dialog)
{
    if (dialog && g_hooks.updateHostMenu) g_hooks.updateHostMenu(dialog);
}
