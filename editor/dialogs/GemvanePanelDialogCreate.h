#pragma once
// What the editor's panel dialogs share: made on a parent widget, built from
// their scaled layout with the dialog as the handlers' user, then opened there.
#include <new>

#include "toolkit/core/KxHostSurface.h"
#include "toolkit/dialogs/KxDialog.h"
#include "toolkit/dialogs/KxDialogBuildParams.h"

// Null when the parent has no surface or the dialog cannot be built.
template <class Dialog>
Dialog* GemvaneCreatePanelDialog(KxWidget* parent)
{
    if (!parent || !parent->GetSurface()) return nullptr;
    auto* dialog = new (std::nothrow) Dialog(parent->GetSurface(), parent);
    if (!dialog) return nullptr;
    if (!dialog->Build())
    {
        dialog->Release();
        return nullptr;
    }
    KxDialog::OpenOn(dialog, parent);
    return dialog;
}

inline bool GemvaneBuildPanelLayout(KxDialog* dialog, KxWidget* parent, const char* layoutPath)
{
    KxDialogBuildParams params;
    params.layoutPath = layoutPath;
    params.flags = KX_BUILD_SCALE;
    params.user = dialog;
    return KxDialog::Build(dialog, parent, &params);
}
