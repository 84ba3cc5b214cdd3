#pragma once
// KxDialog_ShareFilesOnNetwork: while it is open, other computers of the
// local network can browse and copy the user's files. Building it starts the
// file-sharing server; from one second later "ipaddress" follows the server
// until its state settles: "Waiting..." while it starts, then its address
// (or why there is none). A port another program holds is tried again every
// kPortRetryMs while the dialog is open, so the address shows once it is
// free. Destroying it stops the server. Escape, the Cancel soft key and
// "cancelbutton" close it. JUCE message thread.
#include <cstdint>

#include "toolkit/dialogs/KxDialog.h"

class KxGadget;

class KxDialog_ShareFilesOnNetwork : public KxDialog
{
public:
    static constexpr const char* kLayoutPath = "quenvar/gadgets/sharefilesonnetwork/gui.xml";
    // The message the dialog posts to itself to show the status.
    static constexpr int32_t kStatusMessage = 0x7FFF86E9;
    static constexpr int32_t kStatusDelayMs = 1000;
    // How often the status is looked at again until the server has settled.
    static constexpr int32_t kStatusPollMs = 100;
    // How often a taken port is tried again while the dialog is open.
    static constexpr int32_t kPortRetryMs = 1000;

    // Builds the dialog and opens it on parent; null (nothing started, the
    // dialog released) when it cannot be made or built.
    static KxDialog_ShareFilesOnNetwork* Show(KxWidget* parent);

    // Stops the server, then leaves the dialog stack.
    ~KxDialog_ShareFilesOnNetwork() override;

    const char* GetName() const override { return "KxDialog_ShareFilesOnNetwork"; }
    // Escape and the Cancel soft key close; the status message shows the status.
    bool OnKey(KxKeyEvent* event) override;
    // "Cancel" with the Cancel code on the left, an unlabelled OK key on the right.
    void UpdateHostMenu() override;

    // The status text into "ipaddress" ("" shows "Not connected") when it is
    // known, repainted only when it changed; the status message again in
    // kStatusPollMs until the server has settled, then never again. A taken
    // port is tried again by the message kPortRetryMs later.
    void UpdateStatus();
    // Off the screen and the stack now, released (and the server stopped) after the running handler.
    void Close();

    int32_t GetStarted() const { return m_started; }
    // How often a taken port has been tried again.
    int32_t GetPortRetries() const { return m_portRetries; }
    bool IsClosing() const { return m_closing; }

private:
    explicit KxDialog_ShareFilesOnNetwork(KxHostSurface* surface) : KxDialog(surface) {}
    bool Create(KxWidget* parent);
    static void OnCancelButton(KxGadget* gadget, void* user);

    int32_t m_started = 0;
    KxGadget* m_cancelButton = nullptr;
    KxGadget* m_address = nullptr;
    bool m_serverStarted = false;
    bool m_statusSettled = false;
    bool m_portRetryDue = false;
    int32_t m_portRetries = 0;
    bool m_closing = false;
};
