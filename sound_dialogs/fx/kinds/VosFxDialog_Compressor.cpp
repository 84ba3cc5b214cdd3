/*
 * Runs the compressor's knobs from one table, so that loading, showing, labelling and writing them
 * are loops over the same rows; the peak or RMS choice is handled apart. Values come in through
 * SetDefaults and SetParameter, and UpdateControls puts them on the gadgets. OnKnob, OnPeak and
 * OnRms carry the user's moves back into State and then report the change. State holds the values;
 * slider positions are worked out from them when needed and are not stored.
 */
#include "sound_dialogs/fx/kinds/VosFxDialog_Compressor.h"

#include <new>

#include "base/KxFixed.h"
#include "sound_dialogs/base/VosSylbrinGadgets.h"
#include "sound_dialogs/fx/VosFxLabel.h"
#include "sound_dialogs/fx/VosFxTextWriter.h"

namespace
{
// One knob: position = the 8.24 product of the value and `perUnit`, plus
// `offset`; a position p gives p x step + base (the step constants are 0.001
// and 0.1 truncated, so a position's value is a hair below the round figure
// and reopens one position lower; the stored value is kept as it is).
struct Knob
{
    const char* slider;
    const char* label;
    int32_t id;
    int32_t defaultValue;
    int32_t steps;
    int32_t perUnit;
    int32_t offset;
    int32_t step;
    int64_t base;
    const char* format;
};

// A row's index is also the index into sliders, labels and values, so the rows keep the order of
// the class's enum. `offset` and `base` undo each other: ratio 2.0 opens at 2.0 x 10 - 2 = 18, and
// position 18 gives 18 x 1677721 + 3355442 = 33554420, which still prints as 2.0.
const Knob kKnobTable[VosFxDialog_Compressor::kKnobs] = {
    {"attacktimeslider", "attacktimelabel", 1025, 16777, 1999, 1000, -1, 16777, 16777, "%0.3f sec"},
    {"releasetimeslider", "releasetimelabel", 1026, 1677721, 1999, 1000, -1, 16777, 16777, "%0.3f sec"},
    {"compratioslider", "compratiolabel", 1027, 2 * kVosFxOne, 98, 10, -2, 1677721, 3355442, "%0.1f"},
    {"compthresholdslider", "compthresholdlabel", 1028, -10 * kVosFxOne, 600, 10, 600, 1677721, -600LL * 1677721,
     "%0.1f dB"},
    {"limitthresholdslider", "limitthresholdlabel", 1029, -3 * kVosFxOne, 600, 10, 600, 1677721, -600LL * 1677721,
     "%0.1f dB"},
    {"inputgainslider", "inputgainlabel", 1030, 0, 800, 10, 400, 1677721, -671088400, "%0.1f dB"},
    {"outputgainslider", "outputgainlabel", 1031, 0, 800, 10, 400, 1677721, -671088400, "%0.1f dB"},
};
}  // namespace

VosFxDialog* VosFxDialog_Compressor::Make(KxHostSurface* surface)
{
    return new (std::nothrow) VosFxDialog_Compressor(surface);
}

const KxLayoutCallback* VosFxDialog_Compressor::GetHandlers() const
{
    // Static, so the returned pointer stays valid after the call; the null pair ends the list. The
    // slider names repeat those in kKnobTable, and a renamed slider has to change in both.
    static const KxLayoutCallback kHandlers[] = {
        {"okbutton", &VosFxDialog::OnOkButton},
        {"cancelbutton", &VosFxDialog::OnCancelButton},
        {"peak_radiobutton", &OnPeak},
        {"rms_radiobutton", &OnRms},
        {"attacktimeslider", &OnKnob},
        {"releasetimeslider", &OnKnob},
        {"compratioslider", &OnKnob},
        {"compthresholdslider", &OnKnob},
        {"limitthresholdslider", &OnKnob},
        {"inputgainslider", &OnKnob},
        {"outputgainslider", &OnKnob},
        {nullptr, nullptr},
    };
    return kHandlers;
}

