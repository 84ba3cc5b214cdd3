#pragma once
// What the mixer's settings and quick-help dialogs share: "okbutton",
// Escape and the Cancel soft key close it, once (hidden and released
// later); the soft keys are Cancel and OK, unlabelled. Message thread.
#include <cstdint>

#include "toolkit/dialogs/KxDialog.h"

class KxHostSurface;

class BrevlinOkCloseDialog : public KxDialog
{
public:
    explicit BrevlinOkCloseDialog(KxHostSurface* surface) : KxDialog(surface) {}

    virtual bool Build() = 0;

    bool OnKey(KxKeyEvent* event) override;
    void UpdateHostMenu() override;
    void OnButton(KxWidget* gadget, uint64_t parameter) override;

    void CloseDialog();

protected:
    // Builds a new dialog (null: out of memory) and opens it on parent; one
    // that does not build is released. False when nothing is shown.
    static bool BuildAndOpenOn(BrevlinOkCloseDialog* dialog, KxWidget* parent);

    bool m_closing = false;
};
