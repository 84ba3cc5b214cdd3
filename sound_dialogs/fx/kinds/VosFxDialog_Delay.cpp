/*
 * Turns the delay's slider positions into stored values and back, with one table row for each knob
 * and a form that picks the conversion. UpdateControls sets ranges, knobs, labels and the sync
 * list from State; OnKnob goes the other way for a single knob. The sync code lives beside the
 * knob values and is tied to the multiplier in one direction: moving the multiplier clears the
 * code, while choosing a code leaves the multiplier's value alone. Each handler changes State
 * first and reports last, so the report finds the new values.
 */
#include "sound_dialogs/fx/kinds/VosFxDialog_Delay.h"

#include <new>

#include "sound_dialogs/base/VosSylbrinGadgets.h"
#include "sound_dialogs/fx/VosFxKnobs.h"
#include "sound_dialogs/fx/VosFxLabel.h"
#include "sound_dialogs/fx/VosFxListItems.h"
#include "sound_dialogs/fx/VosFxTextWriter.h"

namespace
{
// PositionOf and ValueOf each need a branch for every form, and the two must undo each other up to
// truncation. kWhole stores a plain integer, the others store 8.24; WriteLabels and WriteTexts
// choose their format by that difference.
enum DelayForm
{
    kWhole,     // 100 positions a unit from 1: p / 100 + 1, "%d"
    kFromOne,   // 1.0 + p / 100
    kDecaySpan, // 0 .. 0.65 over 100 positions
    kHalves,    // p / 200
    kDelayPercent, // p / 100
};

struct DelayKnobRow
{
    const char* slider;
    const char* label;
    int32_t id;
    int32_t steps;  // 0: the layout's
    int32_t defaultValue;
    DelayForm form;
};

constexpr int32_t kDecayEnd = 10905190;  // 0.65, truncated

// In the order of VosFxDialog_Delay::Knob.
const DelayKnobRow kDelayRows[VosFxDialog_Delay::kKnobs] = {
    {"numberoftapsslider", "numberoftapslabel", 1024, 300, 4, kWhole},
    {"delaytimemultiplierslider", "delaytimemultiplierlabel", 1025, 900, 9, kWhole},
    {"delaytimefineslider", "delaytimefinelabel", 1026, 0, kVosFxOne, kFromOne},
    {"decayslider", "decaylabel", 1027, 0, 10066330, kDecaySpan},
    {"pingpongfrequencyslider", "pingpongfrequencylabel", 1028, 0, 4194304, kHalves},
    {"pingpongphaseslider", "pingpongphaselabel", 1029, 0, 8388608, kDelayPercent},
    {"dryslider", "drylabel", 0, 0, 0, kDelayPercent},
    {"wetslider", "wetlabel", 1, 0, kVosFxOne, kDelayPercent},
};

// Saturates instead of wrapping, so an extreme parameter value ends at a limit of int32_t and not
// at a position of the wrong sign.
int32_t Clamp(int64_t v) { return v < INT32_MIN ? INT32_MIN : (v > INT32_MAX ? INT32_MAX : static_cast<int32_t>(v)); }

// Positions truncate: a value written from a position that falls a hair
// short of the round figure reopens one position lower, its stored value
// unchanged until the knob is moved.
int32_t PositionOf(DelayForm form, int32_t v)
{
    switch (form)
    {
    // 4 taps give 4 x 100 - 100 = 300, the end of that slider's range.
    case kWhole: return Clamp(int64_t(v) * 100 - 100);
    // Position 29 is stored as 16777216 + 4865392; on the way back 4865392 x 100 / 16777216 is
    // just under 29 and truncates to 28.
    case kFromOne: return Clamp((int64_t(v) - kVosFxOne) * 100 / kVosFxOne);
    case kDecaySpan: return VosFxClampToInt(static_cast<double>(static_cast<float>(v) / 16777216.0f * 100.0f / 0.65f));
    case kHalves: return VosFxTruncatedSteps(v, 200);
    default: return VosFxPercentToPosition(v);
    }
}

int32_t ValueOf(DelayForm form, int32_t p)
{
    switch (form)
    {
    // Integer division makes steps of 100 positions: on the taps slider 0..99 give 1, 100..199
    // give 2, and only position 300 gives 4.
    case kWhole: return p / 100 + 1;
    // The product is taken in 64 bits, since in 32 bits it would overflow from position 128 on.
    case kFromOne: return Clamp(int64_t(p) * kVosFxOne / 100 + kVosFxOne);
    case kDecaySpan: return Clamp(int64_t(p) * kDecayEnd / 100);
    case kHalves: return Clamp(int64_t(p) * kVosFxOne / 200);
    default: return VosFxPositionToPercent(p);
    }
}
}  // namespace

VosFxDialog* VosFxDialog_Delay::Make(KxHostSurface* surface) { return new (std::nothrow) VosFxDialog_Delay(surface); }

