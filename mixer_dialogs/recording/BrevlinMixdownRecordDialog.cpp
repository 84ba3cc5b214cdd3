/*
 * Records the mix to a file, either rendered offline or live, and manages the earlier files
 * through the shared list. Either way starts with a question whose answer calls back: a live start
 * closes the dialog, while a ready answer renders within RenderMixdown and leaves it open with the
 * list rescanned. The choice between MIDI and audio is held in the caller's record, and the two
 * check boxes are redrawn from it as opposites.
 */
#include "mixer_dialogs/recording/BrevlinMixdownRecordDialog.h"

#include <new>

#include "base/KxHostServices.h"
#include "mixer/app/BrevlinMixerState.h"
#include "mixer/app/BrevlinSettingsRecords.h"
#include "mixer/app/VosAppBrevlin.h"
#include "mixer/grid/BrevlinContentNames.h"
#include "mixer_dialogs/recording/BrevlinMixdownOffline.h"
#include "mixer_dialogs/recording/BrevlinMixdownRecordSettingsDialog.h"
#include "mixer_dialogs/recording/BrevlinRecordingsList.h"
#include "toolkit/core/KxGuiEvent.h"
#include "toolkit/core/KxKeyCodes.h"
#include "toolkit/dialogs/KxStockDialog.h"
#include "toolkit/gadgets/controls/KxGadget_Toggle.h"

namespace
{
int32_t MixdownListFilter(const char* name, void* app)
{
    // The pointer must be the mixer itself, since void* carries no type to check. Without a mixer
    // the name is judged with no codecs.
    const auto* mixer = static_cast<VosAppBrevlin*>(app);
    return IsContentFileName(mixer ? mixer->GetMixerState().codecs : nullptr, name) ? 1 : 0;
}
}  // namespace

BrevlinMixdownRecordDialog::BrevlinMixdownRecordDialog(VosAppBrevlin* app, BrevlinMixdownRecordValues* values)
    : BrevlinRecordingDialog(app), m_values(values)
{
}

// Nothing of its own to undo: unlike the microphone dialog, it sets no flag in the mixer.
BrevlinMixdownRecordDialog::~BrevlinMixdownRecordDialog() = default;

BrevlinMixdownRecordDialog* BrevlinMixdownRecordDialog::Show(VosAppBrevlin* app, BrevlinMixdownRecordValues* values)
{
    if (!app || !values || !app->GetSurface()) return nullptr;
    auto* dialog = new (std::nothrow) BrevlinMixdownRecordDialog(app, values);
    return BuildAndOpen(dialog) ? dialog : nullptr;
}

bool BrevlinMixdownRecordDialog::Open(VosAppBrevlin* app, BrevlinMixdownRecordValues* values)
{
    return Show(app, values) != nullptr;
}

bool BrevlinMixdownRecordDialog::Build()
{
    // 1.
    if (!BuildLayout(kLayoutPath)) return false;
    // 2.
    if (!BrevlinCanMail(m_app))
    {
        // The button and its text go together, so no caption is left beside an empty place.
        HideGadget("emailbutton");
        HideGadget("emailtext");
    }
    // 3.
    MakeList(&MixdownListFilter);
    // 4.
    SetRecordKind(m_values->recmode == 1);
    // 5-6.
    m_list->SetFolder(m_values->folderpath, sizeof m_values->folderpath);
    m_list->Scan();
    // 7.
    m_app->StopMixdownIfRecording();
    // 8.
    ShowReady("mixdownbutton");
    return true;
}

void BrevlinMixdownRecordDialog::SetRecordKind(bool midi)
{
    // Reduces the kind to 0 or 1. Build passes recmode == 1, so a stored 2 becomes 0, audio, as
    // the dialog opens.
    m_values->recmode = midi ? 1 : 0;
    // Both boxes are set on each call, so a click on one also turns the other. Unchecking audio
    // calls this with true, which stores 1 and checks MIDI.
    if (auto* box = static_cast<KxGadget_Toggle*>(FindCheckbox("midirecord"))) box->SetChecked(midi);
    if (auto* box = static_cast<KxGadget_Toggle*>(FindCheckbox("audiorecord"))) box->SetChecked(!midi);
}

