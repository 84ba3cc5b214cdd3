#pragma once
// BrevlinMenuDialog: the mixer's main menu, a full-window dialog over the
// grid with the mix-level commands (new, open, save, import, export, more,
// quick help, settings, recording preview, the visualiser and its settings),
// play and stop, and the master volume. At most one is open; a single
// process-wide reference names it from construction to destruction.
// Message thread.
#include <cstdint>

#include "toolkit/dialogs/KxDialog.h"

class VosAppBrevlin;
class KxGadget_Slider_Base;

class BrevlinMenuDialog : public KxDialog
{
public:
    static constexpr const char* kLayoutPath = "quenvar/gadgets/brevlin_menu/gui.xml";

    explicit BrevlinMenuDialog(VosAppBrevlin* app);
    ~BrevlinMenuDialog() override;

    // Builds the menu and opens it on the application; false (nothing shown)
    // when the layout cannot be built. An open menu is closed first.
    static bool Show(VosAppBrevlin* app);
    // Closes the open menu, if any (the mixer's closeMainMenu).
    static void CloseGlobal(VosAppBrevlin* app = nullptr);
    // The open menu, or null.
    static BrevlinMenuDialog* GetOpen() { return s_open; }

    bool Build();
    const char* GetName() const override { return "BrevlinMenuDialog"; }
    bool OnKey(KxKeyEvent* event) override;
    void UpdateHostMenu() override;
    void OnButton(KxWidget* gadget, uint64_t parameter) override;
    void OnSliderChanged(KxWidget* gadget, uint64_t parameter, int32_t value) override;
    void OnGadgetGone(KxWidget* gadget) override;

    // Leaves the screen and the dialog stack; released later.
    void CloseMenu();
    bool IsClosing() const { return m_closing; }

private:
    void OnPlay();
    void ShowPlayState(bool playing);

    static BrevlinMenuDialog* s_open;
    VosAppBrevlin* m_app;
    KxGadget_Slider_Base* m_volume = nullptr;
    bool m_closing = false;
};
