/*
 * Shows and edits a reverb's settings as either a named preset or free values, and m_state.type
 * decides which. In preset mode LoadPreset overwrites all values but wet and dry, and only the
 * type, dry and wet are written out; in user mode the values stand and are written in full. Moving
 * a knob other than wet or dry switches to user mode. Values are 8.24 apart from the two counts,
 * and a knob's row gives its scale to SetKnob, WriteLabel and OnKnob. SetOption rescales the
 * preset cutoffs to the sample rate.
 */
#include "sound_dialogs/fx/kinds/VosFxDialog_Reverb.h"

#include <new>

#include "base/KxFixed.h"
#include "sound_dialogs/base/VosSylbrinGadgets.h"
#include "sound_dialogs/fx/VosFxKnobs.h"
#include "sound_dialogs/fx/VosFxLabel.h"
#include "sound_dialogs/fx/VosFxListItems.h"
#include "sound_dialogs/fx/VosFxTextWriter.h"

namespace
{
// A decimal as 8.24, truncated toward zero.
constexpr int32_t Fix(double value) { return static_cast<int32_t>(value * 16777216.0); }

struct ReverbPreset
{
    const char* item;
    int32_t time, damping, lowPass, predelay;  // 8.24; the low-pass relative to 44100 Hz
};

// Types 0..4 at items 0..4, types 8..31 at items 5..28; every preset has six
// combs, two allpass filters, no high-pass and full width.
const ReverbPreset kReverbPresets[] = {
    {"0  - Small Room", Fix(1.1), Fix(0.17), Fix(0.73), Fix(0)},
    {"1  - Medium Room", Fix(1.3), Fix(0.17), Fix(0.73), Fix(0.005)},
    {"2  - Large Room", Fix(1.5), Fix(0.17), Fix(0.73), Fix(0.035)},
    {"3  - Medium Hall", Fix(1.8), Fix(0.3), Fix(0.73), Fix(0.02)},
    {"4  - Large Hall", Fix(1.8), Fix(0.3), Fix(0.73), Fix(0.065)},
    {"8  - Plate", Fix(1.3), Fix(0.1), Fix(0.9), Fix(0.02)},
    {"9  - Generic", Fix(1.49), Fix(0.17), Fix(0.95), Fix(0)},
    {"10 - Padded Cell", Fix(0.17), Fix(0.9), Fix(0.01), Fix(0)},
    {"11 - Room", Fix(0.4), Fix(0.17), Fix(0.79), Fix(0)},
    {"12 - Bathroom", Fix(1.49), Fix(0.46), Fix(0.53), Fix(0)},
    {"13 - Livingroom", Fix(0.5), Fix(0.9), Fix(0.01), Fix(0)},
    {"14 - Stone Room", Fix(2.31), Fix(0.36), Fix(0.86), Fix(0.004)},
    {"15 - Auditorium", Fix(4.32), Fix(0.41), Fix(0.78), Fix(0.025)},
    {"16 - Concert Hall", Fix(3.92), Fix(0.3), Fix(0.77), Fix(0.024)},
    {"17 - Cave", Fix(2.91), Fix(0), Fix(1.0), Fix(0.012)},
    {"18 - Arena", Fix(7.24), Fix(0.67), Fix(0.7), Fix(0.025)},
    {"19 - Hangar", Fix(10.05), Fix(0.77), Fix(0.59), Fix(0.025)},
    {"20 - Carpeted Hallway", Fix(0.3), Fix(0.9), Fix(0.7), Fix(0.007)},
    {"21 - Hallway", Fix(1.49), Fix(0.41), Fix(0.86), Fix(0)},
    {"22 - Stone Corridor", Fix(2.7), Fix(0.21), Fix(0.89), Fix(0.008)},
    {"23 - Alley", Fix(1.49), Fix(0.14), Fix(0.87), Fix(0)},
    {"24 - Forest", Fix(1.49), Fix(0.46), Fix(0.14), Fix(0.225)},
    {"25 - City", Fix(1.49), Fix(0.33), Fix(0.66), Fix(0)},
    {"26 - Mountains", Fix(1.49), Fix(0.79), Fix(0.24), Fix(0.375)},
    {"27 - Quarry", Fix(1.49), Fix(0.17), Fix(0.59), Fix(0.061)},
    {"28 - Plain", Fix(1.49), Fix(0.5), Fix(0.33), Fix(0.254)},
    {"29 - Parking Lot", Fix(1.65), Fix(0), Fix(1.0), Fix(0)},
    {"30 - Sewer Pipe", Fix(2.81), Fix(0.86), Fix(0.59), Fix(0.01)},
    {"31 - Underwater", Fix(1.49), Fix(0.9), Fix(0.08), Fix(0)},
};
// Has to match the number of rows above, since it is also the list index of the entry that follows
// them.
constexpr int32_t kPresetItems = 29;  // "User defined" follows
constexpr int32_t kMaxDamping = 15938355;  // 0.95, also the high-pass limit
// A hundredth of 16777216 is 167772.16; the fraction is dropped, so 100 steps reach 16777200, just
// short of 1.0.
constexpr int32_t kReverbHundredth = 167772;
constexpr int32_t kTimeStep = 838860;  // 0.05 s

// Types 5..7 do not exist, so type 8 sits at item 5. Pass only what IsType accepts: 6 would give
// item 3, which belongs to type 3.
int32_t ItemOfType(int32_t type) { return type <= 4 ? type : (type == VosFxDialog_Reverb::kUserDefined ? 29 : type - 3); }
int32_t TypeOfItem(int32_t item) { return item <= 4 ? item : (item < kPresetItems ? item + 3 : VosFxDialog_Reverb::kUserDefined); }
bool IsType(int32_t v) { return (v >= 0 && v <= 4) || (v >= 8 && v <= VosFxDialog_Reverb::kUserDefined); }

// Takes 64 bits so that a product can be limited before it is narrowed. The bounds themselves must
// fit in 32 bits.
int32_t Clamp(int64_t v, int64_t low, int64_t high) { return static_cast<int32_t>(v < low ? low : (v > high ? high : v)); }
// An 8.24 product, in 64 bits.
int64_t Times(int32_t a, int32_t b) { return int64_t(a) * b / kVosFxOne; }

enum ReverbForm
{
    kSeconds,    // 0.05 s a step, printed "%2.2f sec", 5 places in the texts
    kFraction,   // 0.01 a step, "%2.2f", 5 places
    kRawFraction,  // the same travelling as the raw 8.24 integer
    kRawSeconds,   // the predelay: 0.01 s a step, "%2.3f sec", raw integer
    kCount,      // p + 1, "%d"
    kLevel,      // p / 100 of 1.0, "%0.3f", 3 places
};

// One knob's gadgets, id and scale. Row order carries meaning too: the rows before kWet are the
// ones a preset sets, and WriteTexts and OnKnob compare against kWet to tell them apart.
struct ReverbKnobRow
{
    const char* slider;
    const char* label;
    int32_t id;
    int32_t steps;  // 0: the layout's
    ReverbForm form;
};

// In the order of VosFxDialog_Reverb::Knob, which is the texts' order.
const ReverbKnobRow kReverbRows[VosFxDialog_Reverb::kKnobs] = {
    {"reverbtimeslider", "reverbtimelabel", 1027, 200, kSeconds},
    {"dampingslider", "dampinglabel", 1028, 100, kFraction},
    {"widthslider", "widthlabel", 1029, 100, kFraction},
    {"combslider", "comblabel", 1033, 7, kCount},
    {"allpassslider", "allpasslabel", 1034, 3, kCount},
    {"lpcutoffslider", "lpcutofflabel", 1031, 100, kRawFraction},
    {"hpcutoffslider", "hpcutofflabel", 1032, 100, kRawFraction},
    {"predelayslider", "predelaylabel", 1030, 100, kRawSeconds},
    {"wetslider", "wetlabel", 1, 0, kLevel},
    {"dryslider", "drylabel", 0, 0, kLevel},
};
}  // namespace

