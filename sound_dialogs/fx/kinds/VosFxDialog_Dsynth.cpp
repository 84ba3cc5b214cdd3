/*
 * Edits a synthesizer patch of filter, two oscillators and pitch offsets, and moves it through the
 * clipboard as text. Most values are rows of one table whose form picks the conversion between
 * slider position and stored value; the filter type, two check boxes and the offset group are
 * handled beside it. UpdateControls prepares list and ranges once and then calls SetControls,
 * which import uses again to show what it read. Handlers store the new value and then report,
 * except import, which builds the texts and calls the change callback itself.
 */
#include "sound_dialogs/fx/kinds/VosFxDialog_Dsynth.h"

#include <algorithm>
#include <new>
#include <string>

#include "base/KxMemory.h"
#include "platform/KxClipboard.h"
#include "sound_dialogs/base/VosSylbrinGadgets.h"
#include "sound_dialogs/fx/VosFxKnobs.h"
#include "sound_dialogs/fx/VosFxLabel.h"
#include "sound_dialogs/fx/VosFxListItems.h"
#include "sound_dialogs/fx/VosFxTextWriter.h"
#include "synth/network/VosFxNetworkLimits.h"
#include "toolkit/dialogs/KxDialog_Alert.h"

namespace
{
// DsynthValueOf and DsynthPositionOf each need a branch for every form. kFilterHz and kOscHz store
// plain integers, and their rows have 0 places; the other forms store 8.24.
enum DsynthForm
{
    kThousandths,  // p / 1000, "%0.3f"
    kMilliseconds, // p ms, "%d" of the milliseconds
    kEnvMod,       // p / 1000 - 1, "%0.3f"
    kQ,            // (p + 2) / 1000, "%0.3f"
    kFilterHz,     // p + 10 Hz, "%d"
    kOscHz,        // p × 100 + 30000 thousandths of a hertz, "%0.1f" Hz
    kRatio,        // 1.0 + p × 0.1, "%0.1f"
};

struct DsynthRow
{
    const char* slider;
    const char* label;
    int32_t id;
    int32_t steps;
    // Where this differs from `textDefault`, as in rows 1282, 1291 and 1299, WriteTexts always
    // writes the value. Changing one of the two numbers alone therefore also changes when the row
    // is written.
    int32_t open;         // the value at build, before the text is read
    int32_t textDefault;  // what the non-default text compares against
    int32_t places;       // 0: a plain integer
    DsynthForm form;
};

// In id order; 1289 and 1290 (list and box) are apart.
const DsynthRow kDsynthRows[VosFxDialog_Dsynth::kKnobs] = {
    {"falevelslider", "falevellabel", 1281, 1000, 8388608, 8388608, 3, kThousandths},
    {"fattackslider", "fattacklabel", 1282, 1000, 33554, 0, 3, kMilliseconds},
    {"fdecayslider", "fdecaylabel", 1283, 1000, 1677721, 1677721, 3, kMilliseconds},
    {"fdelayslider", "fdelaylabel", 1284, 200, 83886, 83886, 3, kMilliseconds},
    {"femodslider", "femodlabel", 1285, 2000, 0, 0, 2, kEnvMod},
    {"ffreqslider", "ffreqlabel", 1286, 14990, 6000, 6000, 0, kFilterHz},
    {"fqslider", "fqlabel", 1287, 39998, 5033165, 5033165, 3, kQ},
    {"frateslider", "fratelabel", 1288, 1000, 838860, 838860, 3, kThousandths},
    {"o1alevelslider", "o1alevellabel", 1291, 1000, 16777216, 12582912, 3, kThousandths},
    {"o1attackslider", "o1attacklabel", 1292, 1000, 0, 0, 3, kMilliseconds},
    {"o1decayslider", "o1decaylabel", 1293, 5000, 2516582, 2516582, 3, kMilliseconds},
    {"o1delayslider", "o1delaylabel", 1294, 200, 0, 0, 3, kMilliseconds},
    {"o1emodslider", "o1emodlabel", 1295, 2000, 0, 0, 3, kEnvMod},
    {"o1freqslider", "o1freqlabel", 1296, 8700, 200000, 200000, 0, kOscHz},
    {"o1omodslider", "o1omodlabel", 1297, 1000, 1677721, 1677721, 3, kThousandths},
    {"o1rateslider", "o1ratelabel", 1298, 1000, 1677721, 1677721, 3, kThousandths},
    {"o2alevelslider", "o2alevellabel", 1299, 1000, 12582912, 16777216, 3, kThousandths},
    {"o2attackslider", "o2attacklabel", 1300, 1000, 167772, 167772, 3, kMilliseconds},
    {"o2decayslider", "o2decaylabel", 1301, 5000, 3355443, 3355443, 3, kMilliseconds},
    {"o2delayslider", "o2delaylabel", 1302, 200, 83886, 83886, 3, kMilliseconds},
    {"o2emodslider", "o2emodlabel", 1303, 2000, 3355443, 3355443, 2, kEnvMod},
    {"o2freqslider", "o2freqlabel", 1304, 30, 33554432, 33554432, 1, kRatio},
    {"o2omodslider", "o2omodlabel", 1305, 1000, 1677721, 1677721, 2, kThousandths},
    {"o2rateslider", "o2ratelabel", 1306, 1000, 3355443, 3355443, 2, kThousandths},
};
constexpr int32_t kFirstOscId = 1291;  // the knobs from here on follow 1289 and 1290 in the texts

// An item's index is the filter type that is stored and written as 1289, so reordering the items
// would change the meaning of saved texts. kTypes has to equal the number of items.
const char* const kTypeItems[] = {"1 - Low pass", "2 - High pass", "3 - Band pass"};
constexpr int32_t kTypes = 3;

// p × 0.001 (less `minus`) as 8.24, in single precision as the unit reads it.
int32_t Thousandths(int64_t p, float minus = 0.0f)
{
    // Position 500 gives 0.5 x 16777216 = 8388608. With `minus` 1.0, position 1000 gives 0 and
    // position 0 gives -1.0.
    return VosFxClampToInt(static_cast<double>((static_cast<float>(p) * 0.001f - minus) * 16777216.0f));
}

int32_t DsynthValueOf(DsynthForm form, int32_t p)
{
    switch (form)
    {
    case kThousandths:
    case kMilliseconds: return Thousandths(p);
    case kEnvMod: return Thousandths(p, 1.0f);
    // The shift by 2 keeps the lowest Q at 0.002; the last position, 39998, gives 40.0.
    case kQ: return Thousandths(int64_t(p) + 2);
    case kFilterHz: return VosFxClampToInt(double(p) + 10);
    // Position 1700 gives 1700 x 100 + 30000 = 200000, which is 200 Hz; the slider runs from 30 to
    // 900 Hz.
    case kOscHz: return VosFxClampToInt(double(p) * 100 + 30000);
    // The 30 steps cover 1.0 to about 4.0.
    case kRatio: return VosFxClampToInt(double(p) * 1677721 + kVosFxOne);
    }
    return 0;
}

// Thousandths and tenths are worked out in single precision and truncated,
// which puts the unit's 0.3 (a hair below it) on its own position.
int32_t DsynthPositionOf(DsynthForm form, int32_t v)
{
    const int32_t thousandths = VosFxTruncatedPosition(v, 1000.0f);
    switch (form)
    {
    case kThousandths:
    case kMilliseconds: return thousandths;
    // The middle of the slider is no modulation: a stored 0 opens at position 1000 of 2000.
    case kEnvMod: return VosFxClampToInt(double(thousandths) + 1000);
    case kQ: return VosFxClampToInt(double(thousandths) - 2);
    case kFilterHz: return VosFxClampToInt(double(v) - 10);
    // Done in double, so that subtracting from an extreme parameter value cannot overflow; the
    // clamp then brings it back to an integer.
    case kOscHz: return VosFxClampToInt((double(v) - 30000) / 100);
    case kRatio: return VosFxClampToInt(static_cast<double>((static_cast<float>(v) / 16777216.0f - 1.0f) * 10.0f));
    }
    return 0;
}
}  // namespace

