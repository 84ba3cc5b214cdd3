/*
 * Edits a ten-band equaliser whose values live in fixed point in the state, with the sliders and
 * labels as views of them. SetParameter fills the state, UpdateControls shows it, the handlers
 * turn slider positions back into values, and WriteTexts writes them out. Gains are 8.24 dB moved
 * in half-decibel steps. The base frequency is held twice, as 16.16 Hz for the band centres and as
 * 8.24 kHz for the parameter text, so both must be set together. Anything that changes the base,
 * the band mode or the sample rate has to be followed by UpdateCentres, or the frequency texts go
 * stale.
 */
#include "sound_dialogs/fx/kinds/VosFxDialog_Equaliser.h"

#include <cstdio>
#include <new>

#include "base/KxFixed.h"
#include "sound_dialogs/base/VosSylbrinGadgets.h"
#include "sound_dialogs/fx/VosFxLabel.h"
#include "sound_dialogs/fx/VosFxListItems.h"
#include "sound_dialogs/fx/VosFxTextWriter.h"
#include "toolkit/core/KxKeyCodes.h"

namespace
{
// Gains are whole decibels in band order. The table order is also the order of the rows in the
// preset list, and OnPreset relies on it.
struct EqualiserPreset
{
    const char* name;
    int8_t gains[VosFxDialog_Equaliser::kBands];
};

const EqualiserPreset kEqualiserPresets[VosFxDialog_Equaliser::kPresetCount] = {
    {"Acoustic", {0, 0, 1, 2, 1, 0, 0, 0, 0, 2}},     {"Blues", {-1, -1, 0, 2, 1, 0, 0, 0, 0, -1}},
    {"Classical", {0, 0, 0, 0, 0, 0, 0, 0, 0, -4}},   {"Club", {0, 0, 1, 2, 3, 3, 3, 2, 2, 1}},
    {"Country", {-1, -1, 0, 0, 2, 2, 0, 0, 0, 3}},    {"Dance", {-1, -1, 4, 5, 1, -1, -1, 0, 0, 4}},
    {"Default", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},      {"Folk", {-1, -1, 0, 1, 0, 2, 0, 0, 0, 2}},
    {"Grunge", {-4, -4, 0, 0, -2, 0, 0, 2, 3, 0}},    {"Jazz", {0, 0, 0, 0, 3, 3, 3, 0, 2, 4}},
    {"Large Hall", {5, 5, 4, 3, 2, 0, 0, 0, -1, -1}}, {"Live", {-3, -3, 0, 2, 2, 3, 3, 2, 2, 2}},
    {"Metal", {-4, -4, 0, 0, 0, 0, 0, 3, 0, 3}},      {"New Age", {0, 0, 3, 3, 0, 0, 0, 0, 0, 1}},
    {"Oldies", {-2, -2, 0, 2, 1, 0, 0, 0, 0, -2}},    {"Opera", {0, 0, 0, 0, 3, 4, 2, 5, 2, 0}},
    {"Party", {4, 4, 0, 0, 0, 0, 0, 0, 0, 0}},        {"Pop", {-2, -2, 0, 2, 3, 4, 4, 3, 1, -1}},
    {"Rap", {-1, -1, 0, 2, 2, -1, -1, 0, 0, 4}},      {"Reggae", {0, 0, 0, -1, -3, 0, 3, 3, 2, 0}},
    {"Rock", {3, 3, 1, -2, -2, -1, 1, 2, 3, 4}},      {"Ska", {-1, -1, -1, 0, 2, 3, 4, 4, 5, 5}},
    {"Soft Rock", {2, 2, 2, 2, 1, -1, -1, -1, 1, 1}}, {"Techno", {3, 2, 0, -1, -2, -2, 1, 3, 4, 4}},
};
constexpr const char* kCustomItem = "Custom";

constexpr int32_t kDefaultBaseHz = 2048000;  // 31.25 Hz in 16.16
// The default base's kHz value as every base gets it from its Hz value:
// KxFixMul16(2048000, 16777) is 524281 (compared as stored).
constexpr int32_t kDefaultBaseKHz = 524281;
constexpr int32_t kKHzPerHz = 16777;         // 2^24 / 1000
// Quarter-hertz steps from 20 Hz, so the slider covers 20 to 100 Hz.
constexpr int32_t kBaseSteps = 320;
// Half-decibel steps around the middle: -20 to 20 dB.
constexpr int32_t kPreampSteps = 80;
// Half-decibel steps around the middle: -14 to 14 dB.
constexpr int32_t kBandSteps = 56;
// Half a decibel in 8.24, the value of one slider step.
constexpr int32_t kHalfDb = 0x800000;

int32_t Clamp(int64_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : static_cast<int32_t>(v)); }

