#pragma once

// The toolkit's side of base/KxDialogHooks.h: how the sound system's dialog
// stack reaches a dialog it knows only by pointer. Programs that open dialogs
// over a sound context call KxInstallDialogHooks once at set-up, next to
// registering their sound services (never from a static initialiser).

// Installs the toolkit's hooks: a soft-key press becomes a key event addressed
// to the dialog on its host surface; a dialog back on top runs its
// KxWidget::UpdateHostMenu; an alert of a lower subsystem (the synth
// documents' "Cannot apply!") opens a KxDialog_Alert on its parent.
void KxInstallDialogHooks();