void VosFxDialog_Compressor::FindGadgets()
{
    m_state.peak = FindRadio("peak_radiobutton");
    m_state.rms = FindRadio("rms_radiobutton");
    for (int32_t i = 0; i < kKnobs; ++i)
    {
        m_state.sliders[i] = FindSlider(kKnobTable[i].slider);
        m_state.labels[i] = FindText(kKnobTable[i].label);
    }
}

void VosFxDialog_Compressor::SetDefaults()
{
    m_state.detector = 0;
    for (int32_t i = 0; i < kKnobs; ++i) m_state.values[i] = kKnobTable[i].defaultValue;
}

void VosFxDialog_Compressor::SetParameter(int32_t id, int32_t value)
{
    if (id == 1024) m_state.detector = value;
    // An id found in no row changes no knob. Values are stored as given, without a range check.
    for (int32_t i = 0; i < kKnobs; ++i)
        if (kKnobTable[i].id == id) m_state.values[i] = value;
}

void VosFxDialog_Compressor::UpdateControls()
{
    for (int32_t i = 0; i < kKnobs; ++i)
    {
        const Knob& k = kKnobTable[i];
        VosGadget::SetRange(m_state.sliders[i], 0, k.steps);
        // Widened to 64 bits so that adding the offset cannot overflow before the clamp.
        const int64_t position = int64_t(FixedMultiply(m_state.values[i], k.perUnit)) + k.offset;
        VosGadget::SetPosition(m_state.sliders[i], VosFxClampToInt(static_cast<double>(position)));
    }
    VosGadget::SetChecked(m_state.peak, false);
    VosGadget::SetChecked(m_state.rms, false);
    // A detector value other than 1 shows as peak, but the stored number is kept and written back
    // as it is.
    VosGadget::SetChecked(m_state.detector == 1 ? m_state.rms : m_state.peak, true);
    WriteLabels();
}

void VosFxDialog_Compressor::WriteLabels()
{
    for (int32_t i = 0; i < kKnobs; ++i)
        VosFxSetLabel(m_state.labels[i], kKnobTable[i].format, m_state.values[i] / 16777216.0);
}

void VosFxDialog_Compressor::WriteTexts(VosFxTextWriter& writer)
{
    writer.Int(1024, m_state.detector, 0);
    for (int32_t i = 0; i < kKnobs; ++i) writer.Fix(kKnobTable[i].id, m_state.values[i], 3, kKnobTable[i].defaultValue);
}

void VosFxDialog_Compressor::OnRms(KxGadget* gadget, void* state)
{
    State* s = VosFxStateOf<State>(state);
    s->detector = VosGadget::IsChecked(gadget) ? 1 : 0;
    // The other button is set from the stored detector, which keeps the pair opposite whichever of
    // the two was used.
    VosGadget::SetChecked(s->peak, s->detector == 0);
    s->dialog->ReportChange();
}

void VosFxDialog_Compressor::OnPeak(KxGadget* gadget, void* state)
{
    State* s = VosFxStateOf<State>(state);
    s->detector = VosGadget::IsChecked(gadget) ? 0 : 1;
    VosGadget::SetChecked(s->rms, s->detector == 1);
    s->dialog->ReportChange();
}

void VosFxDialog_Compressor::OnKnob(KxGadget* gadget, void* state)
{
    State* s = VosFxStateOf<State>(state);
    for (int32_t i = 0; i < kKnobs; ++i)
    {
        if (s->sliders[i] != gadget) continue;
        const Knob& k = kKnobTable[i];
        const int64_t p = VosGadget::GetPosition(gadget);
        // Worked out in 64 bits, then clamped: threshold position 500 gives (500 - 600) x 1677721
        // = -167772100, which prints as -10.0 dB.
        s->values[i] = VosFxClampToInt(static_cast<double>(p * k.step + k.base));
    }
    static_cast<VosFxDialog_Compressor*>(s->dialog)->WriteLabels();
    s->dialog->ReportChange();
}
