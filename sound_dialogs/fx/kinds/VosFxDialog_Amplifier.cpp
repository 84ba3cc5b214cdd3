/*
 * Edits a gain, a pan and two inversion flags through knobs and checkboxes, or gain and pan
 * together through a pad. m_state holds the values while the knobs hold positions, and the static
 * conversion functions translate between them. SetParameter fills m_state and UpdateControls shows
 * it, both working on the gadgets that FindGadgets looked up. The knob and checkbox handlers
 * update m_state and call Report, which the pad handler holds back until both knobs have moved.
 * The pad switch has no field of its own: its checkbox is the stored state.
 */
#include "sound_dialogs/fx/kinds/VosFxDialog_Amplifier.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "sound_dialogs/base/VosSylbrinGadgets.h"
#include "sound_dialogs/fx/VosFxLabel.h"
#include "sound_dialogs/fx/VosFxTextWriter.h"
#include "synth/fx/VosFxFixed.h"
#include "toolkit/gadgets/KxSliderOperations.h"
#include "toolkit/gadgets/controls/KxGadget_Slider_Base.h"
#include "toolkit/gadgets/controls/KxGadget_Xy.h"

namespace
{
constexpr int32_t kGainSteps = 201;
constexpr int32_t kPanSteps = 127;
constexpr int32_t kPanCentre = 64;
constexpr int32_t kXyId = 2048;
}  // namespace

VosFxDialog* VosFxDialog_Amplifier::Make(KxHostSurface* surface)
{
    return new (std::nothrow) VosFxDialog_Amplifier(surface);
}

const KxLayoutCallback* VosFxDialog_Amplifier::GetHandlers() const
{
    static const KxLayoutCallback kHandlers[] = {
        {"okbutton", &VosFxDialog::OnOkButton},
        {"cancelbutton", &VosFxDialog::OnCancelButton},
        {"xycheckbox", &OnXyBox},
        {"xypanel", &OnXyPanel},
        {"scaleslider", &OnScale},
        {"invertphasecheckbox", &OnInvertPhase},
        {"panslider", &OnPan},
        {"paninvertcheckbox", &OnPanInvert},
        {nullptr, nullptr},
    };
    return kHandlers;
}

int32_t VosFxDialog_Amplifier::GainPosition(int32_t gain)
{
    // log10 of a gain of 0 or below (possible from a text) has no value.
    if (gain <= 0) return 0;
    // Five positions per decibel, with 0 kept for no gain: a small positive gain such as 0.05,
    // about -26 dB, works out below 1 and is held at 1.
    const double p = (20.0 * std::log10(gain / 16777216.0) + 20.0) * 5.0 + 1.0;
    const int32_t position = VosFxClampToInt(p);
    return position < 1 ? 1 : (position > kGainSteps ? kGainSteps : position);
}

int32_t VosFxDialog_Amplifier::GainOfPosition(int32_t p)
{
    if (p <= 0) return 0;
    float db = 0.0f;
    // Position 100 is 0 dB and a step is 0.2 dB: 50 gives -10 dB, 200 gives +20 dB, and anything
    // higher counts as 200.
    if (p < 100) db = -0.2f * static_cast<float>(100 - p);
    else db = 0.2f * static_cast<float>((p > 200 ? 200 : p) - 100);
    return DbToGainFixed(VosFxClampToInt(static_cast<double>(db * 16777216.0f)));
}

int32_t VosFxDialog_Amplifier::PanPosition(int32_t pan)
{
    // Pan 0 would truncate from 63.5 to 63, so it is mapped to the centre directly; -1.0 gives 0
    // and 1.0 gives 127.
    if (pan == 0) return kPanCentre;
    return VosFxClampToInt(63.5 * (pan / 16777216.0 + 1.0));
}

int32_t VosFxDialog_Amplifier::PanOfPosition(int32_t p)
{
    if (p < 0) return -kVosFxOne;
    // The formula below would give 64 / 127 × 2 - 1, about 0.008, so the centre is made exactly 0.
    if (p == kPanCentre) return 0;
    if (p > kPanSteps) return kVosFxOne;
    const float pan = static_cast<float>(p) / 127.0f * 2.0f - 1.0f;
    return VosFxClampToInt(static_cast<double>(pan * 16777216.0f));
}

