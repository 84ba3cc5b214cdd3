/*
 * Edits an overdrive's gain and its dry and wet levels, kept as 8.24 numbers in m_state.
 * SetParameter and the three slider handlers write that state, while UpdateControls, WriteLabels
 * and WriteTexts read it. A handler stores the new value first, then redraws the labels and
 * reports the change, so both work from the new figure.
 */
#include "sound_dialogs/fx/kinds/VosFxDialog_Overdrive.h"

#include <new>

#include "sound_dialogs/base/VosSylbrinGadgets.h"
#include "sound_dialogs/fx/VosFxLabel.h"
#include "sound_dialogs/fx/VosFxTextWriter.h"
#include "synth/fx/VosFxFixed.h"

namespace
{
// 50.0 in 8.24 is 838860800. The format tops out just below 128, so the whole 0..100 range fits in
// 32 bits.
constexpr int32_t kGainDefault = 50 * kVosFxOne;
}

VosFxDialog* VosFxDialog_Overdrive::Make(KxHostSurface* surface)
{
    return new (std::nothrow) VosFxDialog_Overdrive(surface);
}

const KxLayoutCallback* VosFxDialog_Overdrive::GetHandlers() const
{
    static const KxLayoutCallback kHandlers[] = {
        {"okbutton", &VosFxDialog::OnOkButton}, {"cancelbutton", &VosFxDialog::OnCancelButton},
        {"wetslider", &OnWet},                  {"dryslider", &OnDry},
        {"gainslider", &OnGain},                {nullptr, nullptr},
    };
    return kHandlers;
}

void VosFxDialog_Overdrive::FindGadgets()
{
    m_state.gainSlider = FindSlider("gainslider");
    m_state.wetSlider = FindSlider("wetslider");
    m_state.drySlider = FindSlider("dryslider");
    m_state.gainLabel = FindText("gainlabel");
    m_state.wetLabel = FindText("wetlabel");
    m_state.dryLabel = FindText("drylabel");
}

void VosFxDialog_Overdrive::SetDefaults()
{
    m_state.gain = kGainDefault;
    m_state.wet = kVosFxOne;
    m_state.dry = 0;
}

void VosFxDialog_Overdrive::SetParameter(int32_t id, int32_t value)
{
    switch (id)
    {
    // Only the gain is limited on the way in; dry and wet are stored as given.
    case 1024: m_state.gain = ClampFixed100(value); break;
    case 0: m_state.dry = value; break;
    case 1: m_state.wet = value; break;
    default: break;
    }
}

void VosFxDialog_Overdrive::UpdateControls()
{
    // The division drops the fraction: a gain of 50.9 shows as 50 on slider and label, while
    // m_state keeps 50.9 until the slider moves.
    VosGadget::SetPosition(m_state.gainSlider, m_state.gain / kVosFxOne);
    VosGadget::SetPosition(m_state.wetSlider, VosFxPercentToPosition(m_state.wet));
    VosGadget::SetPosition(m_state.drySlider, VosFxPercentToPosition(m_state.dry));
    WriteLabels();
}

void VosFxDialog_Overdrive::WriteLabels()
{
    VosFxSetLabel(m_state.gainLabel, "%d", m_state.gain / kVosFxOne);
    VosFxSetLabel(m_state.wetLabel, "%0.3f", m_state.wet / 16777216.0);
    VosFxSetLabel(m_state.dryLabel, "%0.3f", m_state.dry / 16777216.0);
}

void VosFxDialog_Overdrive::WriteTexts(VosFxTextWriter& writer)
{
    writer.Fix(1024, m_state.gain, 3, kGainDefault);
    writer.Fix(0, m_state.dry, 3, 0);
    writer.Fix(1, m_state.wet, 3, kVosFxOne);
}

void VosFxDialog_Overdrive::OnGain(KxGadget* gadget, void* state)
{
    State* s = VosFxStateOf<State>(state);
    // The product is taken in double, since a position of 128 or more would overflow 32 bits.
    // Position 75 gives 1258291200, which divides back to 75.
    s->gain = ClampFixed100(VosFxClampToInt(double(VosGadget::GetPosition(gadget)) * kVosFxOne));
    static_cast<VosFxDialog_Overdrive*>(s->dialog)->WriteLabels();
    s->dialog->ReportChange();
}

void VosFxDialog_Overdrive::OnWet(KxGadget* gadget, void* state)
{
    State* s = VosFxStateOf<State>(state);
    s->wet = VosFxPositionToPercent(VosGadget::GetPosition(gadget));
    static_cast<VosFxDialog_Overdrive*>(s->dialog)->WriteLabels();
    s->dialog->ReportChange();
}

void VosFxDialog_Overdrive::OnDry(KxGadget* gadget, void* state)
{
    State* s = VosFxStateOf<State>(state);
    s->dry = VosFxPositionToPercent(VosGadget::GetPosition(gadget));
    static_cast<VosFxDialog_Overdrive*>(s->dialog)->WriteLabels();
    s->dialog->ReportChange();
}
