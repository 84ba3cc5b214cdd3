#include "mixer/app/BrevlinRecordingAlerts.h"

#include "mixer/app/VosAppBrevlin.h"

void IKxAlertResult_ReadyToMixdown::OnAnswer(int32_t, bool firstButton)
{
    if (m_dialog) m_dialog->RenderMixdown(firstButton);
}

void IKxAlertResult_MixdownLiveRecord::OnAnswer(int32_t, bool firstButton)
{
    if (firstButton && m_app) m_app->StartMixdownRecording(m_dialog ? m_dialog->GetMixdownMode() : 0);
}

template <class Dialog>
void BrevlinRecordingUnlinkAnswer<Dialog>::OnAnswer(int32_t, bool firstButton)
{
    if (!firstButton || !this->m_app) return;
    const char* path = this->m_text.GetText();
    if (this->m_app->DeleteRecordingFile(path) && this->m_dialog) this->m_dialog->OnRecordingDeleted(path);
}

template class BrevlinRecordingUnlinkAnswer<IBrevlinMixdownDialog>;
template class BrevlinRecordingUnlinkAnswer<IBrevlinMicRecordDialog>;

void IKxAlertResult_MicRecordStopNow::OnAnswer(int32_t, bool firstButton)
{
    if (!firstButton || !m_app) return;
    m_app->StopMicRecording(1);
    m_app->StopRecordingPreview();
    if (m_dialog) m_dialog->CloseDialog();
}