// Half-decibel steps of an 8.24 gain, centred on the slider's middle.
int32_t GainPosition(int32_t gain, int32_t centre)
{
    // Doubling an 8.24 gain and dropping the fraction gives half-decibel steps: -3.5 dB is -7,
    // which on a band slider centred at 28 is position 21. A gain beyond the slider's range, such
    // as 20 dB on a band, rests at the end, position 56, and the stored gain is not altered.
    return Clamp(int64_t(FixedMultiply(gain, 2)) + centre, 0, 2 * centre);
}
int32_t BaseKHzOf(int32_t hz) { return KxFixMul16(hz, kKHzPerHz); }
}  // namespace

VosFxDialog* VosFxDialog_Equaliser::Make(KxHostSurface* surface)
{
    return new (std::nothrow) VosFxDialog_Equaliser(surface);
}

const char* VosFxDialog_Equaliser::PresetName(int32_t i)
{
    return i >= 0 && i < kPresetCount ? kEqualiserPresets[i].name : nullptr;
}

const int8_t* VosFxDialog_Equaliser::PresetGains(int32_t i)
{
    return i >= 0 && i < kPresetCount ? kEqualiserPresets[i].gains : nullptr;
}

// The limit is half the sample rate: at 22050 a 16000 Hz centre is past 11025 and shows "---",
// while 8000 Hz shows "8K". Thousands are cut, not rounded, so 1999 Hz reads "1K". A band switched
// off has centre -1 and falls under the first test.
void VosFxDialog_Equaliser::FrequencyText(char* out, int32_t outSize, int64_t centre, int32_t sampleRate)
{
    // A centre beyond the 16.16 range (a high base shifted up) shows as off.
    if (centre <= 0 || centre > INT32_MAX || (centre >> 16) >= (sampleRate >> 1))
        std::snprintf(out, static_cast<size_t>(outSize), "---");
    else if ((centre >> 16) < 1000)
        std::snprintf(out, static_cast<size_t>(outSize), "%3.0f", static_cast<double>(centre) / 65536.0);
    else
        std::snprintf(out, static_cast<size_t>(outSize), "%dK", static_cast<int32_t>((centre >> 16) / 1000));
}

const KxLayoutCallback* VosFxDialog_Equaliser::GetHandlers() const
{
    // The ten band sliders share OnBand, which works out the band from the gadget it is given. The
    // names must agree with those FindGadgets looks up, and the null pair ends the list.
    static const KxLayoutCallback kHandlers[] = {
        {"okbutton", &VosFxDialog::OnOkButton},
        {"cancelbutton", &VosFxDialog::OnCancelButton},
        {"resetbutton", &OnReset},
        {"presetlist", &OnPreset},
        {"eqenablecheckbox", &OnEnable},
        {"lockslidercheckbox", &OnLock},
        {"_5band_radiobutton", &OnFiveBands},
        {"_10band_radiobutton", &OnTenBands},
        {"basefreqslider", &OnBase},
        {"preampslider", &OnPreamp},
        {"band0slider", &OnBand},
        {"band1slider", &OnBand},
        {"band2slider", &OnBand},
        {"band3slider", &OnBand},
        {"band4slider", &OnBand},
        {"band5slider", &OnBand},
        {"band6slider", &OnBand},
        {"band7slider", &OnBand},
        {"band8slider", &OnBand},
        {"band9slider", &OnBand},
        {nullptr, nullptr},
    };
    return kHandlers;
}

