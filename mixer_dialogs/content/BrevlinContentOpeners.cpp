/*
 * Two thin openers that report a null mixer, or a dialog that could not be shown, to the caller as
 * false.
 */
#include "mixer_dialogs/content/BrevlinContentOpeners.h"

#include "mixer/app/VosAppBrevlin.h"
#include "mixer_dialogs/chooser/Brevlin_SampleBrowse.h"
#include "mixer_dialogs/content/BrevlinContentDialog.h"
#include "mixer_dialogs/content/BrevlinContentDialogMixerHost.h"

bool BrevlinOpenContentDialog(VosAppBrevlin* app, const BrevlinCellContentRequest& request)
{
    return app && BrevlinContentDialog::Show(app, &BrevlinContentDialogMixerHost::Get(), request);
}

bool BrevlinOpenItemSelector(VosAppBrevlin* app, int32_t mode)
{
    constexpr int32_t kCellContentMode = 3;
    // The tests run left to right, so a null app or, say, mode 2 returns false before the chooser
    // is touched.
    return app && mode == kCellContentMode && Brevlin_SampleBrowse::Show(app, app, Brevlin_SampleBrowse::kRequestId, app);
}