void VosFxDialog_Amplifier::FindGadgets()
{
    m_state.ok = FindButton("okbutton");
    m_state.cancel = FindButton("cancelbutton");
    m_state.scaleLabel = FindText("scalelabel");
    m_state.scaleSlider = FindSlider("scaleslider");
    m_state.invertPhaseBox = FindCheckbox("invertphasecheckbox");
    m_state.panLabel = FindText("panlabel");
    m_state.panSlider = FindSlider("panslider");
    m_state.panInvertBox = FindCheckbox("paninvertcheckbox");
    m_state.xyBox = FindCheckbox("xycheckbox");
    m_state.xyPanel = FindGadget("xypanel");
}

void VosFxDialog_Amplifier::SetDefaults()
{
    m_state.gain = kVosFxOne;
    m_state.invertPhase = 0;
    m_state.pan = 0;
    m_state.panInvert = 0;
    m_state.reporting = true;
    if (m_state.xyPanel) m_state.xyPanel->Hide();
}

void VosFxDialog_Amplifier::SetParameter(int32_t id, int32_t value)
{
    switch (id)
    {
    case 1024: m_state.gain = value; break;
    case 1026: m_state.invertPhase = value; break;
    case 1027: m_state.pan = value; break;
    case 1029: m_state.panInvert = value; break;
    // Kept in the checkbox alone; WriteTexts and ApplyXySwitch read it back from there.
    case kXyId: VosGadget::SetChecked(m_state.xyBox, value == 1); break;
    default: break;
    }
}

void VosFxDialog_Amplifier::UpdateControls()
{
    if (auto* slider = static_cast<KxGadget_Slider_Base*>(m_state.scaleSlider))
        SliderSetValueRange(slider, kGainSteps, 0, kGainSteps, 0);
    VosGadget::SetPosition(m_state.scaleSlider, GainPosition(m_state.gain));
    WriteGainLabel();
    VosGadget::SetRange(m_state.panSlider, 0, kPanSteps);
    VosGadget::SetPosition(m_state.panSlider, PanPosition(m_state.pan));
    WritePanLabel();
    // A flag other than 0 or 1 shows as unchecked, yet is written back unchanged until the box is
    // used.
    VosGadget::SetChecked(m_state.invertPhaseBox, m_state.invertPhase == 1);
    VosGadget::SetChecked(m_state.panInvertBox, m_state.panInvert == 1);
    // Comes last because the pad's point is taken from the slider positions set above.
    ApplyXySwitch();
}

void VosFxDialog_Amplifier::WriteGainLabel()
{
    // The decibel figure is cut to a whole number: 0.5 shows as 0.50 (-6 dB) and 2.0 as 2.00 (+6
    // dB). Gains of 0 or below are sorted out before a logarithm is taken.
    const double g = m_state.gain / 16777216.0;
    char text[64];
    std::snprintf(text, sizeof text, "%0.2f", m_state.gain <= 0 ? 0.0 : g);
    // Writing the label can change the gain: 1.004 prints as 1.00 and becomes exactly 1.0, so it
    // is later written as the default.
    if (std::strcmp(text, "1.00") == 0)
    {
        // Whatever prints as 1.00 is unity.
        m_state.gain = kVosFxOne;
        VosFxSetLabel(m_state.scaleLabel, "1.00 (0 dB)");
    }
    else if (m_state.gain <= 0)
        VosFxSetLabel(m_state.scaleLabel, "0.00");
    else if (g < 1.0)
        VosFxSetLabel(m_state.scaleLabel, "%0.2f (%d dB)", g, -VosFxClampToInt(20.0 * std::log10(1.0 / g)));
    else
        VosFxSetLabel(m_state.scaleLabel, "%0.2f (+%d dB)", g, VosFxClampToInt(20.0 * std::log10(g)));
}

void VosFxDialog_Amplifier::WritePanLabel()
{
    // The label shows the knob position, not the pan itself, with a star at the centre.
    const int32_t p = PanPosition(m_state.pan);
    if (p == kPanCentre) VosFxSetLabel(m_state.panLabel, "%d *", p);
    else VosFxSetLabel(m_state.panLabel, "%d", p);
}

void VosFxDialog_Amplifier::WriteTexts(VosFxTextWriter& writer)
{
    writer.Fix(1024, m_state.gain, 2, kVosFxOne);
    writer.Fix(1027, m_state.pan, 2, 0);
    writer.Int(1026, m_state.invertPhase, 0);
    writer.Int(1029, m_state.panInvert, 0);
    writer.Int(kXyId, VosGadget::IsChecked(m_state.xyBox) ? 1 : 0, 0);
}

void VosFxDialog_Amplifier::Report()
{
    if (m_state.reporting) ReportChange();
}

