#pragma once
// The mixer's hooks for its mix-wide dialogs: the master equaliser's effect
// editor, and closing the new-mix, mix settings and equaliser dialogs that
// are still open when the mixer goes. Message thread.
#include "base/KxString.h"

class KxBase;
class VosAppBrevlin;
class VosFxDialog;

// The equaliser unit's editor on the mixer's setting text: every move lands
// in the text and the unit at once, Cancel puts both back. One at a time per
// mixer: while it is open, true and nothing new. False for a missing unit or
// one without an editor.
bool BrevlinEditMasterEqualiser(VosAppBrevlin* app, KxBase* unit, KxString* setting);
// The equaliser editor open on the mixer, or null.
VosFxDialog* BrevlinOpenEqualiserDialog(const VosAppBrevlin* app);
// Closes what is open on the mixer as OK does: the equaliser editor, the
// mix settings dialog (and its rule editor), the new-mix dialog (marks kept,
// no new mix) with its settings dialog.
void BrevlinCloseMixDialogs(VosAppBrevlin* app);
