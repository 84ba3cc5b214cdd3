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

void IKxAlertResult_MixdownRecordUnlink::OnAnswer(int32_t, bool firstButton)
{
    if (!firstButton || !m_app) return;
    if (m_app->DeleteRecordingFile(m_path.GetText()) && m_dialog) m_dialog->OnRecordingDeleted(m_path.GetText());
}

void IKxAlertResult_MicRecordStopNow::OnAnswer(int32_t, bool firstButton)
{
    if (!firstButton || !m_app) return;
    m_app->StopMicRecording(1);
    m_app->StopRecordingPreview();
    if (m_dialog) m_dialog->CloseDialog();
}

void IKxAlertResult_MicRecordUnlink::OnAnswer(int32_t, bool firstButton)
{
    if (!firstButton || !m_app) return;
    if (m_app->DeleteRecordingFile(m_path.GetText()) && m_dialog) m_dialog->OnRecordingDeleted(m_path.GetText());
}