VosFxDialog* VosFxDialog_Dsynth::Make(KxHostSurface* surface) { return new (std::nothrow) VosFxDialog_Dsynth(surface); }

const KxLayoutCallback* VosFxDialog_Dsynth::GetHandlers() const
{
    static const KxLayoutCallback kHandlers[] = {
        {"okbutton", &VosFxDialog::OnOkButton},
        {"cancelbutton", &VosFxDialog::OnCancelButton},
        {"importbutton", &OnImport},
        {"exportbutton", &OnExport},
        {"ftypelist", &OnType},
        {"faddclickcheckbox", &OnBox},
        {"falevelslider", &OnKnob},
        {"fattackslider", &OnKnob},
        {"fdecayslider", &OnKnob},
        {"fdelayslider", &OnKnob},
        {"femodslider", &OnKnob},
        {"ffreqslider", &OnKnob},
        {"fqslider", &OnKnob},
        {"frateslider", &OnKnob},
        {"fusenotescheckbox", &OnBox},
        {"o1alevelslider", &OnKnob},
        {"o1attackslider", &OnKnob},
        {"o1decayslider", &OnKnob},
        {"o1delayslider", &OnKnob},
        {"o1emodslider", &OnKnob},
        {"o1freqslider", &OnKnob},
        {"o1omodslider", &OnKnob},
        {"o1rateslider", &OnKnob},
        {"o2alevelslider", &OnKnob},
        {"o2attackslider", &OnKnob},
        {"o2decayslider", &OnKnob},
        {"o2delayslider", &OnKnob},
        {"o2emodslider", &OnKnob},
        {"o2freqslider", &OnKnob},
        {"o2omodslider", &OnKnob},
        {"o2rateslider", &OnKnob},
        {"octaveoffsetslider", &OnKnob},
        {"semioffsetslider", &OnKnob},
        {"microoffsetslider", &OnKnob},
        {nullptr, nullptr},
    };
    return kHandlers;
}