void VosFxDialog_Equaliser::FindGadgets()
{
    m_state.ok = FindButton("okbutton");
    m_state.onBox = FindCheckbox("eqenablecheckbox");
    m_state.lockBox = FindCheckbox("lockslidercheckbox");
    m_state.fiveBand = FindRadio("_5band_radiobutton");
    m_state.tenBand = FindRadio("_10band_radiobutton");
    m_state.baseSlider = FindSlider("basefreqslider");
    m_state.baseLabel = FindText("basefreqlabel");
    m_state.preampSlider = FindSlider("preampslider");
    m_state.preampLabel = FindText("preamplabel");
    m_state.presetList = FindList("presetlist");
    for (int32_t i = 0; i < kBands; ++i)
    {
        // The gadget names are built from the band number, so the layout has to number its bands
        // from 0 in the order of the gains.
        char name[32];
        std::snprintf(name, sizeof name, "band%dslider", i);
        m_state.bands[i].slider = FindSlider(name);
        std::snprintf(name, sizeof name, "band%dlabel", i);
        m_state.bands[i].label = FindText(name);
        std::snprintf(name, sizeof name, "band%dfreq", i);
        m_state.bands[i].freq = FindText(name);
    }
}

// This also puts the sample rate back to 22050 and the lock to off, neither of which is part of
// the parameter text, so a rate given through SetOption has to come after it.
void VosFxDialog_Equaliser::SetDefaults()
{
    m_state.sampleRate = 22050;
    m_state.bandMode = 1;
    m_state.on = 1;
    m_state.lock = 0;
    m_state.baseHz = kDefaultBaseHz;
    m_state.baseKHz = kDefaultBaseKHz;
    m_state.preamp = 0;
    for (int32_t i = 0; i < kBands; ++i)
    {
        m_state.bands[i].gain = 0;
        m_state.bands[i].lockRef = 0;
        m_state.bands[i].centre = int64_t(kDefaultBaseHz) << i;
    }
}

// Fills the state only: gadgets and band centres keep their old contents until UpdateControls
// runs. Unknown ids are ignored.
void VosFxDialog_Equaliser::SetParameter(int32_t id, int32_t value)
{
    if (id >= 1050 && id < 1050 + kBands)
    {
        m_state.bands[id - 1050].gain = value;
        return;
    }
    switch (id)
    {
    case 1024: m_state.on = value; break;
    case 1027: m_state.preamp = value; break;
    case 1026:
        // The kHz value is kept exactly as read, so an untouched base is written back without
        // drift. 65536000 is 1000 in 16.16, which turns 8.24 kHz into 16.16 Hz: 524288 (0.03125
        // kHz) becomes 2048000 (31.25 Hz).
        m_state.baseKHz = value;
        m_state.baseHz = FixedMultiply(value, 65536000);
        break;
    case 1028:
        // Any other mode leaves the current one in place, so bandMode is 1 or 2 everywhere else.
        if (value == 1 || value == 2) m_state.bandMode = value;
        break;
    default: break;
    }
}

// Each band lies an octave above the one before: a base of 31.25 Hz gives 62.5, 125 and so on up
// to 16000 Hz. Five-band mode drops the odd bands, leaving 31.25, 125, 500, 2000 and 8000 Hz.
// Gains are not touched.
void VosFxDialog_Equaliser::UpdateCentres()
{
    for (int32_t i = 0; i < kBands; ++i)
    {
        Band& b = m_state.bands[i];
        // 64 bits: the shift of a high base leaves the 16.16 range.
        b.centre = (m_state.bandMode == 2 && (i & 1)) ? -1 : int64_t(m_state.baseHz) * (int64_t(1) << i);
        char text[32];
        FrequencyText(text, sizeof text, b.centre, m_state.sampleRate);
        VosGadget::SetText(b.freq, text);
    }
}

