/*
 * Turns the user's button press on each of the mixer's questions into calls on the application.
 * Ask creates an answer object and passes it to ShowQuestion; the alert later calls that object's
 * OnAnswer with firstButton set for Yes or Ok. Most answers act only on that button, but some also
 * act on the other one. Any text needed was stored in m_text when the answer was made.
 */
#include "mixer/app/BrevlinAlerts.h"

#include <new>
#include <string>

#include "mixer/app/VosAppBrevlin.h"
#include "mixer/mix/BrevlinMixLink.h"
#include "platform/KxClipboard.h"

bool IKxAlertResult_NewRandomNoDialog::Ask(VosAppBrevlin* app, bool closeDialogs, bool restartVisualiser)
{
    if (!app) return false;
    auto* answer = new (std::nothrow) IKxAlertResult_NewRandomNoDialog(app, closeDialogs, restartVisualiser);
    return app->ShowQuestion(answer, BrevlinAlertTexts::kNewMixId, BrevlinAlertTexts::kNewMixTitle,
                             BrevlinAlertTexts::kNewMixText, true);
}

void IKxAlertResult_NewRandomNoDialog::OnAnswer(int32_t, bool firstButton)
{
    // The button's id is not needed; any button but the first leaves the mix and the open dialogs
    // untouched.
    if (!firstButton || !m_app) return;
    if (m_closeDialogs)
    {
        // Each hook is tested on its own, since either may be left unregistered.
        const BrevlinDialogOpeners& openers = VosAppBrevlin::GetDialogOpeners();
        if (openers.closeVisualSettings) openers.closeVisualSettings(m_app);
        if (openers.closeMainMenu) openers.closeMainMenu(m_app);
    }
    m_app->NewMixFromLastPak();
    if (m_restartVisualiser) m_app->StartVisualiser(nullptr);
}

void IKxAlertResult_DoClearAllLoops::OnAnswer(int32_t, bool firstButton)
{
    if (firstButton && m_app) m_app->ClearAllLoops(false);
}

void IKxAlertResult_ClearAllTrackSettings::OnAnswer(int32_t, bool firstButton)
{
    if (firstButton && m_app) m_app->ClearAllTrackSettings();
}

void IKxAlertResult_ClearEverything::OnAnswer(int32_t, bool firstButton)
{
    if (firstButton && m_app) m_app->ClearEverything();
}

void IKxAlertResult_BrevlinOverwriteWarning::OnAnswer(int32_t, bool firstButton)
{
    if (!firstButton || !m_app) return;
    // The name must be in place before SaveMixNow, which takes no name argument.
    m_app->GetSaveName() = m_text;
    m_app->SaveMixNow();
}

void IKxAlertResult_BrevlinShortenUrl::OnAnswer(int32_t, bool firstButton)
{
    // Inverted test: Ok keeps the short message already on the clipboard, so only the other button
    // goes on.
    if (firstButton || !m_app) return;
    // Nonzero means the copy failed; the page then stays closed, as there would be no link to
    // paste into it.
    if (KxSetClipboardText(m_text.GetText()) != 0)
    {
        m_app->ShowMessageAlert(BrevlinAlertTexts::kFailedTitle, BrevlinAlertTexts::kClipboardFailed);
        return;
    }
    const std::string page = std::string("http://") + kBrevlinWebHost + "/" + BrevlinAlertTexts::kShortenPage;
    m_app->LaunchUrl(page.c_str());
}

void IKxAlertResult_BrevlinQueryUseCustomMessage::OnAnswer(int32_t, bool firstButton)
{
    if (m_app) m_app->OnCustomMessageAnswer(firstButton);
}

void IKxAlertResult_BrevlinUnlink::OnAnswer(int32_t, bool firstButton)
{
    if (!m_app) return;
    // The delete is tried only on Ok. Its failure alert takes message 27 as title and 28 as text.
    if (firstButton && !m_app->DeleteFxPreset(m_text.GetText()))
        m_app->ShowMessageAlert(m_app->GetMessageText(BrevlinAlertTexts::kNotDeletedTitle),
                                m_app->GetMessageText(BrevlinAlertTexts::kNotDeletedTitle + 1));
    m_app->ShowFxPresetList(nullptr);
}

void IKxAlertResult_VoiceSelectCell::OnAnswer(int32_t, bool firstButton)
{
    if (firstButton && m_app) m_app->BeginRecordCellChoice();
}