void VosFxDialog_Dsynth::FindGadgets()
{
    State& s = m_state;
    VosFxFindKnobs(*this, kDsynthRows, kKnobs, s.knobs, s.labels);
    s.offsets.Find(*this);
    s.typeList = FindList("ftypelist");
    s.clickBox = FindCheckbox("faddclickcheckbox");
    s.notesBox = FindCheckbox("fusenotescheckbox");
}

void VosFxDialog_Dsynth::SetDefaults()
{
    State& s = m_state;
    s.filterType = 2;
    s.addClick = 0;
    s.useNotes = 1;
    for (int32_t k = 0; k < kKnobs; ++k) s.values[k] = kDsynthRows[k].open;
    // The offset group gets this effect's ids here, so SetDefaults has to run before SetParameter
    // offers ids to the group or WriteTexts lets it write.
    s.offsets.ids[VosFxPitchOffsets::kSemitones] = 1343;
    s.offsets.ids[VosFxPitchOffsets::kOctaves] = 1344;
    s.offsets.ids[VosFxPitchOffsets::kCents] = 1345;
    s.offsets.SetDefaults();
    VosGadget::SetDisplayCallback(s.typeList, &VosFxItemDisplay, nullptr);
}

void VosFxDialog_Dsynth::SetParameter(int32_t id, int32_t value)
{
    State& s = m_state;
    // The offset group is asked first; an id it accepts goes no further.
    if (s.offsets.SetParameter(id, value)) return;
    switch (id)
    {
    case 1280: s.addClick = value; return;
    case 1290: s.useNotes = value; return;
    case 1289:
        s.filterType = value;
        // Selected at once only if the list already has such an item. While the list is still
        // unfilled, UpdateControls makes the selection later; during import this line is what
        // moves the list, because SetControls does not touch it. The value is stored in either
        // case.
        if (value >= 0 && value < VosGadget::GetCount(s.typeList)) VosGadget::Select(s.typeList, value);
        return;
    default: break;
    }
    for (int32_t k = 0; k < kKnobs; ++k)
        if (kDsynthRows[k].id == id) s.values[k] = value;
}

void VosFxDialog_Dsynth::WriteLabel(int32_t k)
{
    const int32_t v = m_state.values[k];
    KxGadget* label = m_state.labels[k];
    switch (kDsynthRows[k].form)
    {
    // Shows the knob's position, which counts milliseconds: a stored 8388608 is 0.5 s and prints
    // as 500.
    case kMilliseconds: VosFxSetLabel(label, "%d", DsynthPositionOf(kMilliseconds, v)); break;
    case kFilterHz: VosFxSetLabel(label, "%d", v); break;
    // Stored in thousandths of a hertz, so 200000 prints as 200.0.
    case kOscHz: VosFxSetLabel(label, "%0.1f", v / 1000.0); break;
    case kRatio: VosFxSetLabel(label, "%0.1f", v / 16777216.0); break;
    default: VosFxSetLabel(label, "%0.3f", v / 16777216.0); break;
    }
}

void VosFxDialog_Dsynth::SetControls()
{
    State& s = m_state;
    // Relies on the ranges UpdateControls has set. Knobs, labels, offsets and boxes are all
    // refreshed, but not the type list.
    for (int32_t k = 0; k < kKnobs; ++k)
    {
        VosGadget::SetPosition(s.knobs[k], DsynthPositionOf(kDsynthRows[k].form, s.values[k]));
        WriteLabel(k);
    }
    s.offsets.UpdateControls();
    // A value other than 0 or 1 shows as unticked and stays stored until the box is used.
    VosGadget::SetChecked(s.clickBox, s.addClick == 1);
    VosGadget::SetChecked(s.notesBox, s.useNotes == 1);
}

void VosFxDialog_Dsynth::UpdateControls()
{
    State& s = m_state;
    // Emptied first, so that a repeated call does not add the items twice.
    VosGadget::Clear(s.typeList);
    for (const char* item : kTypeItems) VosGadget::AddItem(s.typeList, item);
    // A type no item carries leaves the first and stays in the texts.
    VosGadget::Select(s.typeList, s.filterType >= 0 && s.filterType < kTypes ? s.filterType : 0);
    for (int32_t k = 0; k < kKnobs; ++k) VosGadget::SetRange(s.knobs[k], 0, kDsynthRows[k].steps);
    SetControls();
    VosFxSetChoiceList(s.typeList);
}