// Draws one band from its stored gain. The label shows that gain itself, even where the slider is
// held at its end.
void VosFxDialog_Equaliser::ShowBand(int32_t i)
{
    Band& b = m_state.bands[i];
    VosGadget::SetPosition(b.slider, GainPosition(b.gain, kBandSteps / 2));
    VosFxSetLabel(b.label, "%3.1f", b.gain / 16777216.0);
}

// Steps are half decibels from 0 dB, not slider positions: 7 steps are 3.5 dB and put the slider
// at 35. It neither moves locked bands nor reports a change; both are left to the handlers.
void VosFxDialog_Equaliser::SetBandSteps(int32_t i, int32_t steps)
{
    m_state.bands[i].gain = steps * kHalfDb;
    ShowBand(i);
}

// Only the odd bands come and go; the even ones are used in both modes. Gadgets are called
// directly here, hence the null test.
void VosFxDialog_Equaliser::ApplyBandVisibility()
{
    for (int32_t i = 1; i < kBands; i += 2)
        for (KxGadget* g : {m_state.bands[i].slider, m_state.bands[i].label, m_state.bands[i].freq})
        {
            if (!g) continue;
            if (m_state.bandMode == 2) g->Hide();
            else g->Show();
        }
}

void VosFxDialog_Equaliser::SetBaseKnob()
{
    // Truncated: the kHz text of a knob position reads back a hair below it
    // and reopens one position lower; the stored kHz value is kept as read.
    VosGadget::SetPosition(m_state.baseSlider, Clamp(int64_t(KxFixMul16(m_state.baseHz, 4)) - 80, 0, kBaseSteps));
    VosFxSetLabel(m_state.baseLabel, "%3.2f", m_state.baseHz / 65536.0);
}

void VosFxDialog_Equaliser::SetPreampKnob()
{
    VosGadget::SetPosition(m_state.preampSlider, GainPosition(m_state.preamp, kPreampSteps / 2));
    VosFxSetLabel(m_state.preampLabel, "%3.1f", m_state.preamp / 16777216.0);
}

void VosFxDialog_Equaliser::UpdateControls()
{
    VosFxSetChoiceList(m_state.presetList);
    // Emptied first so that a second call doesn't double the rows. The presets go in by table
    // order with "Custom" last, which makes a row's index the preset's index. "Custom" is selected
    // whatever the gains are, as they are not matched against the presets.
    VosGadget::Clear(m_state.presetList);
    for (const EqualiserPreset& p : kEqualiserPresets) VosGadget::AddItem(m_state.presetList, p.name);
    VosGadget::Select(m_state.presetList, VosGadget::AddItem(m_state.presetList, kCustomItem));

    VosGadget::SetRange(m_state.baseSlider, 0, kBaseSteps);
    SetBaseKnob();
    VosGadget::SetRange(m_state.preampSlider, 0, kPreampSteps);
    SetPreampKnob();
    for (int32_t i = 0; i < kBands; ++i)
    {
        VosGadget::SetRange(m_state.bands[i].slider, 0, kBandSteps);
        ShowBand(i);
    }
    // Needs the base, band mode and sample rate, all of which are in the state by now.
    UpdateCentres();

    VosGadget::SetChecked(m_state.onBox, m_state.on == 1);
    VosGadget::SetChecked(m_state.lockBox, m_state.lock == 1);
    // Both radio buttons are cleared before one is checked, so no earlier choice stays lit beside
    // the new one.
    VosGadget::SetChecked(m_state.fiveBand, false);
    VosGadget::SetChecked(m_state.tenBand, false);
    VosGadget::SetChecked(m_state.bandMode == 2 ? m_state.fiveBand : m_state.tenBand, true);
    ApplyBandVisibility();
}

