/*
 * Edits a chorus type with its rate, depth and feedback, plus wet and dry levels. Types 0..5 bring
 * their own three values from a table, and moving one of those three knobs switches to the
 * user-defined type. m_state keeps real values and not knob steps, so a preset keeps its exact
 * numbers although its knobs stand at truncated steps. SetParameter fills m_state, UpdateControls
 * applies the preset and shows the result, and WriteTexts turns rate, depth and feedback back into
 * steps.
 */
#include "sound_dialogs/fx/kinds/VosFxDialog_Chorus.h"

#include <cstdio>
#include <new>

#include "sound_dialogs/base/VosSylbrinGadgets.h"
#include "sound_dialogs/fx/VosFxLabel.h"
#include "sound_dialogs/fx/VosFxListItems.h"
#include "sound_dialogs/fx/VosFxTextWriter.h"
#include "toolkit/core/KxKeyCodes.h"

namespace
{
// Rate is in thousandths of a hertz, depth in thousandths of a millisecond and feedback in
// percent: a rate of 400 is shown as 0.400 Hz and a depth of 1900 as 1.9 ms.
struct ChorusPreset
{
    const char* item;
    float rate, depth, feedback;
};

// Types 0..5, as the chorus unit applies them; then the user's own.
const ChorusPreset kChorusPresets[] = {
    {"0 - Chorus 1", 400.0f, 1900.0f, 0.0f},   {"1 - Chorus 2", 1100.0f, 6300.0f, 4.0f},
    {"2 - Chorus 3", 400.0f, 6300.0f, 6.0f},   {"3 - Chorus 4", 1100.0f, 5300.0f, 12.0f},
    {"4 - FB Chorus", 200.0f, 7800.0f, 49.0f}, {"5 - Flange", 100.0f, 1900.0f, 86.0f},
};
// Doubles as the list index of the user's own item, which follows the presets, so it must equal
// the number of rows above.
constexpr int32_t kPresetCount = 6;
constexpr const char* kUserItem = "User defined";
constexpr int32_t kSteps = 127;

// Truncates: 400 / 15494 × 127 = 3.28 gives step 3, which read back from the knob would be 366, or
// 0.366 Hz.
int32_t RatePosition(float rate) { return VosFxClampToInt(static_cast<double>(rate / 15494.0f * 127.0f)); }
// Step p stands for (p + 1) × 312.5, so a depth of 0 comes out as -1 and 40000 as 127.
int32_t DepthPosition(float depth) { return VosFxClampToInt(static_cast<double>(depth) / 312.5 - 1.0); }
int32_t FeedbackPosition(float feedback) { return VosFxClampToInt(static_cast<double>(feedback / 96.0f * 127.0f)); }
}  // namespace

VosFxDialog* VosFxDialog_Chorus::Make(KxHostSurface* surface) { return new (std::nothrow) VosFxDialog_Chorus(surface); }

const KxLayoutCallback* VosFxDialog_Chorus::GetHandlers() const
{
    static const KxLayoutCallback kHandlers[] = {
        {"okbutton", &VosFxDialog::OnOkButton},
        {"cancelbutton", &VosFxDialog::OnCancelButton},
        {"chorustypelist", &OnType},
        {"chorusmodrateslider", &OnKnob},
        {"chorusmoddepthslider", &OnKnob},
        {"chorusmodfeedbackslider", &OnKnob},
        {"wetslider", &OnKnob},
        {"dryslider", &OnKnob},
        {nullptr, nullptr},
    };
    return kHandlers;
}

void VosFxDialog_Chorus::FindGadgets()
{
    m_state.typeList = FindList("chorustypelist");
    m_state.rateSlider = FindSlider("chorusmodrateslider");
    m_state.depthSlider = FindSlider("chorusmoddepthslider");
    m_state.feedbackSlider = FindSlider("chorusmodfeedbackslider");
    m_state.wetSlider = FindSlider("wetslider");
    m_state.drySlider = FindSlider("dryslider");
    m_state.rateLabel = FindText("chorusmodratelabel");
    m_state.depthLabel = FindText("chorusmoddepthlabel");
    m_state.feedbackLabel = FindText("chorusmodfeedbacklabel");
    m_state.wetLabel = FindText("wetlabel");
    m_state.dryLabel = FindText("drylabel");
}

void VosFxDialog_Chorus::SetDefaults()
{
    m_state.type = 0;
    m_state.rate = m_state.depth = m_state.feedback = 0.0f;
    m_state.dry = 0;
    m_state.wet = kVosFxOne;
}

void VosFxDialog_Chorus::SetParameter(int32_t id, int32_t v)
{
    // Rate, depth and feedback are knob steps: a text's value beyond them is
    // held to the knob's range (in single precision such a value did not
    // come back the same, so each reopening moved it).
    if (id >= 1025 && id <= 1027)
    {
        const int32_t lowest = id == 1026 ? -1 : 0;  // depth -1: no depth, as written for 0 ms
        v = v < lowest ? lowest : (v > kSteps ? kSteps : v);
    }
    switch (id)
    {
    // A number outside 0..5 is taken as the user-defined type.
    case 1024: m_state.type = v >= 0 && v < kPresetCount ? v : kUserDefined; break;
    case 1025: m_state.rate = static_cast<float>(v) * 15494.0f / 127.0f; break;
    case 1026: m_state.depth = static_cast<float>((static_cast<double>(v) + 1.0) * 312.5); break;
    case 1027: m_state.feedback = static_cast<float>(v) * 96.0f / 127.0f; break;
    case 0: m_state.dry = v; break;
    case 1: m_state.wet = v; break;
    default: break;
    }
}