VosFxDialog* VosFxDialog_Reverb::Make(KxHostSurface* surface) { return new (std::nothrow) VosFxDialog_Reverb(surface); }

const KxLayoutCallback* VosFxDialog_Reverb::GetHandlers() const
{
    static const KxLayoutCallback kHandlers[] = {
        {"okbutton", &VosFxDialog::OnOkButton},
        {"cancelbutton", &VosFxDialog::OnCancelButton},
        {"wetslider", &OnKnob},
        {"dryslider", &OnKnob},
        {"reverbtypelist", &OnType},
        {"reverbtimeslider", &OnKnob},
        {"dampingslider", &OnKnob},
        {"widthslider", &OnKnob},
        {"combslider", &OnKnob},
        {"allpassslider", &OnKnob},
        {"predelayslider", &OnKnob},
        {"hpcutoffslider", &OnKnob},
        {"lpcutoffslider", &OnKnob},
        {nullptr, nullptr},
    };
    return kHandlers;
}

void VosFxDialog_Reverb::FindGadgets()
{
    m_state.typeList = FindList("reverbtypelist");
    VosFxFindKnobs(*this, kReverbRows, kKnobs, m_state.knobs, m_state.labels);
}

void VosFxDialog_Reverb::SetDefaults()
{
    m_state.type = 0;
    // For type 0 these zeros last only until UpdateControls loads the preset.
    for (int32_t& v : m_state.values) v = 0;
    m_state.values[kWet] = kVosFxOne;
    m_state.sampleRate = 0;
    // Ratios of 1.0 leave the preset cutoffs unscaled until SetOption brings a rate.
    m_state.rateRatio = m_state.inverseRateRatio = kVosFxOne;
}