void VosFxDialog_Amplifier::ApplyXySwitch()
{
    const bool pad = VosGadget::IsChecked(m_state.xyBox);
    for (KxGadget* g : GetGadgets())
    {
        if (!g) continue;
        const char* name = g->GetNameText().GetText();
        // These five are left as they are in both modes, so the dialog can still be closed and the
        // pad switched off again.
        if (!std::strcmp(name, "picture") || !std::strcmp(name, "background") || !std::strcmp(name, "okbutton")
            || !std::strcmp(name, "cancelbutton") || !std::strcmp(name, "xycheckbox"))
            continue;
        // True for the pad when the box is checked, and for the other gadgets when it is not.
        const bool show = (g == m_state.xyPanel) == pad;
        if (show) g->Show();
        else g->Hide();
    }
    if (pad && m_state.xyPanel && m_state.xyPanel->GetKind() == KX_KIND_XYPAD)
    {
        auto* xy = static_cast<KxGadget_Xy*>(m_state.xyPanel);
        xy->SetRanges(kPanSteps, 0, kPanSteps, false, kGainSteps, 0, kGainSteps, false);
        // The pad's y runs against the gain knob as 100 - position. OnXyPanel uses the same
        // formula to get back, so the two must change together.
        xy->SetPosition(VosGadget::GetPosition(m_state.panSlider), 100 - VosGadget::GetPosition(m_state.scaleSlider));
    }
}

void VosFxDialog_Amplifier::SetPanFromPosition(int32_t position)
{
    m_state.pan = PanOfPosition(position);
    WritePanLabel();
}

void VosFxDialog_Amplifier::SetGainFromKnob()
{
    // Reads the slider, so the slider must already stand at its new position.
    m_state.gain = GainOfPosition(VosGadget::GetPosition(m_state.scaleSlider));
    WriteGainLabel();
}

void VosFxDialog_Amplifier::OnScale(KxGadget*, void* state)
{
    auto* d = static_cast<VosFxDialog_Amplifier*>(VosFxStateOf<State>(state)->dialog);
    d->SetGainFromKnob();
    d->Report();
}

void VosFxDialog_Amplifier::OnPan(KxGadget* gadget, void* state)
{
    auto* d = static_cast<VosFxDialog_Amplifier*>(VosFxStateOf<State>(state)->dialog);
    d->SetPanFromPosition(VosGadget::GetPosition(gadget));
    d->Report();
}

void VosFxDialog_Amplifier::OnInvertPhase(KxGadget* gadget, void* state)
{
    State* s = VosFxStateOf<State>(state);
    s->invertPhase = VosGadget::IsChecked(gadget) ? 1 : 0;
    static_cast<VosFxDialog_Amplifier*>(s->dialog)->Report();
}

void VosFxDialog_Amplifier::OnPanInvert(KxGadget* gadget, void* state)
{
    State* s = VosFxStateOf<State>(state);
    s->panInvert = VosGadget::IsChecked(gadget) ? 1 : 0;
    static_cast<VosFxDialog_Amplifier*>(s->dialog)->Report();
}

void VosFxDialog_Amplifier::OnXyBox(KxGadget*, void* state)
{
    auto* d = static_cast<VosFxDialog_Amplifier*>(VosFxStateOf<State>(state)->dialog);
    d->ApplyXySwitch();
    if (VosGadget::IsChecked(d->m_state.xyBox) && d->m_state.xyPanel) d->FocusGadget(d->m_state.xyPanel);
    d->Report();
}

void VosFxDialog_Amplifier::OnXyPanel(KxGadget* gadget, void* state)
{
    auto* d = static_cast<VosFxDialog_Amplifier*>(VosFxStateOf<State>(state)->dialog);
    if (!gadget || gadget->GetKind() != KX_KIND_XYPAD) return;
    const auto* pad = static_cast<KxGadget_Xy*>(gadget);
    const int32_t x = pad->GetReportedX(), y = pad->GetReportedY();
    // A -1 in either coordinate moves the focus to the OK button and leaves both values alone.
    if (x == -1 || y == -1)
    {
        if (d->m_state.ok) d->FocusGadget(d->m_state.ok);
        return;
    }
    // Both knobs move; one report for the pair.
    d->m_state.reporting = false;
    // With reporting off, a Report reached while the sliders are being moved does nothing; the
    // flag is set again before the final one.
    VosGadget::SetPosition(d->m_state.panSlider, x);
    d->SetPanFromPosition(x);
    // A y of 30 sets position 70; a y above 100 is held at position 0, which is no gain.
    VosGadget::SetPosition(d->m_state.scaleSlider, 100 - y < 0 ? 0 : 100 - y);
    d->SetGainFromKnob();
    d->m_state.reporting = true;
    d->Report();
}
