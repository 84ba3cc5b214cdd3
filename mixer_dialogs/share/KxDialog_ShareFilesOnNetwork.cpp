/*
 * Runs the file-sharing server for as long as the dialog exists and keeps its address field in
 * step with the server's status. Show creates the dialog, and Create builds the layout, starts the
 * server and posts the first status message. From there the dialog drives itself: OnKey receives
 * the message, UpdateStatus reads the status and posts the next one until the state settles or the
 * dialog closes. The server is stopped in the destructor, not in Close, so it runs until the
 * object is released.
 */
#include "mixer_dialogs/share/KxDialog_ShareFilesOnNetwork.h"

#include <cstring>
#include <new>

#include "base/KxHostServices.h"
#include "sharing/FileSharing.h"
#include "toolkit/core/KxGuiEvent.h"
#include "toolkit/core/KxKeyCodes.h"
#include "toolkit/dialogs/KxDialogLayout.h"
#include "toolkit/dialogs/KxStockDialog.h"
#include "toolkit/gadgets/KxGadget.h"

namespace
{
constexpr const char* kNotConnected = "Not connected";
}  // namespace

KxDialog_ShareFilesOnNetwork* KxDialog_ShareFilesOnNetwork::Show(KxWidget* parent)
{
    return KxOpenStockDialog<KxDialog_ShareFilesOnNetwork>(
        parent, [](KxHostSurface* surface) { return new (std::nothrow) KxDialog_ShareFilesOnNetwork(surface); },
        [&](KxDialog_ShareFilesOnNetwork* dialog) { return dialog->Create(parent); });
}

bool KxDialog_ShareFilesOnNetwork::Create(KxWidget* parent)
{
    static const KxLayoutCallback kCallbacks[] = {
        {"cancelbutton", &KxDialog_ShareFilesOnNetwork::OnCancelButton},
        {nullptr, nullptr},
    };
    m_started = 1;
    // Failing here leaves m_serverStarted false, so the destructor of a half-built dialog does not
    // stop a server this dialog never started.
    if (!KxBuildStockDialog(this, parent, kLayoutPath, kCallbacks)) return false;
    m_cancelButton = FindButton("cancelbutton");
    m_address = FindTextArea("ipaddress");
    StartFileSharingServer(GetContext());
    m_serverStarted = true;
    PostTimedMessage(kStatusMessage, kStatusDelayMs);
    PushOnDialogStack();
    UpdateHostMenu();
    return true;
}

KxDialog_ShareFilesOnNetwork::~KxDialog_ShareFilesOnNetwork()
{
    // A pending status message dies with the dialog: the surface delivers
    // widget messages only to widgets still in its tree.
    if (m_serverStarted) StopFileSharingServer();
    PopFromDialogStack();
}

bool KxDialog_ShareFilesOnNetwork::OnKey(KxKeyEvent* event)
{
    switch (event->code)
    {
    case KX_KEY_ESCAPE:
    case KX_KEY_SOFTKEY_CANCEL: Close(); return true;
    case kStatusMessage: UpdateStatus(); return true;
    default: return KxDialog::OnKey(event);
    }
}

void KxDialog_ShareFilesOnNetwork::UpdateHostMenu()
{
    IKxSoundServices* sound = KxGetSoundServices(GetContext());
    if (!sound) return;
    KxSoftKeys keys;
    keys.left = "Cancel";
    keys.leftShort = "Cancel";
    keys.leftCode = KX_KEY_SOFTKEY_CANCEL;
    keys.rightCode = KX_KEY_SOFTKEY_OK;  // no label: not shown
    sound->SetSoftKeys(this, keys);
}

void KxDialog_ShareFilesOnNetwork::UpdateStatus()
{
    // Returning without posting ends the chain of messages, since each one is posted by the pass
    // before it.
    if (m_statusSettled || m_closing) return;
    // Two passes share this flag: the one that finds the port taken sets it, and the one
    // kPortRetryMs later clears it and retries. The status is read after the retry, so a port
    // freed meanwhile shows in the same pass and polling drops back to kStatusPollMs.
    if (m_portRetryDue)
    {
        m_portRetryDue = false;
        if (RetryFileSharingPort()) ++m_portRetries;
    }
    const FileSharingStatus status = GetFileSharingStatus();
    if (status.known && m_address)
    {
        const char* text = status.text.IsEmpty() ? kNotConnected : status.text.GetText();
        const char* shown = m_address->GetText();
        if (!shown || std::strcmp(shown, text) != 0)
        {
            m_address->SetText(text);
            Repaint();
        }
    }
    // A loaded machine may take longer than the first second to start it;
    // another program may let go of the port while the dialog is open.
    if (status.portTaken)
    {
        m_portRetryDue = true;
        PostTimedMessage(kStatusMessage, kPortRetryMs);
    }
    else if (status.settled)
        m_statusSettled = true;
    else
        PostTimedMessage(kStatusMessage, kStatusPollMs);
}

void KxDialog_ShareFilesOnNetwork::Close()
{
    // Escape and the button can both arrive before the deferred release has happened; the flag
    // keeps the release from being requested twice.
    if (m_closing) return;
    m_closing = true;
    KxHideAndReleaseLater(this);
}

void KxDialog_ShareFilesOnNetwork::OnCancelButton(KxGadget*, void* user)
{
    if (user) static_cast<KxDialog_ShareFilesOnNetwork*>(user)->Close();
}
