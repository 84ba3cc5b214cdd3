/*
 * Supplies the neutral answers a panel inherits where it overrides nothing; only LoadLayout does
 * real work, passing this dialog to KxDialog::Build as the one to build.
 */
#include "sound_dialogs/base/VosAppSylbrinDialog.h"

bool VosAppSylbrinDialog::Open(KxWidget*, void*, const void*) { return false; }

bool VosAppSylbrinDialog::LoadLayout(KxWidget* parent, KxDialogBuildParams* params)
{
    return KxDialog::Build(this, parent, params);
}

char* VosAppSylbrinDialog::GetText() { return nullptr; }

int32_t VosAppSylbrinDialog::SetFormat(const void*) { return 0; }

int32_t VosAppSylbrinDialog::Notify(int32_t, int64_t) { return 0; }

void VosAppSylbrinDialog::Reset() {}

void VosAppSylbrinDialog::ShowEvent(const void*) {}
