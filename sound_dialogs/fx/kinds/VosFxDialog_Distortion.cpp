/*
 * Keeps the distortion's three cuts and its wet and dry levels as 8.24 values and drives them
 * through one parameter table. The values are filled by SetDefaults and SetParameter and shown by
 * UpdateControls; OnKnob stores a moved slider's value, rewrites the labels and reports. The
 * storage order and the order of the written texts differ, so WriteTexts goes through its own
 * index list.
 */
#include "sound_dialogs/fx/kinds/VosFxDialog_Distortion.h"

#include <new>

#include "sound_dialogs/base/VosSylbrinGadgets.h"
#include "sound_dialogs/fx/VosFxLabel.h"
#include "sound_dialogs/fx/VosFxTextWriter.h"

namespace
{
// A row's place in kParameters is its index into sliders, labels and values, so it has to match
// the class's enum, where wet comes before dry.
struct Parameter
{
    const char* slider;
    const char* label;
    int32_t id;
    int32_t defaultValue;
    bool cut;  // 167772 steps; else a percentage
};

// In the texts' order.
const Parameter kParameters[VosFxDialog_Distortion::kValues] = {
    {"cutoffxslider", "cutoffxlabel", 1024, 3355443, true},
    {"cutoffyslider", "cutoffylabel", 1025, 13421773, true},
    {"cutoffmaxslider", "cutoffmaxlabel", 1026, 0xC00000, true},
    {"wetslider", "wetlabel", 1, kVosFxOne, false},
    {"dryslider", "drylabel", 0, 0, false},
};
// Ids in the texts: the cuts, then dry, then wet.
const int32_t kTextOrder[] = {VosFxDialog_Distortion::kCutX, VosFxDialog_Distortion::kCutY,
                              VosFxDialog_Distortion::kCutMax, VosFxDialog_Distortion::kDry,
                              VosFxDialog_Distortion::kWet};
}  // namespace

VosFxDialog* VosFxDialog_Distortion::Make(KxHostSurface* surface)
{
    return new (std::nothrow) VosFxDialog_Distortion(surface);
}

const KxLayoutCallback* VosFxDialog_Distortion::GetHandlers() const
{
    static const KxLayoutCallback kHandlers[] = {
        {"okbutton", &VosFxDialog::OnOkButton}, {"cancelbutton", &VosFxDialog::OnCancelButton},
        {"wetslider", &OnKnob},                 {"dryslider", &OnKnob},
        {"cutoffxslider", &OnKnob},             {"cutoffyslider", &OnKnob},
        {"cutoffmaxslider", &OnKnob},           {nullptr, nullptr},
    };
    return kHandlers;
}

void VosFxDialog_Distortion::FindGadgets()
{
    for (int32_t i = 0; i < kValues; ++i)
    {
        m_state.sliders[i] = FindSlider(kParameters[i].slider);
        m_state.labels[i] = FindText(kParameters[i].label);
    }
}

void VosFxDialog_Distortion::SetDefaults()
{
    for (int32_t i = 0; i < kValues; ++i) m_state.values[i] = kParameters[i].defaultValue;
}

void VosFxDialog_Distortion::SetParameter(int32_t id, int32_t value)
{
    for (int32_t i = 0; i < kValues; ++i)
        if (kParameters[i].id == id) m_state.values[i] = value;
}

void VosFxDialog_Distortion::UpdateControls()
{
    // Cuts and levels share one conversion here, although OnKnob treats them differently. No range
    // is set, so the sliders keep the one they already have.
    for (int32_t i = 0; i < kValues; ++i) VosGadget::SetPosition(m_state.sliders[i], VosFxPercentToPosition(m_state.values[i]));
    WriteLabels();
}

void VosFxDialog_Distortion::WriteLabels()
{
    for (int32_t i = 0; i < kValues; ++i) VosFxSetLabel(m_state.labels[i], "%0.3f", m_state.values[i] / 16777216.0);
}

void VosFxDialog_Distortion::WriteTexts(VosFxTextWriter& writer)
{
    // Going through kTextOrder gives the ids 1024, 1025, 1026, 0, 1.
    for (int32_t i : kTextOrder) writer.Fix(kParameters[i].id, m_state.values[i], 3, kParameters[i].defaultValue);
}

void VosFxDialog_Distortion::OnKnob(KxGadget* gadget, void* state)
{
    State* s = VosFxStateOf<State>(state);
    for (int32_t i = 0; i < kValues; ++i)
    {
        if (s->sliders[i] != gadget) continue;
        const int32_t p = VosGadget::GetPosition(gadget);
        // A cut is whole steps of kCutStep: position 75 gives 75 x 167772 = 12582900, slightly
        // under the default 0xC00000 (12582912), yet both print as 0.750. The product is taken as
        // a double so that it cannot overflow before the clamp.
        s->values[i] = kParameters[i].cut ? VosFxClampToInt(double(p) * kCutStep) : VosFxPositionToPercent(p);
    }
    static_cast<VosFxDialog_Distortion*>(s->dialog)->WriteLabels();
    s->dialog->ReportChange();
}
