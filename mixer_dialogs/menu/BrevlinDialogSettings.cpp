/*
 * Lists the output formats the device can carry and applies a chosen one by reading the rate and
 * channel word back out of the item's text. Build looks up the gadgets and keeps their pointers,
 * which OnGadgetGone clears. The format list and the full-names box act on the mixer directly, so
 * closing has nothing left to commit.
 */
#include "mixer_dialogs/menu/BrevlinDialogSettings.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "mixer/app/BrevlinNumberPlaces.h"
#include "mixer/app/VosAppBrevlin.h"
#include "toolkit/core/KxGuiEvent.h"
#include "toolkit/dialogs/KxStockDialog.h"
#include "toolkit/gadgets/controls/KxGadget_Toggle.h"
#include "toolkit/gadgets/display/KxGadget_List.h"

namespace brevlin_settings
{
// Shown, but not changed by this dialog: the block size and count, the device.
const char* const kSettingsHidden[] = {"cancelbutton",       "full_contentautopreviewcheckbox",
                               "networkaudiocheckbox", "audioblocksampleframeslist",     "audioblockcountlist",
                               "audioblocksampleframestext", "audioblockcounttext"};
constexpr int32_t kChosen = 32050;
}  // namespace brevlin_settings

BrevlinDialogSettings::BrevlinDialogSettings(VosAppBrevlin* app)
    : BrevlinOkCloseDialog(app ? app->GetSurface() : nullptr), m_app(app)
{
}

// Also reached when Build failed early and the dialog was not pushed on the stack.
BrevlinDialogSettings::~BrevlinDialogSettings() { PopFromDialogStack(); }

BrevlinDialogSettings* BrevlinDialogSettings::Show(VosAppBrevlin* app)
{
    // Build uses the app without a check, so a null one has to be turned away here.
    if (!app || !app->GetSurface() || app->IsEngineOnly())
        return nullptr;
    auto* dialog = new (std::nothrow) BrevlinDialogSettings(app);
    // Takes the null of a failed allocation too. After false the dialog has been released and must
    // not be touched.
    if (!BuildAndOpenOn(dialog, app))
        return nullptr;
    dialog->FocusFirst();
    return dialog;
}

bool BrevlinDialogSettings::Build()
{
    using namespace brevlin_settings;
    if (!KxBuildStockDialog(this, m_app, kLayoutPath, nullptr, 0))
        return false;
    m_list = static_cast<KxGadget_List*>(FindList("audiooutputlist"));
    for (const char* name : kSettingsHidden)
        HideGadget(name);
    m_fullNames = static_cast<KxGadget_Toggle*>(FindCheckbox("full_contentfullnamescheckbox"));
    if (m_fullNames)
        m_fullNames->SetChecked(m_app->GetOptions().fullName == 1);
    const BrevlinMixerState& s = m_app->GetMixerState();
    if (m_list)
    {
        // Stays -1 when the current format is not on offer: an output rate of 48000 matches no
        // entry, so nothing is selected.
        int32_t selected = -1;
        for (const Format& f : kFormats)
        {
            // A device with a maximum of 32000 Hz and one channel is offered three items: 32000,
            // 22050 and 16000, each with one channel.
            if (f.channels > s.deviceChannels || f.rate > s.deviceRate)
                continue;
            // Message 419 "%d Hz %s": only its number place is filled, the
            // channel word taken literally.
            const int64_t rate[] = {f.rate};
            std::string item = BrevlinFillNumberPlaces(m_app->GetMessageText(419), rate, 1);
            const size_t word = item.find("%s");
            const char* channels = m_app->GetMessageText(f.channels == 1 ? 379 : 380);
            if (word != std::string::npos)
                item.replace(word, 2, channels ? channels : "");
            // Skipped formats make list positions differ from those in kFormats, so the index
            // AddItem returns is the one to select.
            const int32_t index = m_list->AddItem(item.c_str(), m_list->GetCount());
            if (f.rate == s.outputRate && f.channels == s.outputChannels)
                selected = index;
        }
        if (selected >= 0)
            m_list->SetSelectedIndex(selected);
        else
            m_list->ClearSelection();
    }
    PushOnDialogStack();
    UpdateHostMenu();
    return true;
}

// Works from the item's text alone. If message 379 is "Mono", "32000 Hz Mono" gives 32000 from the
// leading digits and one channel from the text after the second space. A word that differs from
// message 379 counts as two channels.
void BrevlinDialogSettings::ChooseSelectedFormat()
{
    const char* text = m_list ? m_list->GetSelectedText() : nullptr;
    if (!text)
        return;
    const long rate = std::strtol(text, nullptr, 10);
    // strtol gives 0 for text without a leading number; the upper limit keeps the cast to int32_t
    // lossless.
    if (rate <= 0 || rate > 1000000)
        return;
    const char* first = std::strchr(text, ' ');
    const char* second = first ? std::strchr(first + 1, ' ') : nullptr;
    if (!second)
        return;
    const char* mono = m_app->GetMessageText(379);
    const int32_t channels = mono && std::strcmp(second + 1, mono) == 0 ? 1 : 2;
    m_app->SetAudioFormat(static_cast<int32_t>(rate), channels);
}

void BrevlinDialogSettings::OnButton(KxWidget* gadget, uint64_t parameter)
{
    // The null test matters: without the box in the layout, m_fullNames is null and would equal a
    // null gadget.
    if (gadget && gadget == m_fullNames)
    {
        m_app->GetOptions().fullName = m_fullNames->IsChecked() ? 1 : 0;
        return;
    }
    BrevlinOkCloseDialog::OnButton(gadget, parameter);
}

void BrevlinDialogSettings::OnListNotify(KxWidget* gadget, uint64_t parameter, int32_t code)
{
    if (gadget && gadget == m_list)
    {
        if (code == brevlin_settings::kChosen)
            ChooseSelectedFormat();
        // Other notifications from this list stop here and do not reach KxDialog.
        return;
    }
    KxDialog::OnListNotify(gadget, parameter, code);
}

void BrevlinDialogSettings::OnGadgetGone(KxWidget* gadget)
{
    KxDialog::OnGadgetGone(gadget);
    if (gadget == m_list)
        m_list = nullptr;
    if (gadget == m_fullNames)
        m_fullNames = nullptr;
}
