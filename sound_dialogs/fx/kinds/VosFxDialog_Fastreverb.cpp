/*
 * Lets the user set a reverb's time and its depth, wet and dry levels. The values live in m_state:
 * SetDefaults and SetParameter fill it, UpdateControls copies it to the knobs and labels, and
 * WriteTexts hands it to the writer. A knob movement takes the other direction, through OnKnob
 * into the state, then to the labels and on to ReportChange. FindGadgets has to run before the
 * knobs are used, and SetDefaults before SetParameter, since it overwrites the values.
 */
#include "sound_dialogs/fx/kinds/VosFxDialog_Fastreverb.h"

#include <new>

#include "sound_dialogs/base/VosSylbrinGadgets.h"
#include "sound_dialogs/fx/VosFxLabel.h"
#include "sound_dialogs/fx/VosFxTextWriter.h"

namespace
{
constexpr int32_t kTimeDefault = 200;
// Levels are fixed point with 1.0 at 16777216, so 0.6 is 10066329.6, rounded up to this value.
constexpr int32_t kDepthDefault = 10066330;  // 0.6
}  // namespace

VosFxDialog* VosFxDialog_Fastreverb::Make(KxHostSurface* surface)
{
    // A failed allocation gives null instead of an exception, so the caller has to check the
    // result.
    return new (std::nothrow) VosFxDialog_Fastreverb(surface);
}

const KxLayoutCallback* VosFxDialog_Fastreverb::GetHandlers() const
{
    // Static, so that the returned pointer stays valid after the call; the null pair closes the
    // table.
    static const KxLayoutCallback kHandlers[] = {
        {"okbutton", &VosFxDialog::OnOkButton}, {"cancelbutton", &VosFxDialog::OnCancelButton},
        {"reverbtimeslider", &OnKnob},          {"reverbdepthslider", &OnKnob},
        {"wetslider", &OnKnob},                 {"dryslider", &OnKnob},
        {nullptr, nullptr},
    };
    return kHandlers;
}

void VosFxDialog_Fastreverb::FindGadgets()
{
    m_state.timeSlider = FindSlider("reverbtimeslider");
    m_state.depthSlider = FindSlider("reverbdepthslider");
    m_state.wetSlider = FindSlider("wetslider");
    m_state.drySlider = FindSlider("dryslider");
    m_state.timeLabel = FindText("reverbtimelabel");
    m_state.depthLabel = FindText("reverbdepthlabel");
    m_state.wetLabel = FindText("wetlabel");
    m_state.dryLabel = FindText("drylabel");
}

void VosFxDialog_Fastreverb::SetDefaults()
{
    m_state.time = kTimeDefault;
    m_state.depth = kDepthDefault;
    m_state.wet = kVosFxOne;
    m_state.dry = 0;
}

void VosFxDialog_Fastreverb::SetParameter(int32_t id, int32_t value)
{
    // Values are stored as they come, without a range check; an unknown id leaves the state as it
    // was.
    switch (id)
    {
    case 1026: m_state.time = value; break;
    case 1027: m_state.depth = value; break;
    case 0: m_state.dry = value; break;
    case 1: m_state.wet = value; break;
    default: break;
    }
}

void VosFxDialog_Fastreverb::UpdateControls()
{
    // The knob sits at the time in ms (the default 200 at its end stop).
    VosGadget::SetPosition(m_state.timeSlider, m_state.time);
    VosGadget::SetPosition(m_state.depthSlider, VosFxPercentToPosition(m_state.depth));
    VosGadget::SetPosition(m_state.wetSlider, VosFxPercentToPosition(m_state.wet));
    VosGadget::SetPosition(m_state.drySlider, VosFxPercentToPosition(m_state.dry));
    WriteLabels();
}

void VosFxDialog_Fastreverb::WriteLabels()
{
    VosFxSetLabel(m_state.timeLabel, "%d", m_state.time);
    VosFxSetLabel(m_state.depthLabel, "%0.3f", m_state.depth / 16777216.0);
    VosFxSetLabel(m_state.wetLabel, "%0.3f", m_state.wet / 16777216.0);
    VosFxSetLabel(m_state.dryLabel, "%0.3f", m_state.dry / 16777216.0);
}

void VosFxDialog_Fastreverb::WriteTexts(VosFxTextWriter& writer)
{
    writer.Int(1026, m_state.time, kTimeDefault);
    // A depth of 10066329 also prints as 0.600 and so still counts as the default.
    writer.Fix(1027, m_state.depth, 3, kDepthDefault, true);
    writer.Fix(0, m_state.dry, 3, 0, true);
    writer.Fix(1, m_state.wet, 3, kVosFxOne, true);
}

void VosFxDialog_Fastreverb::OnKnob(KxGadget* gadget, void* state)
{
    State* s = VosFxStateOf<State>(state);
    const int32_t p = VosGadget::GetPosition(gadget);
    // Multiplying first keeps the precision of the integer arithmetic: position 50 gives 4250 /
    // 100 = 42 ms, the fraction dropped.
    if (gadget == s->timeSlider) s->time = p * 85 / 100;
    else if (gadget == s->depthSlider) s->depth = VosFxPositionToPercent(p);
    else if (gadget == s->wetSlider) s->wet = VosFxPositionToPercent(p);
    else if (gadget == s->drySlider) s->dry = VosFxPositionToPercent(p);
    static_cast<VosFxDialog_Fastreverb*>(s->dialog)->WriteLabels();
    s->dialog->ReportChange();
}