void VosFxDialog_Equaliser::WriteTexts(VosFxTextWriter& writer)
{
    writer.Int(1024, m_state.on, 1);
    writer.Int(1028, m_state.bandMode, 1);
    // Compared as stored: ".03125" read from a text is 524288, not the
    // default 524281 it prints like.
    writer.Fix(1026, m_state.baseKHz, 5, kDefaultBaseKHz);
    writer.Fix(1027, m_state.preamp, 3, 0);
    // All ten gains are passed on in five-band mode too, so the hidden bands' settings are not
    // lost.
    for (int32_t i = 0; i < kBands; ++i) writer.Fix(1050 + i, m_state.bands[i].gain, 3, 0);
}

// Only the frequency texts depend on the rate, so no change is reported and no parameter is
// altered. Both refusals return before the state is touched.
int32_t VosFxDialog_Equaliser::SetOption(int32_t option, int64_t value)
{
    if (option != kVosFxDialogOptionRate) return kVosFxDialogBadOption;
    // Half the rate bounds the bands: no rate, no bound.
    if (value <= 0 || value > INT32_MAX) return kVosFxDialogFailed;
    m_state.sampleRate = static_cast<int32_t>(value);
    UpdateCentres();
    return 0;
}

// Flattens the gains and restores the base and pre-amplifier; the on switch, band mode, lock and
// sample rate stay as they are.
void VosFxDialog_Equaliser::OnReset(KxGadget*, void* state)
{
    State* s = VosFxStateOf<State>(state);
    auto* d = static_cast<VosFxDialog_Equaliser*>(s->dialog);
    s->baseHz = kDefaultBaseHz;
    s->baseKHz = BaseKHzOf(kDefaultBaseHz);
    d->SetBaseKnob();
    for (int32_t i = 0; i < kBands; ++i)
    {
        // The reference follows the band to 0 dB, so a lock that is still on goes on from the flat
        // setting.
        s->bands[i].lockRef = 0;
        d->SetBandSteps(i, 0);
    }
    d->UpdateCentres();
    s->preamp = 0;
    d->SetPreampKnob();
    d->ReportChange();
}

void VosFxDialog_Equaliser::OnPreset(KxGadget* gadget, void* state)
{
    State* s = VosFxStateOf<State>(state);
    KxGadget_List* list = VosGadget::AsList(gadget);
    // Other list notifications are dropped, so only an actual choice overwrites the gains.
    if (!list || list->GetLastNotification() != KX_NOTIFY_LIST_CHOSEN) return;
    const int32_t index = list->GetHighlightedIndex();
    VosGadget::Select(gadget, index);
    // "Custom" has index 24, one past the presets, and leaves the gains alone, as does an index
    // below 0.
    if (index < 0 || index >= kPresetCount) return;  // "Custom"
    auto* d = static_cast<VosFxDialog_Equaliser*>(s->dialog);
    for (int32_t i = 0; i < kBands; ++i)
    {
        // A preset gain of 5 dB is 10 half steps and puts the slider at 38. The base and the
        // pre-amplifier keep their values.
        s->bands[i].gain = kEqualiserPresets[index].gains[i] * kVosFxOne;
        d->ShowBand(i);
    }
    d->ReportChange();
}

void VosFxDialog_Equaliser::OnEnable(KxGadget* gadget, void* state)
{
    State* s = VosFxStateOf<State>(state);
    s->on = VosGadget::IsChecked(gadget) ? 1 : 0;
    s->dialog->ReportChange();
}

void VosFxDialog_Equaliser::OnLock(KxGadget* gadget, void* state)
{
    State* s = VosFxStateOf<State>(state);
    s->lock = VosGadget::IsChecked(gadget) ? 1 : 0;
    // The places are taken from the sliders, not the gains, so a gain beyond the slider's range
    // counts as its end. Position 38 is stored as 10 steps. Clearing the lock leaves the old
    // places, which OnBand doesn't read while the lock is off.
    if (s->lock == 1)
        for (Band& b : s->bands) b.lockRef = VosGadget::GetPosition(b.slider) - kBandSteps / 2;
    s->dialog->ReportChange();
}