const KxLayoutCallback* VosFxDialog_Delay::GetHandlers() const
{
    static const KxLayoutCallback kHandlers[] = {
        {"okbutton", &VosFxDialog::OnOkButton},
        {"cancelbutton", &VosFxDialog::OnCancelButton},
        {"wetslider", &OnKnob},
        {"dryslider", &OnKnob},
        {"numberoftapsslider", &OnKnob},
        {"delaytimemultiplierslider", &OnKnob},
        {"delaytimefineslider", &OnKnob},
        {"decayslider", &OnKnob},
        {"pingpongfrequencyslider", &OnKnob},
        {"pingpongphaseslider", &OnKnob},
        {"resetbutton", &OnReset},
        {"freqlist", &OnSync},
        {nullptr, nullptr},
    };
    return kHandlers;
}

void VosFxDialog_Delay::FindGadgets()
{
    VosFxFindKnobs(*this, kDelayRows, kKnobs, m_state.knobs, m_state.labels);
    m_state.syncList = FindList("freqlist");
    VosFxFillSyncList(m_state.syncList);
}

void VosFxDialog_Delay::SetDefaults()
{
    for (int32_t k = 0; k < kKnobs; ++k) m_state.values[k] = kDelayRows[k].defaultValue;
    m_state.syncCode = 0;
}

void VosFxDialog_Delay::SetParameter(int32_t id, int32_t value)
{
    // The sync code has no row in the table, so it is matched apart. It is stored unchecked, even
    // if the list has no item for it.
    if (id == 1046) m_state.syncCode = value;
    for (int32_t k = 0; k < kKnobs; ++k)
        if (kDelayRows[k].id == id) m_state.values[k] = value;
}

void VosFxDialog_Delay::SetKnobs()
{
    for (int32_t k = 0; k < kKnobs; ++k)
        VosGadget::SetPosition(m_state.knobs[k], PositionOf(kDelayRows[k].form, m_state.values[k]));
}

void VosFxDialog_Delay::WriteLabels()
{
    for (int32_t k = 0; k < kKnobs; ++k)
    {
        const int32_t v = m_state.values[k];
        if (kDelayRows[k].form == kWhole) VosFxSetLabel(m_state.labels[k], "%d", v);
        else VosFxSetLabel(m_state.labels[k], "%0.3f", v / 16777216.0);
    }
}

void VosFxDialog_Delay::UpdateControls()
{
    // A row with 0 steps keeps the range its slider already has. Ranges are set before SetKnobs
    // places the positions that belong to them.
    for (int32_t k = 0; k < kKnobs; ++k)
        if (kDelayRows[k].steps > 0) VosGadget::SetRange(m_state.knobs[k], 0, kDelayRows[k].steps);
    SetKnobs();
    WriteLabels();
    // A code no item carries leaves "Default" and stays in the texts.
    VosGadget::Select(m_state.syncList, VosFxSyncItem(m_state.syncList, m_state.syncCode));
}

void VosFxDialog_Delay::WriteTexts(VosFxTextWriter& writer)
{
    writer.Int(1046, m_state.syncCode, 0);
    for (int32_t k = 0; k < kKnobs; ++k)
    {
        if (kDelayRows[k].form == kWhole) writer.Int(kDelayRows[k].id, m_state.values[k], kDelayRows[k].defaultValue);
        else writer.Fix(kDelayRows[k].id, m_state.values[k], 3, kDelayRows[k].defaultValue, true);
    }
}

void VosFxDialog_Delay::OnKnob(KxGadget* gadget, void* state)
{
    State* s = VosFxStateOf<State>(state);
    const int32_t k = VosFxIndexOf(s->knobs, kKnobs, gadget);
    // A gadget outside the knob array changes nothing and is not reported.
    if (k < 0) return;
    s->values[k] = ValueOf(kDelayRows[k].form, VosGadget::GetPosition(gadget));
    if (k == kMultiplier)
    {
        // A chosen multiplier ends the beat sync.
        s->syncCode = 0;
        // The list goes back to its first item to match the cleared code.
        VosGadget::Select(s->syncList, 0);
    }
    auto* d = static_cast<VosFxDialog_Delay*>(s->dialog);
    d->WriteLabels();
    d->ReportChange();
}

void VosFxDialog_Delay::OnSync(KxGadget* gadget, void* state)
{
    State* s = VosFxStateOf<State>(state);
    if (!VosFxChosenSyncCode(gadget, &s->syncCode)) return;
    // A positive code selects the item that VosFxSyncItem finds for it, so the list shows the code
    // just stored.
    if (s->syncCode > 0) VosGadget::Select(gadget, VosFxSyncItem(gadget, s->syncCode));
    s->dialog->ReportChange();
}

void VosFxDialog_Delay::OnReset(KxGadget*, void* state)
{
    State* s = VosFxStateOf<State>(state);
    auto* d = static_cast<VosFxDialog_Delay*>(s->dialog);
    // Defaults come first because SetKnobs and WriteLabels read the stored values. SetDefaults
    // also clears the sync code, which is why the list returns to its first item. The ranges set
    // by UpdateControls still stand, and the whole reset is sent as one report.
    d->SetDefaults();
    d->SetKnobs();
    d->WriteLabels();
    VosGadget::Select(s->syncList, 0);
    d->ReportChange();
}
