/*
 * Carries each alert's button to the recording dialog or the mixer. The offline mixdown is told of
 * either button; for the other alerts anything but the first changes nothing. The dialog comes
 * from LiveDialog, which may give null, and the mixer's own work goes ahead without it.
 */
#include "mixer/app/BrevlinRecordingAlerts.h"

#include "mixer/app/VosAppBrevlin.h"

void IKxAlertResult_ReadyToMixdown::OnAnswer(int32_t, bool firstButton)
{
    if (IBrevlinMixdownDialog* dialog = LiveDialog()) dialog->RenderMixdown(firstButton);
}

void IKxAlertResult_MixdownLiveRecord::OnAnswer(int32_t, bool firstButton)
{
    if (!firstButton || !m_app) return;
    IBrevlinMixdownDialog* dialog = LiveDialog();
    // Without a dialog the recording still starts, in mode 0.
    m_app->StartMixdownRecording(dialog ? dialog->GetMixdownMode() : 0);
    if (dialog) dialog->OnLiveRecordingStarted();
}

template <class Dialog>
void BrevlinRecordingUnlinkAnswer<Dialog>::OnAnswer(int32_t, bool firstButton)
{
    if (!firstButton || !this->m_app) return;
    const char* path = this->m_text.GetText();
    // A failed deletion leaves the dialog uninformed.
    if (!this->m_app->DeleteRecordingFile(path)) return;
    if (Dialog* dialog = this->LiveDialog()) dialog->OnRecordingDeleted(path);
}

template class BrevlinRecordingUnlinkAnswer<IBrevlinMixdownDialog>;
template class BrevlinRecordingUnlinkAnswer<IBrevlinMicRecordDialog>;

void IKxAlertResult_MicRecordStopNow::OnAnswer(int32_t, bool firstButton)
{
    if (!firstButton || !m_app) return;
    m_app->StopMicRecording(1);
    m_app->StopRecordingPreview();
    if (IBrevlinMicRecordDialog* dialog = LiveDialog()) dialog->CloseDialog();
}