void VosFxDialog_Equaliser::OnFiveBands(KxGadget*, void* state)
{
    State* s = VosFxStateOf<State>(state);
    auto* d = static_cast<VosFxDialog_Equaliser*>(s->dialog);
    // A click on the checked one leaves it checked.
    VosGadget::SetChecked(s->fiveBand, true);
    VosGadget::SetChecked(s->tenBand, false);
    // The mode must be set before the next two calls, which both read it. The odd bands' gains
    // survive and are back when ten bands are chosen again.
    s->bandMode = 2;
    d->UpdateCentres();
    d->ApplyBandVisibility();
    d->ReportChange();
}

void VosFxDialog_Equaliser::OnTenBands(KxGadget*, void* state)
{
    State* s = VosFxStateOf<State>(state);
    auto* d = static_cast<VosFxDialog_Equaliser*>(s->dialog);
    VosGadget::SetChecked(s->tenBand, true);
    VosGadget::SetChecked(s->fiveBand, false);
    s->bandMode = 1;
    d->UpdateCentres();
    d->ApplyBandVisibility();
    d->ReportChange();
}

void VosFxDialog_Equaliser::OnBase(KxGadget* gadget, void* state)
{
    State* s = VosFxStateOf<State>(state);
    auto* d = static_cast<VosFxDialog_Equaliser*>(s->dialog);
    const int64_t p = VosGadget::GetPosition(gadget);
    // The inverse of SetBaseKnob: 0x4000 is a quarter hertz and 0x140000 is 20 Hz in 16.16, so
    // position 45 gives 11.25 + 20 = 31.25 Hz.
    s->baseHz = Clamp(p * 0x4000 + 0x140000, INT32_MIN, INT32_MAX);
    // Derived from the new Hz value so that the text written out matches the slider.
    s->baseKHz = BaseKHzOf(s->baseHz);
    VosFxSetLabel(s->baseLabel, "%3.2f", s->baseHz / 65536.0);
    d->UpdateCentres();
    d->ReportChange();
}

void VosFxDialog_Equaliser::OnPreamp(KxGadget* gadget, void* state)
{
    State* s = VosFxStateOf<State>(state);
    // Position 46 is 6 steps above the middle, which is 3 dB.
    s->preamp = (VosGadget::GetPosition(gadget) - kPreampSteps / 2) * kHalfDb;
    VosFxSetLabel(s->preampLabel, "%3.1f", s->preamp / 16777216.0);
    s->dialog->ReportChange();
}

void VosFxDialog_Equaliser::OnBand(KxGadget* gadget, void* state)
{
    State* s = VosFxStateOf<State>(state);
    auto* d = static_cast<VosFxDialog_Equaliser*>(s->dialog);
    int32_t k = -1;
    for (int32_t i = 0; i < kBands; ++i)
        if (s->bands[i].slider == gadget) k = i;
    if (k < 0) return;
    // Clamped before centring, so the steps stay within -28..28 and the gain within 14 dB either
    // way.
    const int32_t steps = Clamp(VosGadget::GetPosition(gadget), 0, kBandSteps) - kBandSteps / 2;
    d->SetBandSteps(k, steps);
    if (s->lock == 1)
    {
        // Every other band keeps its distance from its locked place, so
        // moving back restores a band that was clamped on the way.
        const int32_t shift = steps - s->bands[k].lockRef;
        for (int32_t j = 0; j < kBands; ++j)
            if (j != k)
                d->SetBandSteps(j, Clamp(int64_t(s->bands[j].lockRef) + shift, -kBandSteps / 2, kBandSteps / 2));
    }
    // Reported once, after the locked bands have followed, so the change covers the whole set of
    // gains.
    d->ReportChange();
}
