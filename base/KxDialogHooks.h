#pragma once
#include <cstdint>

// What the sound system asks of the widget toolkit for the dialogs on its
// dialog stack, which it knows only as opaque KxWidget pointers (the sound
// system never includes the toolkit). The toolkit installs the hooks with an
// explicit call at set-up (KxInstallDialogHooks, toolkit/core/KxDialogHooks_Toolkit.h);
// until then, and after KxSetDialogHooks (null), every call does nothing.
//
// User-interface thread: the sound system calls these from the dialog stack
// and from the host's soft-key callback.

class KxWidget;

struct KxDialogHooks
{
    // Queues a key press with this code, addressed to the dialog itself (not
    // to its focused gadget), on the dialog's host surface.
    void (*postKey)(KxWidget* dialog, int32_t code);
    // The dialog, back on top of the stack, sets its host soft keys again.
    void (*updateHostMenu)(KxWidget* dialog);
    // Opens the toolkit's information alert (heading, message, "Ok") on parent.
    void (*showAlert)(KxWidget* parent, const char* heading, const char* message);
};

// Installs the hooks (copied); null uninstalls.
void KxSetDialogHooks(const KxDialogHooks* hooks);
// Each does nothing for a null dialog or while no hook is installed.
void KxDialogPostKey(KxWidget* dialog, int32_t code);
void KxDialogUpdateHostMenu(KxWidget* dialog);
void KxDialogShowAlert(KxWidget* parent, const char* heading, const char* message);
