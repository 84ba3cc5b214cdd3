/*
 * Fills three dependent lists from a parsed DLS collection and shows the ranges of the chosen
 * region. Choices cascade downwards: a bank fills the instruments, an instrument fills the
 * regions, and a region sets the four labels. The panel stores no current bank, instrument or
 * region; each step reads the selected text of the lists again and looks the item up in m_walk.
 * That makes the list texts part of the data path, since they must convert back to the bank,
 * program or region number they came from.
 */
#include "sound_dialogs/samples/VosAppSylbrinDialog_Samples_Dlsinfo.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "base/KxHostServices.h"
#include "base/KxMidiNoteName.h"
#include "sound/VosContext.h"
#include "sound_dialogs/base/SampleEditorSettings.h"
#include "sound_dialogs/base/VosSylbrinGadgets.h"
#include "sound_dialogs/samples/VosSamplesPatchNames.h"
#include "toolkit/core/KxGuiEvent.h"
#include "toolkit/core/KxKeyCodes.h"
#include "toolkit/dialogs/KxDialogBuildParams.h"
#include "toolkit/gadgets/display/KxGadget_List.h"

namespace sampledlsinfo
{
// Does nothing when AsList gives null, so a layout without the list needs no test at the call
// sites.
void SortNumeric(KxGadget* list)
{
    if (KxGadget_List* l = VosGadget::AsList(list)) l->SortNumeric();
}

// Key 60 gives "60-" followed by its note name, or just "60-" when there is no name; a null must
// not reach %s.
void KeyLabel(KxGadget* label, int32_t key)
{
    char text[48];
    const char* name = KxMidiNoteName(key);
    std::snprintf(text, sizeof text, "%d-%s", key, name ? name : "");
    VosGadget::SetText(label, text);
}

void NumberLabel(KxGadget* label, int32_t n)
{
    // Room enough for any 32-bit number: "-2147483648" takes 11 characters and the terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%d", n);
    VosGadget::SetText(label, text);
}
}  // namespace sampledlsinfo

VosAppSylbrinDialog_Samples_Dlsinfo::~VosAppSylbrinDialog_Samples_Dlsinfo() { PopFromDialogStack(); }

VosAppSylbrinDialog* VosAppSylbrinDialog_Samples_Dlsinfo::Make(KxHostSurface* surface, int32_t)
{
    return new (std::nothrow) VosAppSylbrinDialog_Samples_Dlsinfo(surface);
}

const KxLayoutCallback* VosAppSylbrinDialog_Samples_Dlsinfo::Handlers()
{
    // The null pair ends the table, so new entries go above it.
    static const KxLayoutCallback kHandlers[] = {
        {"okbutton", &OnOkButton},
        {"cancelbutton", &OnCancelButton},
        {"banklist", &OnBankList},
        {"instrumentlist", &OnInstrumentList},
        {"regionlist", &OnRegionList},
        {"bankisdrumcheckbox", &OnDrumBox},
        {nullptr, nullptr},
    };
    return kHandlers;
}

bool VosAppSylbrinDialog_Samples_Dlsinfo::Open(KxWidget* parent, void* model, const void* openRecord)
{
    // 1.
    if (!TakeOpenRecord(openRecord, offsetof(VosSampleSubpanelOpenParams, userData))) return false;
    if (!LoadPanelLayout(parent, model, kLayoutPath, Handlers())) return false;
    // 2.
    m_banks = FindList("banklist");
    m_drum = FindCheckbox("bankisdrumcheckbox");
    m_instruments = FindList("instrumentlist");
    m_regions = FindList("regionlist");
    m_keyMin = FindText("kminlabel");
    m_keyMax = FindText("kmaxlabel");
    m_velMin = FindText("vminlabel");
    m_velMax = FindText("vmaxlabel");
    // 3.-4. A file that cannot be read leaves every list empty.
    VosContext* sound = m_open.soundContext;
    const auto* settings = static_cast<const SampleEditorSettings*>(model);
    // The editor's own sound context replaces the one from the open record, but only when the
    // settings record states a size that covers the whole structure. A shorter record is not read
    // beyond its size field, and a null model keeps the record's context.
    if (settings && settings->size >= static_cast<int32_t>(sizeof(SampleEditorSettings)) && settings->soundContext)
        sound = settings->soundContext;
    // A failure here is not a failure of Open: the panel still finishes opening and returns true.
    if (m_walk.Open(m_open.subject, m_open.subjectSize, sound))
    {
        for (const std::string& bank : m_walk.BankNames()) VosGadget::AddItem(m_banks, bank.c_str());
        sampledlsinfo::SortNumeric(m_banks);
        // Runs the whole cascade once; with no bank selected at this point it stops after clearing
        // the instrument list.
        FillInstruments();
    }
    // 5.
    FinishOpen();
    return true;
}