void BrevlinMixdownRecordDialog::OnButton(KxWidget* gadget, uint64_t parameter)
{
    // Presses are ignored once closing has begun, so none can open a question or start a render
    // then.
    if (!gadget || m_closing) return;
    if (gadget == FindButton("okbutton"))
        Close();
    else if (gadget == FindButton("mixdownbutton"))
        AskMixdown();
    else if (gadget == FindButton("stopbutton"))
        m_app->ShowMessageAlert(kStopTitle, kStopText);
    else if (gadget == FindButton("recordbutton"))
        AskLiveRecording();
    else if (gadget == FindButton("deletebutton"))
        m_list->AskDelete([this](const char* path) -> IKxAlertResult* {
            // Watched, because the answer may come after the dialog has gone.
            return Watched(new (std::nothrow) IKxAlertResult_MixdownRecordUnlink(m_app, this, path));
        });
    else if (gadget == FindButton("emailbutton"))
        m_list->Mail();
    else if (gadget == FindButton("renamebutton"))
        m_list->AskRename(this);
    else if (gadget == FindButton("previewbutton"))
        m_list->Preview();
    else if (gadget == FindButton("settingsbutton"))
        BrevlinMixdownRecordSettingsDialog::Show(m_app, this, m_values);
    else if (gadget == FindCheckbox("midirecord"))
        SetRecordKind(static_cast<KxGadget_Toggle*>(gadget)->IsChecked());
    else if (gadget == FindCheckbox("audiorecord"))
        SetRecordKind(!static_cast<KxGadget_Toggle*>(gadget)->IsChecked());
    else if (gadget != FindButton("clipboardbutton"))
        KxDialog::OnButton(gadget, parameter);
}

void BrevlinMixdownRecordDialog::AskLiveRecording()
{
    // Nothing in the dialog changes before the answer, so the result of showing the question is
    // not needed here.
    m_app->ShowQuestion(Watched(new (std::nothrow) IKxAlertResult_MixdownLiveRecord(m_app, this)), 0,
                        BrevlinRecordingAlertTexts::kLiveTitle, BrevlinRecordingAlertTexts::kLiveText, false);
}

void BrevlinMixdownRecordDialog::AskMixdown()
{
    // 1-3.
    ShowGadget("stopbutton");
    // The buttons are swapped before the question is asked, so each outcome has to reach
    // RenderMixdown, which swaps them back.
    HideGadget("mixdownbutton");
    // A question that cannot be shown will never be answered, so the refusal is acted out here:
    // false renders nothing and only restores the buttons.
    if (!m_app->ShowQuestion(Watched(new (std::nothrow) IKxAlertResult_ReadyToMixdown(this)), 0,
                             BrevlinRecordingAlertTexts::kReadyTitle, BrevlinRecordingAlertTexts::kReadyText, false))
        RenderMixdown(false);
}

void BrevlinMixdownRecordDialog::RenderMixdown(bool ok)
{
    // The render finishes before the buttons change back, so the stop button stays in place for
    // its whole length.
    if (ok) RenderOffline();
    // 13.
    ShowGadget("mixdownbutton");
    HideGadget("stopbutton");
}

void BrevlinMixdownRecordDialog::RenderOffline()
{
    // Does not return until the render has ended. The block count is not used, and the list is
    // scanned again even when nothing was rendered.
    BrevlinRenderMixdown(*m_app, *m_values);
    m_list->Scan();
}

// 1 for MIDI and 0 for audio, once Build has reduced the stored value.
int32_t BrevlinMixdownRecordDialog::GetMixdownMode() const { return m_values->recmode; }

// The path is not passed on; the list is told only that a deletion took place.
void BrevlinMixdownRecordDialog::OnRecordingDeleted(const char*) { m_list->OnDeleted(); }

// The dialog does not follow a live recording, so it has no more to do once one has started.
void BrevlinMixdownRecordDialog::OnLiveRecordingStarted() { Close(); }

bool BrevlinMixdownRecordDialog::OnKey(KxKeyEvent* event)
{
    // Closes without a question, unlike the microphone dialog: an offline render starts and ends
    // within one call, so there is no running capture to ask about. A null event goes to the base
    // class.
    if (event && (event->code == KX_KEY_ESCAPE || event->code == KX_KEY_SOFTKEY_OK ||
                  event->code == KX_KEY_SOFTKEY_CANCEL))
    {
        Close();
        return true;
    }
    return KxDialog::OnKey(event);
}