void VosFxDialog_Chorus::LoadPreset()
{
    // A type without a table row leaves the values alone, so those set by 1025..1027 survive.
    if (m_state.type < 0 || m_state.type >= kPresetCount) return;
    const ChorusPreset& p = kChorusPresets[m_state.type];
    m_state.rate = p.rate;
    m_state.depth = p.depth;
    m_state.feedback = p.feedback;
}

void VosFxDialog_Chorus::UpdateControls()
{
    VosFxSetChoiceList(m_state.typeList);
    VosGadget::Clear(m_state.typeList);
    for (const ChorusPreset& p : kChorusPresets) VosGadget::AddItem(m_state.typeList, p.item);
    VosGadget::AddItem(m_state.typeList, kUserItem);
    for (KxGadget* knob : {m_state.rateSlider, m_state.depthSlider, m_state.feedbackSlider})
        VosGadget::SetRange(knob, 0, kSteps);
    // A preset's own values win over any 1025..1027 of the text.
    LoadPreset();
    // kUserDefined is the number stored in the text, not a list index, so it is mapped to the item
    // after the presets.
    VosGadget::Select(m_state.typeList, m_state.type == kUserDefined ? kPresetCount
                                        : (m_state.type >= 0 && m_state.type < kPresetCount ? m_state.type : 0));
    SetKnobs();
    WriteLabels();
}

void VosFxDialog_Chorus::SetKnobs()
{
    VosGadget::SetPosition(m_state.rateSlider, RatePosition(m_state.rate));
    VosGadget::SetPosition(m_state.depthSlider, DepthPosition(m_state.depth));
    VosGadget::SetPosition(m_state.feedbackSlider, FeedbackPosition(m_state.feedback));
    VosGadget::SetPosition(m_state.wetSlider, VosFxPercentToPosition(m_state.wet));
    VosGadget::SetPosition(m_state.drySlider, VosFxPercentToPosition(m_state.dry));
}

void VosFxDialog_Chorus::WriteLabels()
{
    VosFxSetLabel(m_state.rateLabel, "%.3f Hz", m_state.rate / 1000.0);
    VosFxSetLabel(m_state.depthLabel, "%0.1f ms", m_state.depth / 1000.0);
    VosFxSetLabel(m_state.feedbackLabel, "%0.1f %%", static_cast<double>(m_state.feedback));
    VosFxSetLabel(m_state.wetLabel, "%0.3f", m_state.wet / 16777216.0);
    VosFxSetLabel(m_state.dryLabel, "%0.3f", m_state.dry / 16777216.0);
}

void VosFxDialog_Chorus::WriteTexts(VosFxTextWriter& writer)
{
    writer.Int(1024, m_state.type, 0);
    // A preset's three values are left out, since its number alone restores them through
    // LoadPreset.
    if (m_state.type == kUserDefined)
    {
        const auto pair = [&writer](int32_t id, int32_t value, bool nonDefault) {
            char text[16];
            std::snprintf(text, sizeof text, "%d", value);
            writer.Raw(id, text, nonDefault);
        };
        pair(1025, RatePosition(m_state.rate), m_state.rate != 0.0f);
        // The step is written, but the default is judged by the real value: depth 312.5 writes
        // step 0 and is non-default, while depth 0 writes -1 and is default.
        pair(1026, DepthPosition(m_state.depth), m_state.depth != 0.0f);
        pair(1027, FeedbackPosition(m_state.feedback), m_state.feedback != 0.0f);
    }
    // The levels go out as raw 8.24 integers, so a wet level of 1.0 is written as 16777216.
    writer.Int(0, m_state.dry, 0);
    writer.Int(1, m_state.wet, kVosFxOne);
}

void VosFxDialog_Chorus::OnType(KxGadget* gadget, void* state)
{
    State* s = VosFxStateOf<State>(state);
    KxGadget_List* list = VosGadget::AsList(gadget);
    // Highlight moves and other notifications stop here, so browsing the list changes nothing.
    if (!list || list->GetLastNotification() != KX_NOTIFY_LIST_CHOSEN) return;
    const int32_t index = list->GetHighlightedIndex();
    VosGadget::Select(gadget, index);
    auto* d = static_cast<VosFxDialog_Chorus*>(s->dialog);
    if (index < 0 || index >= kPresetCount)
    {
        // "User defined" alone changes nothing the unit hears.
        s->type = kUserDefined;
        return;
    }
    // The type is set first because LoadPreset looks the row up by it; the knobs and labels then
    // show the loaded values.
    s->type = index;
    d->LoadPreset();
    d->SetKnobs();
    d->WriteLabels();
    d->ReportChange();
}

void VosFxDialog_Chorus::OnKnob(KxGadget* gadget, void* state)
{
    State* s = VosFxStateOf<State>(state);
    auto* d = static_cast<VosFxDialog_Chorus*>(s->dialog);
    const int32_t p = VosGadget::GetPosition(gadget);
    // Wet and dry belong to no preset, so moving them leaves the type as it is.
    if (gadget == s->wetSlider) s->wet = VosFxPositionToPercent(p);
    else if (gadget == s->drySlider) s->dry = VosFxPositionToPercent(p);
    else
    {
        // These three formulas repeat those in SetParameter and must stay the same, or a reopened
        // dialog would show other values.
        if (gadget == s->rateSlider) s->rate = static_cast<float>(p) * 15494.0f / 127.0f;
        else if (gadget == s->depthSlider) s->depth = static_cast<float>((static_cast<double>(p) + 1.0) * 312.5);
        else if (gadget == s->feedbackSlider) s->feedback = static_cast<float>(p) * 96.0f / 127.0f;
        // Without this switch WriteTexts would leave the three values out, and the preset's own
        // would replace the change on reopening.
        s->type = kUserDefined;
        VosGadget::Select(s->typeList, kPresetCount);
    }
    d->WriteLabels();
    d->ReportChange();
}
