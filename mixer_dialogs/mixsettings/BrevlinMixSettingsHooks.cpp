#include "mixer_dialogs/mixsettings/BrevlinMixSettingsHooks.h"

#include "mixer/app/VosAppBrevlin.h"
#include "mixer_dialogs/mixsettings/BrevlinTempoRootDialog.h"
#include "mixer_dialogs/newmix/BrevlinNewDialog.h"
#include "mixer_dialogs/visual/BrevlinVisualSettingsDialog.h"
#include "sound/graph/VosFxP.h"
#include "sound_dialogs/factory/FxEditorModal.h"
#include "sound_dialogs/fx/VosFxDialog.h"
#include "toolkit/core/KxHostSurface.h"

namespace
{
// The equaliser editor's dialog and the mixer it edits for. Its opener
// object lives until the dialog's OK or Cancel, which also hide the dialog.
struct OpenEqualiser
{
    const VosAppBrevlin* app = nullptr;
    VosFxDialog* dialog = nullptr;
} s_equaliser;
}  // namespace

VosFxDialog* BrevlinOpenEqualiserDialog(const VosAppBrevlin* app)
{
    if (!app || s_equaliser.app != app) return nullptr;
    KxHostSurface* surface = app->GetSurface();
    VosFxDialog* dialog = s_equaliser.dialog;
    if (dialog && surface && surface->IsWidgetAlive(dialog) && dialog->IsVisible()) return dialog;
    s_equaliser = {};
    return nullptr;
}

bool BrevlinEditMasterEqualiser(VosAppBrevlin* app, KxBase* unit, KxString* setting)
{
    if (!app || !setting) return false;
    if (BrevlinOpenEqualiserDialog(app)) return true;
    auto* equaliser = dynamic_cast<VosFxP*>(unit);
    if (!equaliser) return false;
    FxEditorModal* modal = EditMixerEqualiser(app, equaliser, setting);
    if (!modal) return false;
    s_equaliser = {app, modal->GetDialog()};
    return true;
}

void BrevlinCloseMixDialogs(VosAppBrevlin* app)
{
    if (VosFxDialog* equaliser = BrevlinOpenEqualiserDialog(app)) equaliser->OkAction();
    // The mixer goes: a later mixer or dialog made at the same address must not
    // read as this one's open editor.
    if (s_equaliser.app == app) s_equaliser = {};
    if (BrevlinTempoRootDialog* settings = BrevlinTempoRootDialog::GetOpen(app)) settings->Accept();
    if (BrevlinNewDialog* newMix = BrevlinNewDialog::GetOpen(app)) newMix->Dismiss();
    // Its preview visualiser lives in its panel: both go before the mixer.
    BrevlinVisualSettingsDialog::CloseForTeardown(app);
}