void VosFxDialog_Reverb::SetParameter(int32_t id, int32_t value)
{
    if (id == 1024)
    {
        // 5..7 and anything outside the table open as user defined.
        m_state.type = IsType(value) ? value : kUserDefined;
        return;
    }
    for (int32_t k = 0; k < kKnobs; ++k)
        if (kReverbRows[k].id == id) m_state.values[k] = value;
}

// Must not run in user mode, whose item 29 is one past the last row; the callers test the type
// first. With cutoffsOnly the other values stay, which suits a change of sample rate.
void VosFxDialog_Reverb::LoadPreset(bool cutoffsOnly)
{
    const ReverbPreset& p = kReverbPresets[ItemOfType(m_state.type)];
    int32_t* v = m_state.values;
    if (!cutoffsOnly)
    {
        v[kCombs] = 6;
        v[kAllpass] = 2;
        v[kTime] = p.time;
        v[kPredelay] = p.predelay;
        v[kWidth] = kVosFxOne;
        v[kDamping] = Clamp(p.damping, 0, kMaxDamping);
    }
    // The table's cutoff is relative to 44100 Hz, so a higher rate makes it a smaller fraction:
    // 0.73 at 48000 Hz becomes about 0.67. At 22050 Hz it would double to 1.46 and is held at 1.0.
    v[kLowPass] = Clamp(Times(p.lowPass, m_state.inverseRateRatio), INT32_MIN, kVosFxOne);
    v[kHighPass] = Clamp(Times(0, m_state.inverseRateRatio), 0, kMaxDamping);
}

void VosFxDialog_Reverb::SetKnob(int32_t k)
{
    const int32_t v = m_state.values[k];
    int32_t position = 0;
    switch (kReverbRows[k].form)
    {
    // The 8.24 products with 20 and 100: a value written from a position is
    // often a hair short of the round figure (0.05 s is 838860) and reopens
    // one position lower, while its stored value stays as written.
    case kSeconds: position = FixedMultiply(v, 20); break;
    // The count is widened first, because taking 1 from INT32_MIN would overflow in 32 bits.
    case kCount: position = Clamp(int64_t(v) - 1, INT32_MIN, INT32_MAX); break;
    default: position = FixedMultiply(v, 100); break;
    }
    VosGadget::SetPosition(m_state.knobs[k], position);
}

void VosFxDialog_Reverb::WriteLabel(int32_t k)
{
    const int32_t v = m_state.values[k];
    const double real = v / 16777216.0;
    switch (kReverbRows[k].form)
    {
    case kSeconds: VosFxSetLabel(m_state.labels[k], "%2.2f sec", real); break;
    case kRawSeconds: VosFxSetLabel(m_state.labels[k], "%2.3f sec", real); break;
    case kCount: VosFxSetLabel(m_state.labels[k], "%d", v); break;
    case kLevel: VosFxSetLabel(m_state.labels[k], "%0.3f", real); break;
    default: VosFxSetLabel(m_state.labels[k], "%2.2f", real); break;
    }
}

void VosFxDialog_Reverb::UpdateControls()
{
    VosFxSetChoiceList(m_state.typeList);
    // Clearing first keeps a second refresh from doubling the list. Items go in by table order,
    // which makes the list index and the preset index the same.
    VosGadget::Clear(m_state.typeList);
    for (const ReverbPreset& p : kReverbPresets) VosGadget::AddItem(m_state.typeList, p.item);
    VosGadget::AddItem(m_state.typeList, "User defined");
    for (int32_t k = 0; k < kKnobs; ++k)
        if (kReverbRows[k].steps > 0) VosGadget::SetRange(m_state.knobs[k], 0, kReverbRows[k].steps);
    // A preset's values win over any of the text's; only user mode keeps them.
    if (m_state.type != kUserDefined) LoadPreset(false);
    // For a type from 5 to 7 this selects "User defined", as SetParameter has already replaced it.
    VosGadget::Select(m_state.typeList, ItemOfType(m_state.type));
    for (int32_t k = 0; k < kKnobs; ++k)
    {
        SetKnob(k);
        WriteLabel(k);
    }
}

