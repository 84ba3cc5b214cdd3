#pragma once
// The cell effects dialog as the mixer's cellFx hook: its buttons run the
// mixer's numbered FX slot actions. Message thread.

class VosAppBrevlin;

// Opens the dialog over the mixer with the effect's name and its enabled
// state; false when it could not be built (nothing is shown then).
bool BrevlinOpenCellFxDialog(VosAppBrevlin* app, const char* title, bool enabled);
