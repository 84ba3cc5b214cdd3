/*
 * Keeps one state of default flag, bank, patch and pitch offsets, which the parameter texts, the
 * option setter and the gadgets all work on. SetOption and SetParameter write into it,
 * UpdateControls rebuilds both lists from it, and WriteTexts puts it out again. The gadget
 * handlers run the other way: they change the state first and then call ReportChange. FindGadgets
 * fills the pointers that UpdateControls and the handlers compare or use, so it has to run before
 * them.
 */
#include "sound_dialogs/fx/kinds/VosFxDialog_Tg.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "composer/document/GemvaneParameterTable.h"
#include "sound_dialogs/base/VosSylbrinGadgets.h"
#include "sound_dialogs/fx/VosFxListItems.h"
#include "sound_dialogs/fx/VosFxTextWriter.h"
#include "toolkit/core/KxKeyCodes.h"

namespace
{
constexpr int32_t kPrograms = 128;
constexpr int32_t kFirstProgramChoice = 32;  // the composer's choice code of program 0
}  // namespace

VosFxDialog* VosFxDialog_Tg::Make(KxHostSurface* surface) { return new (std::nothrow) VosFxDialog_Tg(surface); }

std::string VosFxDialog_Tg::FormatPatchListItem(int32_t n)
{
    // A patch from a text may be any number: only programs have a choice text.
    const char* choice = n >= 0 && n < kPrograms ? GemvaneChoiceText(n + kFirstProgramChoice) : nullptr;
    // The name is what follows the first dash of the choice text. Program 5 is looked up as choice
    // 37 and gives "005-" plus that name; patch 200 has no choice text and gives just "200-".
    const char* dash = choice ? std::strchr(choice, '-') : nullptr;
    char text[128];
    std::snprintf(text, sizeof text, "%03d-%s", n, dash ? dash + 1 : "");
    return text;
}

void VosFxDialog_Tg::FindGadgets()
{
    State& s = m_state;
    s.useDefaultBox = FindCheckbox("usedefaultcheckbox");
    s.bankList = FindList("overridebanklist");
    s.patchList = FindList("overridepatchlist");
    s.offsets.Find(*this);
    s.offsets.ids[VosFxPitchOffsets::kSemitones] = 1033;
    s.offsets.ids[VosFxPitchOffsets::kOctaves] = 1034;
    s.offsets.ids[VosFxPitchOffsets::kCents] = 1035;
}

void VosFxDialog_Tg::SetDefaults()
{
    m_state.useDefault = 1;
    m_state.bank = m_state.patch = 0;
    m_state.offsets.SetDefaults();
}

int32_t VosFxDialog_Tg::SetOption(int32_t option, int64_t value)
{
    // Parameter ids arrive here too; an option beyond them is ignored.
    if (value >= INT32_MIN && value <= INT32_MAX) SetParameter(option, static_cast<int32_t>(value));
    return 0;
}

void VosFxDialog_Tg::SetParameter(int32_t id, int32_t value)
{
    State& s = m_state;
    // The offsets get the first look at each id; the switch sees just what they did not take.
    if (s.offsets.SetParameter(id, value)) return;
    switch (id)
    {
    case 1340: s.useDefault = value == 1 ? 1 : 0; break;
    case 1341: s.bank = value; break;
    case 1342: s.patch = value; break;
    default: break;
    }
}

void VosFxDialog_Tg::UpdateControls()
{
    State& s = m_state;
    // Emptied first, since each update adds all 128 items again.
    VosGadget::Clear(s.bankList);
    VosGadget::Clear(s.patchList);
    char number[16];
    for (int32_t n = 0; n < kPrograms; ++n)
    {
        std::snprintf(number, sizeof number, "%d", n);
        VosGadget::AddItem(s.bankList, number);
        VosGadget::AddItem(s.patchList, FormatPatchListItem(n).c_str());
    }
    VosGadget::SetChecked(s.useDefaultBox, s.useDefault == 1);
    // A bank or patch no item shows leaves the first item selected.
    std::snprintf(number, sizeof number, "%d", s.bank);
    const int32_t bank = VosGadget::FindItem(s.bankList, number);
    VosGadget::Select(s.bankList, bank < 0 ? 0 : bank);
    // The same formatter filled the list, so the texts match exactly. Patch 200 is not found and
    // item 0 is selected, while the state keeps 200.
    const int32_t patch = VosGadget::FindItem(s.patchList, FormatPatchListItem(s.patch).c_str());
    VosGadget::Select(s.patchList, patch < 0 ? 0 : patch);
    s.offsets.UpdateControls();
}

void VosFxDialog_Tg::WriteTexts(VosFxTextWriter& writer)
{
    const State& s = m_state;
    writer.Int(1340, s.useDefault, 1);
    writer.Int(1341, s.bank, 0);
    writer.Int(1342, s.patch, 0);
    s.offsets.Write(writer);
}

void VosFxDialog_Tg::OnButton(KxWidget* gadget, uint64_t)
{
    State& s = m_state;
    if (gadget == FindButton("okbutton")) OkAction();
    else if (gadget == FindButton("cancelbutton")) CancelAction();
    else if (gadget == s.useDefaultBox)
    {
        s.useDefault = VosGadget::IsChecked(s.useDefaultBox) ? 1 : 0;
        ReportChange();
    }
}

void VosFxDialog_Tg::OnSliderChanged(KxWidget* gadget, uint64_t, int32_t)
{
    if (m_state.offsets.Moved(static_cast<KxGadget*>(gadget))) ReportChange();
}

void VosFxDialog_Tg::OnListNotify(KxWidget* gadget, uint64_t, int32_t code)
{
    State& s = m_state;
    if (code != KX_NOTIFY_LIST_CHOSEN || (gadget != s.bankList && gadget != s.patchList)) return;
    const int32_t item = VosFxChosenItem(static_cast<KxGadget*>(gadget));
    if (item < 0) return;
    const char* text = VosGadget::GetItemText(static_cast<KxGadget*>(gadget), item);
    // Reading stops at the first character that is no digit, so "005-..." gives 5 and one parse
    // serves both lists.
    const int32_t number = text ? std::atoi(text) : 0;
    if (gadget == s.bankList) s.bank = number;
    else s.patch = number;
    // An override chosen is an override used.
    s.useDefault = 0;
    VosGadget::SetChecked(s.useDefaultBox, false);
    ReportChange();
}