void VosFxDialog_Reverb::WriteTexts(VosFxTextWriter& writer)
{
    const int32_t* v = m_state.values;
    writer.Int(1024, m_state.type, 0);
    writer.Fix(0, v[kDry], 3, 0);
    writer.Fix(1, v[kWet], 3, kVosFxOne);
    // A preset's type is enough to bring its values back, so the remaining parameters are written
    // in user mode only.
    if (m_state.type != kUserDefined) return;
    for (int32_t k = 0; k < kWet; ++k)
    {
        // Time, damping and width go out as decimals with 5 places. The cutoffs and the predelay
        // go out as the raw 8.24 integer, and the counts as they are.
        if (kReverbRows[k].form == kSeconds || kReverbRows[k].form == kFraction) writer.Fix(kReverbRows[k].id, v[k], 5, 0);
        else writer.Int(kReverbRows[k].id, v[k], 0);
    }
}

int32_t VosFxDialog_Reverb::SetOption(int32_t option, int64_t value)
{
    if (option != kVosFxDialogOptionRate) return kVosFxDialogBadOption;
    // The ratios divide by the rate.
    if (value <= 0 || value > INT32_MAX) return kVosFxDialogFailed;
    m_state.sampleRate = static_cast<int32_t>(value);
    // The 64-bit product cannot overflow for a rate that passed the check above. The result is
    // limited because a ratio of 128 or more does not fit 8.24.
    m_state.rateRatio = Clamp(value * kVosFxOne / 44100, 0, INT32_MAX);
    m_state.inverseRateRatio = Clamp(int64_t(44100) * kVosFxOne / value, 0, INT32_MAX);
    // In user mode the cutoffs are the user's own figures, so the new rate leaves them alone and
    // no change is reported.
    if (m_state.type == kUserDefined) return 0;
    LoadPreset(true);
    // Only these two depend on the rate, so the other knobs keep their positions.
    for (int32_t k : {kLowPass, kHighPass})
    {
        SetKnob(k);
        WriteLabel(k);
    }
    ReportChange();
    return 0;
}

void VosFxDialog_Reverb::OnType(KxGadget* gadget, void* state)
{
    State* s = VosFxStateOf<State>(state);
    const int32_t item = VosFxChosenItem(gadget);
    if (item < 0) return;
    // Stored even for "User defined", so the next texts carry every value, starting from those the
    // last preset left.
    s->type = TypeOfItem(item);
    // "User defined" alone changes nothing the unit hears.
    if (s->type == kUserDefined) return;
    auto* d = static_cast<VosFxDialog_Reverb*>(s->dialog);
    d->LoadPreset(false);
    for (int32_t k = 0; k < kKnobs; ++k)
    {
        d->SetKnob(k);
        d->WriteLabel(k);
    }
    d->ReportChange();
}

void VosFxDialog_Reverb::OnKnob(KxGadget* gadget, void* state)
{
    State* s = VosFxStateOf<State>(state);
    auto* d = static_cast<VosFxDialog_Reverb*>(s->dialog);
    const int32_t k = VosFxIndexOf(s->knobs, kKnobs, gadget);
    if (k < 0) return;
    const int32_t p = VosGadget::GetPosition(gadget);
    switch (kReverbRows[k].form)
    {
    // Position 40 gives 33554400, slightly under 2.0, which the label still rounds to 2.00 sec.
    case kSeconds: s->values[k] = p * kTimeStep; break;
    case kCount: s->values[k] = p + 1; break;
    case kLevel: s->values[k] = VosFxPositionToPercent(p); break;
    // Damping stops at 0.95: position 95 gives 15938340, just under the limit, while 96 would give
    // 16106112 and is cut to 15938355.
    default: s->values[k] = k == kDamping ? Clamp(int64_t(p) * kReverbHundredth, 0, kMaxDamping) : p * kReverbHundredth; break;
    }
    if (k < kWet)
    {
        // The values no longer match a named preset, so the type changes along with the list. The
        // other knobs keep what the preset gave them, and wet and dry leave the type as it is.
        s->type = kUserDefined;
        VosGadget::Select(s->typeList, ItemOfType(kUserDefined));
    }
    d->WriteLabel(k);
    d->ReportChange();
}
