/*
 * Edits ten envelope values through one slider and one label each, all driven by a single table of
 * gadget names, defaults and kinds. Parameter ids become table indexes on the way in,
 * UpdateControls puts the stored values on the sliders, OnSlider brings a moved slider back into
 * the values, and WriteValues turns them into parameter text. The static helpers work on a
 * caller's array, so the same ids and defaults also serve values kept outside a dialog.
 */
#include "sound_dialogs/fx/kinds/VosFxDialog_Envelope.h"

#include <new>

#include "sound_dialogs/base/VosSylbrinGadgets.h"
#include "sound_dialogs/fx/VosFxKnobs.h"
#include "sound_dialogs/fx/VosFxLabel.h"
#include "sound_dialogs/fx/VosFxTextWriter.h"

namespace
{
// A row's place in the table fixes both its id and its slot in the state's arrays, so inserting or
// reordering rows changes what existing parameter texts mean.
struct Value
{
    const char* slider;
    const char* label;
    int32_t defaultValue;
    bool level;  // a percentage -100..100, else a time 0..10000 ms
};

// In id order: 1040 + 2 x index.
const Value kTable[VosFxDialog_Envelope::kValues] = {
    {"delayslider", "delaylabel", 0, false},
    {"attackslider", "attacklabel", 10, false},
    {"holdslider", "holdlabel", 10, false},
    {"decayslider", "decaylabel", 50, false},
    {"postattackslider", "postattacklabel", 0, false},
    {"postholdslider", "postholdlabel", 0, false},
    {"releaseslider", "releaselabel", 400, false},
    {"attackpercentslider", "attackpercentlabel", 100, true},
    {"sustainpercentslider", "sustainpercentlabel", 50, true},
    {"postattackpercentslider", "postattackpercentlabel", 0, true},
};
constexpr int32_t kFirstId = 1040;
constexpr int32_t kTimeSteps = 10000;
// Positions 0..200 stand for -100..100 percent: 100 is added on the way to the slider and taken
// off on the way back.
constexpr int32_t kLevelSteps = 200;

int32_t IdOf(int32_t i) { return kFirstId + 2 * i; }
}  // namespace

VosFxDialog* VosFxDialog_Envelope::Make(KxHostSurface* surface)
{
    return new (std::nothrow) VosFxDialog_Envelope(surface);
}

const KxLayoutCallback* VosFxDialog_Envelope::GetHandlers() const
{
    // The slider names must match those in kTable, which finds the gadgets that this list connects
    // to OnSlider. The null pair ends the list.
    static const KxLayoutCallback kHandlers[] = {
        {"okbutton", &VosFxDialog::OnOkButton},
        {"cancelbutton", &VosFxDialog::OnCancelButton},
        {"delayslider", &OnSlider},
        {"attackslider", &OnSlider},
        {"holdslider", &OnSlider},
        {"decayslider", &OnSlider},
        {"postattackslider", &OnSlider},
        {"postholdslider", &OnSlider},
        {"releaseslider", &OnSlider},
        {"attackpercentslider", &OnSlider},
        {"sustainpercentslider", &OnSlider},
        {"postattackpercentslider", &OnSlider},
        {nullptr, nullptr},
    };
    return kHandlers;
}

void VosFxDialog_Envelope::FindGadgets()
{
    VosFxFindKnobs(*this, kTable, kValues, m_state.sliders, m_state.labels);
    // The dialog offers neither option.
    HideGadget("advancedcheckbox");
    HideGadget("cvtriggercheckbox");
    HideGadgetByText("Advanced");
    HideGadgetByText("CV Trigger?");
}

// The array must have room for kValues entries.
void VosFxDialog_Envelope::SetDefaultValues(int32_t* values)
{
    for (int32_t i = 0; i < kValues; ++i) values[i] = kTable[i].defaultValue;
}

// 1044 gives (1044 - 1040) / 2 = 2, the hold time, while 1045 gives -1. Callers must test for -1
// before indexing.
int32_t VosFxDialog_Envelope::IndexOfId(int32_t id)
{
    // Only the even ids: the odd ones between them are the unit's control inputs.
    if (id < kFirstId || id > IdOf(kValues - 1) || (id - kFirstId) % 2 != 0) return -1;
    return (id - kFirstId) / 2;
}

void VosFxDialog_Envelope::WriteValues(VosFxTextWriter& writer, const int32_t* values)
{
    for (int32_t i = 0; i < kValues; ++i) writer.Int(IdOf(i), values[i], kTable[i].defaultValue);
}

void VosFxDialog_Envelope::SetDefaults() { SetDefaultValues(m_state.values); }

// Ids outside the table are ignored, and values are stored as they come, without a range check.
void VosFxDialog_Envelope::SetParameter(int32_t id, int32_t value)
{
    const int32_t i = IndexOfId(id);
    if (i >= 0) m_state.values[i] = value;
}

void VosFxDialog_Envelope::WriteLabel(int32_t i)
{
    if (kTable[i].level) VosFxSetLabel(m_state.labels[i], "%d %c", m_state.values[i], '%');
    else VosFxSetLabel(m_state.labels[i], "%d", m_state.values[i]);
}

void VosFxDialog_Envelope::UpdateControls()
{
    for (int32_t i = 0; i < kValues; ++i)
    {
        // 64 bits keep the addition of 100 from overflowing near the int32 limit. Only the slider
        // is clamped: a time of 12000 puts it at 10000, while the stored value and its label stay
        // at 12000.
        const int64_t v = m_state.values[i];
        if (kTable[i].level)
        {
            VosGadget::SetRange(m_state.sliders[i], 0, kLevelSteps);
            VosGadget::SetPosition(m_state.sliders[i], v + 100 > kLevelSteps ? kLevelSteps : (v + 100 < 0 ? 0 : static_cast<int32_t>(v + 100)));
        }
        else
        {
            VosGadget::SetRange(m_state.sliders[i], 0, kTimeSteps);
            VosGadget::SetPosition(m_state.sliders[i], v > kTimeSteps ? kTimeSteps : (v < 0 ? 0 : static_cast<int32_t>(v)));
        }
        WriteLabel(i);
    }
}

void VosFxDialog_Envelope::WriteTexts(VosFxTextWriter& writer) { WriteValues(writer, m_state.values); }

void VosFxDialog_Envelope::OnSlider(KxGadget* gadget, void* state)
{
    State* s = VosFxStateOf<State>(state);
    auto* d = static_cast<VosFxDialog_Envelope*>(s->dialog);
    for (int32_t i = 0; i < kValues; ++i)
    {
        if (s->sliders[i] != gadget) continue;
        const int32_t p = VosGadget::GetPosition(gadget);
        // Position 150 on a level slider is 50 percent; on a time slider the position is the time
        // itself. The value is stored first because WriteLabel reads it back.
        s->values[i] = kTable[i].level ? p - 100 : p;
        d->WriteLabel(i);
    }
    d->ReportChange();
}