// Leaves *bank alone when it returns false, which is why the callers start from 0.
bool VosAppSylbrinDialog_Samples_Dlsinfo::ChosenBank(int32_t* bank) const
{
    const char* text = VosGadget::GetSelectedText(m_banks);
    if (!text) return false;
    *bank = BankOfName(text);
    return true;
}

// Goes by the selected text and not by the row number, because sorting may move rows away from the
// order in which they were added. Null when either list has no selection, so callers must test it.
const DlsInstrumentInfo* VosAppSylbrinDialog_Samples_Dlsinfo::ChosenInstrument() const
{
    int32_t bank = 0;
    const char* name = VosGadget::GetSelectedText(m_instruments);
    if (!name || !ChosenBank(&bank)) return nullptr;
    return m_walk.FindInstrument(bank, ProgramOfPatchName(name));
}

void VosAppSylbrinDialog_Samples_Dlsinfo::FillInstruments()
{
    VosGadget::Clear(m_instruments);
    int32_t bank = 0;
    if (!m_walk.IsOpen() || !ChosenBank(&bank)) return;
    for (const std::string& name : m_walk.ProgramNames(bank)) VosGadget::AddItem(m_instruments, name.c_str());
    // Bit 31 marks a drum bank. The cast to unsigned keeps the test a plain bit test, as such a
    // bank is negative in an int32_t: 0x80000000 ticks the box, 1 clears it.
    VosGadget::SetChecked(m_drum, (static_cast<uint32_t>(bank) & 0x80000000u) != 0);
    sampledlsinfo::SortNumeric(m_instruments);
    FillRegions();
}

// Lists the regions by number, so three regions give "0", "1" and "2". ShowRegion parses that same
// text back into the index, so any change to the item format must be made in both.
void VosAppSylbrinDialog_Samples_Dlsinfo::FillRegions()
{
    VosGadget::Clear(m_regions);
    const DlsInstrumentInfo* instrument = ChosenInstrument();
    if (!instrument) return;
    const int32_t count = m_walk.RegionCount(instrument);
    for (int32_t n = 0; n < count; ++n)
    {
        char text[16];
        std::snprintf(text, sizeof text, "%d", n);
        VosGadget::AddItem(m_regions, text);
    }
    sampledlsinfo::SortNumeric(m_regions);
    ShowRegion();
}

void VosAppSylbrinDialog_Samples_Dlsinfo::ShowRegion()
{
    const char* chosen = VosGadget::GetSelectedText(m_regions);
    if (!chosen) return;
    const DlsRegionInfo* region =
        m_walk.Region(ChosenInstrument(), static_cast<int32_t>(std::strtol(chosen, nullptr, 10)));
    // Without a region the labels keep what they showed before.
    if (!region) return;
    sampledlsinfo::KeyLabel(m_keyMin, region->keyLow);
    sampledlsinfo::KeyLabel(m_keyMax, region->keyHigh);
    sampledlsinfo::NumberLabel(m_velMin, region->velocityLow);
    sampledlsinfo::NumberLabel(m_velMax, region->velocityHigh);
}

// A notification with nothing chosen changes nothing.
void VosAppSylbrinDialog_Samples_Dlsinfo::OnBankList(KxGadget* gadget, void* user)
{
    // The test comes first because FillInstruments clears its list before it looks for a bank; a
    // notification without a selection would otherwise empty it.
    if (VosGadget::GetSelected(gadget) >= 0) static_cast<VosAppSylbrinDialog_Samples_Dlsinfo*>(user)->FillInstruments();
}

void VosAppSylbrinDialog_Samples_Dlsinfo::OnInstrumentList(KxGadget* gadget, void* user)
{
    // FillRegions clears first too, hence the same test.
    if (VosGadget::GetSelected(gadget) >= 0) static_cast<VosAppSylbrinDialog_Samples_Dlsinfo*>(user)->FillRegions();
}

void VosAppSylbrinDialog_Samples_Dlsinfo::OnRegionList(KxGadget*, void* user)
{
    // No test is needed here, as ShowRegion returns before touching a label when nothing is
    // selected.
    static_cast<VosAppSylbrinDialog_Samples_Dlsinfo*>(user)->ShowRegion();
}

void VosAppSylbrinDialog_Samples_Dlsinfo::OnDrumBox(KxGadget*, void* user)
{
    // The box only shows the chosen bank: a press puts it back.
    auto* panel = static_cast<VosAppSylbrinDialog_Samples_Dlsinfo*>(user);
    int32_t bank = 0;
    // ChosenBank runs first and fills bank for the bit test; with no bank chosen the box ends up
    // cleared.
    VosGadget::SetChecked(panel->m_drum, panel->ChosenBank(&bank) && (static_cast<uint32_t>(bank) & 0x80000000u));
}
