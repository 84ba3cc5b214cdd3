/*
 * Records from the audio input through the mixer and keeps the record and stop buttons in step
 * with what the capture is doing. Presses and keys either drive the mixer's capture or are passed
 * to the shared recordings list, which does the file work. m_recording is only the dialog's own
 * view: the mixer can end a capture by itself, so while recording the dialog posts itself a
 * message that compares the two. Closing is asked for in AskClose, and when a capture is running
 * the answer comes back later through CloseDialog.
 */
#include "mixer_dialogs/recording/BrevlinMicRecordDialog.h"

#include <new>

#include "base/KxHostServices.h"
#include "mixer/app/AudioCapture.h"
#include "mixer/app/BrevlinSettingsRecords.h"
#include "mixer/app/VosAppBrevlin.h"
#include "mixer_dialogs/recording/BrevlinMicRecordSettingsDialog.h"
#include "mixer_dialogs/recording/BrevlinRecordingsList.h"
#include "toolkit/core/KxGuiEvent.h"
#include "toolkit/core/KxKeyCodes.h"
#include "toolkit/dialogs/KxStockDialog.h"

namespace
{
int32_t MicListFilter(const char* name, void*)
{
    return VosAppBrevlin::IsAudioFileName(name) ? 1 : 0;
}
}  // namespace

BrevlinMicRecordDialog::BrevlinMicRecordDialog(VosAppBrevlin* app, BrevlinMicRecordValues* values)
    : BrevlinRecordingDialog(app), m_values(values)
{
    // Raised in the constructor so that it pairs with the destructor's clearing, however far Build
    // gets.
    if (m_app) m_app->SetMicDialogOpen(true);
}

BrevlinMicRecordDialog::~BrevlinMicRecordDialog()
{
    // The answers and the dialog stack let go before the grid returns to normal.
    m_life.reset();
    PopFromDialogStack();
    if (m_app)
    {
        m_app->SetMicDialogOpen(false);
        m_app->EndGridMode();
    }
}

BrevlinMicRecordDialog* BrevlinMicRecordDialog::Show(VosAppBrevlin* app, BrevlinMicRecordValues* values)
{
    if (!app || !values || !app->GetSurface()) return nullptr;
    auto* dialog = new (std::nothrow) BrevlinMicRecordDialog(app, values);
    return BuildAndOpen(dialog) ? dialog : nullptr;
}

bool BrevlinMicRecordDialog::Open(VosAppBrevlin* app, BrevlinMicRecordValues* values)
{
    return Show(app, values) != nullptr;
}

bool BrevlinMicRecordDialog::Build()
{
    // 1.
    if (!BuildLayout(kLayoutPath)) return false;
    // 2.
    if (KxGadget* title = FindText("titletext")) m_title = title->GetText() ? title->GetText() : "";
    // 3.
    MakeList(&MicListFilter);
    // The folder has to be set before the scan, which lists what is in it.
    m_list->SetFolder(m_values->folderpath, sizeof m_values->folderpath);
    m_list->Scan();
    // 4.
    m_app->StopMicRecording(0);
    // 5.
    ShowReady("recordbutton");
    return true;
}

void BrevlinMicRecordDialog::ShowIdle()
{
    // Clearing the flag also ends the watch: the next watch message finds it false and posts no
    // successor. The rescan below picks up a file that has just been recorded.
    m_recording = false;
    ShowGadget("recordbutton");
    HideGadget("stopbutton");
    if (KxGadget* title = FindText("titletext")) title->SetText(m_title.c_str());
    m_list->Scan();
}

void BrevlinMicRecordDialog::Record()
{
    AudioCapture* capture = m_app->GetCapture();
    // A press while a capture is already active counts as a stop, so the toggle below is reached
    // only with no active capture.
    if (capture && capture->IsActive())
    {
        Stop();
        return;
    }
    const int32_t started = m_app->ToggleMicRecording();
    ShowGadget("stopbutton");
    HideGadget("recordbutton");
    // The buttons were swapped before the result is looked at. A result of 2 goes back through
    // ShowIdle, which swaps them again, and no watch is posted; any other result counts as
    // started.
    if (started == 2)
    {
        ShowIdle();
        return;
    }
    m_recording = true;
    if (KxGadget* title = FindText("titletext")) title->SetText(kRecordingTitle);
    // One message is one check. OnKey posts the next while the capture is active, so the dialog
    // looks about every 100 ms.
    PostTimedMessage(kWatchMessage, kWatchMs);
}

void BrevlinMicRecordDialog::Stop()
{
    // The capture ends first, so that the rescan in ShowIdle comes after it.
    m_app->StopMicRecording(1);
    ShowIdle();
}

void BrevlinMicRecordDialog::AskClose()
{
    if (m_closing) return;
    AudioCapture* capture = m_app->GetCapture();
    // Asks the capture, not m_recording: if the mixer ended it 50 ms ago and the watch has not
    // noticed yet, the dialog closes without a needless question.
    if (capture && capture->IsActive())
    {
        m_app->ShowQuestion(Watched(new (std::nothrow) IKxAlertResult_MicRecordStopNow(m_app, this)), 0,
                            BrevlinRecordingAlertTexts::kStopNowTitle, BrevlinRecordingAlertTexts::kStopNowText,
                            false);
        return;
    }
    Close();
}

void BrevlinMicRecordDialog::CloseDialog()
{
    // The answer stopped the capture and the preview.
    if (m_recording) ShowIdle();
    Close();
}

void BrevlinMicRecordDialog::OnButton(KxWidget* gadget, uint64_t parameter)
{
    // Once closing has begun, presses are dropped, so none can start a recording on a dialog that
    // is going away.
    if (!gadget || m_closing) return;
    if (gadget == FindButton("okbutton"))
        AskClose();
    else if (gadget == FindButton("recordbutton"))
        Record();
    else if (gadget == FindButton("stopbutton"))
        Stop();
    else if (gadget == FindButton("deletebutton"))
        m_list->AskDelete([this](const char* path) -> IKxAlertResult* {
            // The list supplies the path and the dialog supplies the answer, watched so that it
            // does not reach a dialog that has since gone.
            return Watched(new (std::nothrow) IKxAlertResult_MicRecordUnlink(m_app, this, path));
        });
    else if (gadget == FindButton("renamebutton"))
        m_list->AskRename(this);
    else if (gadget == FindButton("previewbutton"))
        m_list->Preview();
    else if (gadget == FindButton("settingsbutton"))
        BrevlinMicRecordSettingsDialog::Show(m_app, this, m_values);
    else if (gadget != FindButton("clipboardbutton"))
        KxDialog::OnButton(gadget, parameter);
}

void BrevlinMicRecordDialog::OnRecordingDeleted(const char*) { m_list->OnDeleted(); }

bool BrevlinMicRecordDialog::OnKey(KxKeyEvent* event)
{
    if (!event) return KxDialog::OnKey(event);
    if (event->code == kWatchMessage)
    {
        // The mixer ended the capture at its length: back to idle, the file listed.
        if (m_recording && !m_closing)
        {
            AudioCapture* capture = m_app->GetCapture();
            if (capture && capture->IsActive())
                PostTimedMessage(kWatchMessage, kWatchMs);
            else
                ShowIdle();
        }
        // Consumed even when idle or closing: a message left over from a stopped recording ends
        // here and does not reach the base class.
        return true;
    }
    if (event->code == KX_KEY_ESCAPE || event->code == KX_KEY_SOFTKEY_OK || event->code == KX_KEY_SOFTKEY_CANCEL)
    {
        AskClose();
        return true;
    }
    return KxDialog::OnKey(event);
}
