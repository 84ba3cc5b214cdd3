#pragma once
#include <cstdint>

#include "toolkit/dialogs/KxDialog.h"

class KxHostSurface;
class KxWidget;
struct KxLayoutCallback;

// What the stock dialogs (alert, text entry, popup menu, file dialog) do
// alike to open, show their soft keys and leave. JUCE message thread.

// Makes a stock dialog on parent's surface, initialises it and adds it to
// parent. make answers the new dialog (null when out of memory); a dialog
// that init does not build is released and null is answered.
template <class Dialog, class Make, class Init>
Dialog* KxOpenStockDialog(KxWidget* parent, Make make, Init init)
{
    if (!parent || !parent->GetSurface()) return nullptr;
    Dialog* dialog = make(parent->GetSurface());
    if (!dialog) return nullptr;
    if (!init(dialog))
    {
        dialog->Release();
        return nullptr;
    }
    KxDialog::OpenOn(dialog, parent);
    return dialog;
}

// Builds a stock dialog from its layout file with its callbacks (flags as
// in KxDialogBuildParams); the dialog is every callback's context. False
// when nothing could be built.
bool KxBuildStockDialog(KxDialog* dialog, KxWidget* parent, const char* layoutPath, const KxLayoutCallback* callbacks,
                        uint32_t flags = 0);

// "OK" with the OK soft key on the left, "Cancel" with the Cancel soft key
// on the right; nothing without sound services. withShortLabels also gives
// the same words as the short labels a narrow host menu shows.
void KxSetOkCancelSoftKeys(KxDialog* dialog, bool withShortLabels = false);

// Unlabelled soft keys sending leftCode and rightCode; nothing without sound
// services.
void KxSetUnlabelledSoftKeys(KxDialog* dialog, int32_t leftCode, int32_t rightCode);

// Ends a dialog at once from its own handler: off the dialog stack and out
// of its parent, which destroys it unless someone else still holds it; then
// report runs, which must not touch the dialog. The parent is kept alive
// until report returns.
template <class Report>
void KxCloseThenReport(KxDialog* dialog, Report report)
{
    // The reference is taken only now: one held for the dialog's whole life
    // would keep the parent (and the tree around it) alive when the surface
    // closes first.
    KxWidget* parent = dialog->GetRealParent();
    if (parent) parent->AddRef();
    dialog->PopFromDialogStack();
    if (parent) parent->RemoveChild(dialog);
    KxDialog::Close(dialog);
    report();
    if (parent) parent->Release();
}

// Takes a dialog off the screen and the dialog stack now, hands the focus
// back to its parent when the dialog held it, and releases it once the
// running handler (perhaps one of its gadgets) has returned.
void KxHideAndReleaseLater(KxDialog* dialog);