void VosFxDialog_Dsynth::WriteTexts(VosFxTextWriter& writer)
{
    const State& s = m_state;
    writer.Int(1280, s.addClick, 0);
    for (int32_t k = 0; k < kKnobs; ++k)
    {
        // Writes the filter type and the notes box between rows 1288 and 1291, which keeps the ids
        // ascending. The pair depends on a row with this id being in the table.
        if (kDsynthRows[k].id == kFirstOscId)
        {
            writer.Int(1289, s.filterType, 2);
            writer.Int(1290, s.useNotes, 1);
        }
        const DsynthRow& row = kDsynthRows[k];
        if (row.places == 0) writer.Int(row.id, s.values[k], row.textDefault);
        else if (row.open != row.textDefault)
        {
            // Left out at its text default, a value would reopen at the value
            // the dialog opens with: such rows are always written.
            char text[64];
            VosFxFormatFix(text, sizeof text, s.values[k], row.places);
            writer.Raw(row.id, text, true);
        }
        else writer.Fix(row.id, s.values[k], row.places, row.textDefault, true);
    }
    s.offsets.Write(writer);
}

void VosFxDialog_Dsynth::OnKnob(KxGadget* gadget, void* state)
{
    State* s = VosFxStateOf<State>(state);
    auto* d = static_cast<VosFxDialog_Dsynth*>(s->dialog);
    const int32_t k = VosFxIndexOf(s->knobs, kKnobs, gadget);
    // The three offset sliders use this handler too but are not in `knobs`. A gadget that is not a
    // row goes to the offset group, and if that does not accept it either, nothing is reported.
    if (k >= 0)
    {
        s->values[k] = DsynthValueOf(kDsynthRows[k].form, VosGadget::GetPosition(gadget));
        d->WriteLabel(k);
    }
    else if (!s->offsets.Moved(gadget)) return;
    d->ReportChange();
}

void VosFxDialog_Dsynth::OnBox(KxGadget* gadget, void* state)
{
    State* s = VosFxStateOf<State>(state);
    const int32_t on = VosGadget::IsChecked(gadget) ? 1 : 0;
    // The gadget's address tells which box was used, as both share this handler.
    if (gadget == s->clickBox) s->addClick = on;
    else if (gadget == s->notesBox) s->useNotes = on;
    else return;
    s->dialog->ReportChange();
}

void VosFxDialog_Dsynth::OnType(KxGadget* gadget, void* state)
{
    State* s = VosFxStateOf<State>(state);
    const int32_t item = VosFxChosenItem(gadget);
    // A negative or out-of-range item leaves the stored type alone and is not reported.
    if (item < 0 || item >= kTypes) return;
    s->filterType = item;
    s->dialog->ReportChange();
}

void VosFxDialog_Dsynth::OnExport(KxGadget*, void* state)
{
    VosFxDialog* d = VosFxStateOf<State>(state)->dialog;
    KxString nonDefault, all;
    // The full set is exported, not just the non-default texts, so the clipboard also carries the
    // values that stand at their defaults.
    d->BuildTexts(nonDefault, all);
    // The message is shown only when the clipboard call returns 0.
    if (KxSetClipboardText(all.GetText()) == 0) KxDialog_Alert::ShowMessage(d, kExportedHeading, kExportedMessage);
}

void VosFxDialog_Dsynth::OnImport(KxGadget*, void* state)
{
    State* s = VosFxStateOf<State>(state);
    auto* d = static_cast<VosFxDialog_Dsynth*>(s->dialog);
    int32_t size = 0;
    char* clipboard = KxGetClipboardText(&size);
    if (!clipboard) return;
    // Outside text: no more of it than a parameter text may hold.
    const std::string text(clipboard, static_cast<size_t>(std::min(std::max(size, 0), kVosFxMaxParameterTextBytes)));
    // The buffer is the caller's to free. The text has been copied by now, and the copy is what
    // gives ApplyParameterText a terminated string even if the length was cut.
    KxFree(clipboard);
    if (text.empty()) return;
    d->ApplyParameterText(text.c_str());
    // Ranges and list items are still in place from UpdateControls, so only the values need to be
    // shown again.
    d->SetControls();
    // The texts this dialog writes from what it read, never the clipboard's
    // own bytes: they reach network texts and units. For a text this dialog
    // exported the two are the same.
    const VosFxDialogOpenParams& open = s->open;
    // With no callback the imported values still stand in State and on the controls; only the
    // notification is left out.
    if (!open.onChange) return;
    KxString nonDefault, all;
    d->BuildTexts(nonDefault, all);
    // Both text arguments get the full set, so the receiver also sees imported values that equal
    // their defaults.
    open.onChange(open.userData, d, open.callerValue, all.GetText(), all.GetText());
}
